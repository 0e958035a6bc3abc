/*
 * Exercises exportToPdf and pdfDate over reports prepared from the HistoryRows helpers, then reads
 * the PDFs back through PdfReadBack. One report of 120 rows checks the page count, the progress
 * callback, page sizes, the information fields, page texts and where a header word lands. Other
 * tests check that only title, author and creation date are written, how pdfDate writes time zone
 * offsets, that a report without prepared pages still gives a readable PDF, and that a path that
 * cannot be written makes exportToPdf return false and leaves the folder as it was.
 */
#include "reports/engine/PdfExport.h"
#include "reports/tests/HistoryRows.h"
#include "reports/tests/PdfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace reports;
using namespace reports::testing;

namespace {

// Title, author and a fixed local creation time for every export here.
PdfInformation information()
{
    return {QStringLiteral("Document History Report"), QStringLiteral("Orvane Zuveda"),
            QDateTime(QDate(2011, 3, 4), QTime(9, 5, 7))};
}

} // namespace

class PdfExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threePagesWithInformationAndText()
    {
        // 120 rows give three pages; the first and last descriptions are changed so their pages
        // can be told apart.
        QList<data::Row> rows = logRows(120);
        rows[0][1] = QStringLiteral("New File:budget.xls");
        rows[119][1] = QStringLiteral("OUT:budget.xls");
        const auto report = preparedReport(historyLayout(), rows);
        QCOMPARE(report->preparedPageCount(), 3);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("budget.xls History 2011-03-04.pdf"));
        int pumped = 0;
        // The callback runs once per page, so three pages give three calls.
        QVERIFY(exportToPdf(*report, path, information(), [&pumped] { ++pumped; }));
        QCOMPARE(pumped, 3);

        const PdfReadBack pdf = PdfReadBack::of(path);
        QVERIFY(pdf.opened);
        QCOMPARE(pdf.pageCount, 3);
        for (const QSizeF& size : pdf.pageSizes) {
            QCOMPARE(qRound(size.width()), 595);
            QCOMPARE(qRound(size.height()), 842);
        }
        QCOMPARE(pdf.title, QStringLiteral("Document History Report"));
        QCOMPARE(pdf.author, QStringLiteral("Orvane Zuveda"));
        // The creation date must come back unchanged.
        QCOMPARE(pdf.creationDate, information().creationDate);
        QVERIFY2(pdf.pageTexts[0].contains(QStringLiteral("Document History Report")), qPrintable(pdf.pageTexts[0]));
        QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("New File:budget.xls")));
        // The timestamp is printed with the field's yyyy/mm/dd hh:mm:ss format.
        QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("2011/03/04 09:05:07")));
        QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("Ada Admin")));
        // The column header band repeats on the second page.
        QVERIFY(pdf.pageTexts[1].contains(QStringLiteral("Timestamp")));
        QVERIFY(pdf.pageTexts[2].contains(QStringLiteral("OUT:budget.xls")));

        // Drawn at scale 1 with no offset: a text sits where the layout puts
        // it, in points from the page's top left corner.
        const QRectF description = pdf.wordBox(QStringLiteral("Description"));
        // Its left edge must be the layout's millimetre position converted by pointsPerMm, within
        // 1.5 points.
        QVERIFY2(std::abs(description.left() - (10 + 2.12) * pointsPerMm) < 1.5,
                 qPrintable(QString::number(description.left())));
        // The word must lie inside its band's top and bottom, also converted from millimetres.
        QVERIFY2(description.top() >= 31.96 * pointsPerMm && description.bottom() <= (31.96 + 8.47) * pointsPerMm,
                 qPrintable(QString::number(description.top())));
        // 10 point text is about 10 points high.
        QVERIFY2(description.height() > 7 && description.height() < 13,
                 qPrintable(QString::number(description.height())));
    }

    void onlyTitleAuthorAndCreationDateAreOurs()
    {
        const auto report = preparedReport(historyLayout(), logRows(1));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("one.pdf"));
        QVERIFY(exportToPdf(*report, path, information()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The creation date appears in pdfDate's form, and no Subject or Keywords entry is
        // written.
        QVERIFY(bytes.contains(pdfDate(information().creationDate).toLatin1()));
        QVERIFY(!bytes.contains("/Subject"));
        QVERIFY(!bytes.contains("/Keywords"));
    }

    void pdfDateCarriesTheOffset_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        const QDate day(2011, 3, 4);
        const QTime at(9, 5, 7);
        // Offsets are written as sign, hours, apostrophe, minutes, apostrophe: -(3 * 3600 + 1800)
        // = -12600 seconds gives -03'30', and UTC gives a plain Z.
        QTest::newRow("east of UTC") << QDateTime(day, at, QTimeZone(3600))
                                     << QStringLiteral("D:20110304090507+01'00'");
        QTest::newRow("west of UTC, half hours")
            << QDateTime(day, at, QTimeZone(-(3 * 3600 + 1800))) << QStringLiteral("D:20110304090507-03'30'");
        QTest::newRow("UTC") << QDateTime(day, at, QTimeZone::utc()) << QStringLiteral("D:20110304090507Z");
    }

    void pdfDateCarriesTheOffset()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(pdfDate(time), expected);
    }

    void reportWithoutPagesGivesAPdfWithoutPages()
    {
        // Never prepared, so it has no pages, yet the export still succeeds and writes the
        // information fields.
        Report report(historyLayout());
        QCOMPARE(report.preparedPageCount(), 0);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("empty.pdf"));
        QVERIFY(exportToPdf(report, path, information()));
        const PdfReadBack pdf = PdfReadBack::of(path);
        QVERIFY(pdf.opened);
        QCOMPARE(pdf.pageCount, 0);
        QCOMPARE(pdf.author, QStringLiteral("Orvane Zuveda"));
    }

    void unwritableFileReportsFailureAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        // Tests may run as root, for whom permissions stop nothing: these
        // paths cannot be written by anyone.
        QTest::newRow("folder missing") << QStringLiteral("no such folder/report.pdf");
        // A folder already holding the file's name blocks creating the file.
        QTest::newRow("a folder of that name") << QStringLiteral("taken.pdf");
    }

    void unwritableFileReportsFailureAndLeavesNoFile()
    {
        QFETCH(QString, name);
        const auto report = preparedReport(historyLayout(), logRows(2));
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken.pdf")));
        // Failure is reported by a false return, not an exception.
        QVERIFY(!exportToPdf(*report, folder.filePath(name), information()));
        // Afterwards only the blocking folder is there, still a folder, so a failed export leaves
        // no partial file behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("taken.pdf")});
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken.pdf"))).isDir());
    }
};

QTEST_MAIN(PdfExportTest)
#include "PdfExportTest.moc"
