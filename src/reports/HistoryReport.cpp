/*
 * Runs the document history report. Show pushes the document being reported, loads
 * History_Report.QR2 through the designer dialog and previews it, then pops the document when it
 * returns, even by a failure. The designer dialog calls back into this class: before the history
 * query runs, the document number parameter is set from the current subject. After loading, the
 * report is kept, and after the preview it may be exported to PDF. subject() is the top of the
 * pushed stack, so a report shown from within another one's preview reads its own document.
 */
#include "reports/HistoryReport.h"

#include "data/ValueConversion.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "reports/engine/HistoryLayout.h"
#include "reports/engine/PdfExport.h"
#include "reports/engine/Report.h"
#include "reports/preview/ReportPreview.h"
#include "settings/LoginState.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace reports {

using platform::Failure;

namespace {

const QString pdfTitle = QStringLiteral("Document History Report");
const QString pdfAuthor = QStringLiteral("Orvane Zuveda");

// Runs an action when the scope is left, also by a failure.
class OnExit {
public:
    explicit OnExit(std::function<void()> action) : m_action(std::move(action)) {}
    // The destructor runs the action, so it also runs while a thrown exception leaves the scope.
    ~OnExit() { m_action(); }
    // Copying is deleted so one action cannot run twice.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> m_action;
};

} // namespace

THistoryReport::THistoryReport(data::TDataModule1& dataModule)
    : QRDesignADOQueryInterface1(dataModule, QStringLiteral("Document History")),
      ReportDesignerDialog1(QRDesignADOQueryInterface1),
      SaveDialog2{QStringLiteral("Export Report As "), QStringLiteral("Portable Document Format (*.pdf)"),
                  QStringLiteral("pdf")},
      ExportReportAfterPreview([] {
          // The setting is read on each call, so a change takes effect at the next preview. With
          // no main state, nothing is exported.
          const settings::LoginState* state = settings::mainState();
          return state && state->ExportReportAfterPreview;
      }),
      Today([] { return QDate::currentDate(); }),
      Now([] { return QDateTime::currentDateTime(); })
{
    ReportDesignerDialog1.AfterReportLoaded = [this](Report& report) {
        ReportDesignerDialog1AfterReportLoaded(report);
    };
    ReportDesignerDialog1.BeforeGetQueryParams = [this](ReportQuery& query, bool& cancel) {
        ReportDesignerDialog1BeforeGetQueryParams(query, cancel);
    };
    ReportDesignerDialog1.AfterPreview = [this](Report& report) { ReportDesignerDialog1AfterPreview(report); };
    // The preview title falls back to Document History when the layout has none.
    ReportDesignerDialog1.Preview = [](Report& report) {
        previewUntilClosed(report, report.layout().title.isEmpty() ? QStringLiteral("Document History")
                                                                   : report.layout().title);
    };
}

QString THistoryReport::historyReportPath()
{
    return platform::reportFile(QStringLiteral("History_Report.QR2"));
}

QString THistoryReport::proposedPdfName(const QString& fileName, const QDate& day)
{
    // For example, budget.xls gives "budget.xls History " followed by the day in year-month-day
    // form.
    return fileName + QStringLiteral(" History ") + day.toString(QStringLiteral("yyyy-MM-dd"));
}

const THistoryReport::Subject& THistoryReport::subject() const
{
    // Throws when no Show is in progress, such as for a callback that arrives after Show has
    // returned.
    if (m_subjects.empty())
        throw Failure(QStringLiteral("No document's history report is open."));
    return m_subjects.back();
}

bool THistoryReport::Show(const QString& documentNoCaption, const QString& fileName)
{
    // The subject is pushed before loading because the query callback reads subject() during
    // LoadAndPreview.
    m_subjects.push_back(Subject{documentNoCaption, fileName});
    // The subject is popped on any exit from Show, a thrown Failure included, which keeps the
    // stack matched to the open Show calls.
    const OnExit forget([this] { m_subjects.pop_back(); });
    return ReportDesignerDialog1.LoadAndPreview(historyReportPath());
}

void THistoryReport::ReportDesignerDialog1BeforeGetQueryParams(ReportQuery& query, bool& /*cancel*/)
{
    // Other queries in the layout keep their own parameters.
    if (query.componentName() != historyQueryName)
        return;
    // The document number caption is converted as an integer field value before it is set.
    const QVariant documentNo = data::convertValue(data::FieldKind::Integer, subject().documentNo);
    query.setParamByName(documentNoParameter, documentNo);
}

void THistoryReport::ReportDesignerDialog1AfterReportLoaded(Report& report)
{
    LoadedReport = &report;
}

void THistoryReport::ReportDesignerDialog1AfterPreview(Report& report)
{
    ExportReportToPdf(report);
}

bool THistoryReport::ExportReportToPdf(Report& report)
{
    // When the setting is off, no dialog is shown and nothing is exported.
    if (!ExportReportAfterPreview())
        return false;
    // The name of the document whose report this is, even when another row
    // was selected while the preview was open.
    const QString proposed = proposedPdfName(subject().fileName, Today());
    QString path = platform::dialogs().saveFile(SaveDialog2.Title, QString(), proposed, {SaveDialog2.Filter});
    // An empty path means the save dialog gave no file.
    if (path.isEmpty())
        return false;
    // The proposed name has dots of its own ("budget.xls History ..."), so
    // the extension is added whenever the name does not end in it.
    const QString extension = QLatin1Char('.') + SaveDialog2.DefaultExt;
    // For example, x.PDF is kept as it is, while "budget.xls History …" gets .pdf added. Only an
    // added extension leads to the check for an existing file.
    if (!path.endsWith(extension, Qt::CaseInsensitive)) {
        path += extension;
        // Any answer but Yes stops the export.
        if (QFileInfo::exists(path) &&
            platform::dialogs().message(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                        platform::MessageIcon::Warning,
                                        platform::MessageButton::Yes | platform::MessageButton::No,
                                        SaveDialog2.Title.trimmed()) != platform::MessageButton::Yes)
            return false;
    }
    // The creation time is taken at export, not when the report was shown.
    const PdfInformation information{pdfTitle, pdfAuthor, Now()};
    // The save reports its own failure as its result; nothing is shown.
    return exportToPdf(report, path, information, [] { QCoreApplication::processEvents(); });
}

} // namespace reports
