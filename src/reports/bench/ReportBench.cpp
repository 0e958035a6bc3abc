// Prepares the history report over 10,000 log rows and exports it to PDF,
// printing how long each step took.
#include "reports/engine/HistoryLayout.h"
#include "reports/engine/PdfExport.h"
#include "reports/engine/Report.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>

namespace {

// Processor time of the whole process from std::clock, reported beside the wall time that
// QElapsedTimer measures; only the difference between two calls is used.
double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's font and painting code needs a QGuiApplication before any layout or PDF work.
    QGuiApplication application(argc, argv);
    // A non-numeric first argument parses as 0, which gives a report with no rows.
    const int rowCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    using K = data::FieldKind;
    // The five columns, in the same order as the values of each row built below.
    const QList<data::FieldDef> fields = {{QStringLiteral("Document_No"), K::Integer, 0, {}},
                                          {QStringLiteral("Log_Description"), K::Text, 255, {}},
                                          {QStringLiteral("Timestamp"), K::DateTime, 0, {}},
                                          {QStringLiteral("User_Call_Name"), K::Text, 50, {}},
                                          {QStringLiteral("Document_File_Size"), K::Text, 20, {}}};
    QList<data::Row> rows;
    const QDateTime start(QDate(2011, 3, 4), QTime(9, 5, 7));
    const char* events[] = {"OUT:", "IN:", "Exported from log table:"};
    for (int i = 0; i < rowCount; ++i) {
        // Every seventh description is too long for its column and wraps.
        const QString name = i % 7 == 0
                                 ? QStringLiteral("quarterly budget of the northern region, final draft %1.xls").arg(i)
                                 : QStringLiteral("budget %1.xls").arg(i);
        // Rows cycle through the three events and stand 61 seconds apart, so row 60 is 3660 s (1 h
        // 1 min) after the first. The size text runs from "0.50 KB" to "899.50 KB" and repeats
        // every 900 rows.
        rows.append({7, QString::fromLatin1(events[i % 3]) + name, start.addSecs(61 * i), QStringLiteral("Ada Admin"),
                     QStringLiteral("%1.50 KB").arg(i % 900)});
    }

    QTextStream out(stdout);
    QElapsedTimer timer;
    double cpu = processorSeconds();
    // The prepare time includes building the layout and copying the rows into its query, not only
    // the page layout.
    timer.start();
    reports::Report report(reports::historyLayout());
    report.query(reports::historyQueryName)->setResult(fields, rows);
    report.prepare();
    const qint64 prepareMs = timer.elapsed();
    const double prepareCpu = processorSeconds() - cpu;

    // The temporary folder and the PDF in it are deleted when main returns, so the file size is
    // read before then.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.pdf"));
    cpu = processorSeconds();
    timer.restart();
    const bool written = reports::exportToPdf(
        report, path,
        {QStringLiteral("Document History Report"), QStringLiteral("Orvane Zuveda"), QDateTime::currentDateTime()});
    const qint64 exportMs = timer.elapsed();
    const double exportCpu = processorSeconds() - cpu;

    out << "rows: " << rowCount << ", pages: " << report.preparedPageCount() << "\n"
        << "prepare pages: " << prepareMs << " ms (processor " << qRound(prepareCpu * 1000) << " ms)\n"
        << "export to PDF: " << exportMs << " ms (processor " << qRound(exportCpu * 1000) << " ms), "
        << (written ? QString::number(QFileInfo(path).size() / 1024) + QStringLiteral(" KB")
                    : QStringLiteral("NOT WRITTEN"))
        << "\n";
    // The exit code is 1 when the PDF was not written, whatever the timings.
    return written ? 0 : 1;
}
