#pragma once

#include "reports/engine/QueryInterface.h"
#include "reports/engine/ReportDesigner.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace data {
class TDataModule1;
}

namespace reports {

class Report;
class ReportQuery;

// The save dialog of the PDF export.
struct SaveDialogSettings {
    QString Title;
    QString Filter;
    QString DefaultExt;
};

// The full build's history report: the report engine over the layout file
// Reports/History_Report.QR2, with the three hooks that give its query the
// document number, keep the loaded report and offer the pages as a PDF.
class THistoryReport {
public:
    explicit THistoryReport(data::TDataModule1& dataModule);

    QueryInterface QRDesignADOQueryInterface1;
    ReportDesigner ReportDesignerDialog1;
    SaveDialogSettings SaveDialog2;
    // The report the engine loaded last; valid only until its preview ends.
    Report* LoadedReport = nullptr;

    // Whether the pages are offered as a PDF after the preview: the user's
    // preference as the main window keeps it, unless a test puts in its own.
    std::function<bool()> ExportReportAfterPreview;
    std::function<QDate()> Today;
    std::function<QDateTime()> Now;

    // The history report file beside the program.
    static QString historyReportPath();

    // Previews the history of the document listed with this Document No
    // caption and file name; returns once the preview has closed. False when
    // the layout file is missing or broken (nothing is shown then). Other
    // failures are thrown.
    bool Show(const QString& documentNoCaption, const QString& fileName);

    void ReportDesignerDialog1BeforeGetQueryParams(ReportQuery& query, bool& cancel);
    void ReportDesignerDialog1AfterReportLoaded(Report& report);
    void ReportDesignerDialog1AfterPreview(Report& report);
    // Returns whether a file was written.
    bool ExportReportToPdf(Report& report);

    // The name proposed for the PDF: "budget.xls History 2011-03-04".
    static QString proposedPdfName(const QString& fileName, const QDate& day);

private:
    // The documents whose reports are open, innermost last: a report can be
    // started from another one's preview.
    struct Subject {
        QString documentNo;
        QString fileName;
    };
    const Subject& subject() const;
    std::vector<Subject> m_subjects;
};

} // namespace reports
