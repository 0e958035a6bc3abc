#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace reports {

class Report;

// The information dictionary entries the program sets on an exported PDF.
struct PdfInformation {
    QString title;
    QString author;
    QDateTime creationDate;
};

// Writes each prepared page of the report as one A4 page, drawn from the
// page picture at scale 1 with no offset, and calls afterEachPage once per
// page. A report without pages gives a PDF without pages. Returns false,
// leaving no file behind, when the file cannot be written; throws
// platform::Failure, writing nothing, when a page cannot be drawn.
bool exportToPdf(const Report& report, const QString& path, const PdfInformation& information,
                 const std::function<void()>& afterEachPage = {});

// The date as a PDF date text: D:YYYYMMDDHHmmSS followed by the offset
// from UTC, e.g. +01'00'.
QString pdfDate(const QDateTime& time);

} // namespace reports
