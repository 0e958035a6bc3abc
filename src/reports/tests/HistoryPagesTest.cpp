/*
 * Checks the pages the engine prepares for the document history report. It covers where bands and
 * fields land, how long text is wrapped and cut, how rows break over pages, how date-times follow
 * the locale and the format letters, and that a layout read from file paints pages identical to
 * one built in code. Each report comes from preparedReport over historyLayout and logRows and is
 * inspected through its pages' PlacedBand records. Positions are millimetres from the page's top
 * left corner, compared within 1e-6.
 */
#include "reports/engine/LayoutFile.h"
#include "reports/tests/HistoryRows.h"

#include <QGuiApplication>
#include <QTest>

using namespace reports;
using namespace reports::testing;
using Kind = ReportBand::Kind;

namespace {

// A fixed locale keeps expectations independent of the machine's; en_US gives "/" and ":" as
// separators.
const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);

// Gathers one kind of band across all pages in page order, as pointers into the report's pages, so
// they are valid only while the report lives.
QList<const PlacedBand*> bandsOf(const Report& report, Kind kind)
{
    QList<const PlacedBand*> bands;
    for (int page = 1; page <= report.preparedPageCount(); ++page) {
        for (const PlacedBand& band : report.preparedPage(page).bands) {
            if (band.kind == kind)
                bands.append(&band);
        }
    }
    return bands;
}

// A missing name ends the whole run through qFatal, since there is no text to return a reference
// to.
const PlacedText& textNamed(const PlacedBand& band, const char* name)
{
    for (const PlacedText& text : band.texts) {
        if (text.name == QLatin1String(name))
            return text;
    }
    qFatal("no text %s in band %s", name, qPrintable(band.name));
}

// A 1e-6 mm tolerance absorbs the rounding of summed band heights.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

class HistoryPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstPageBandsSitAtTheirPlaces()
    {
        const auto report = preparedReport(historyLayout(), logRows(3));
        QCOMPARE(report->preparedPageCount(), 1);
        const QList<PlacedBand>& bands = report->preparedPage(1).bands;
        QCOMPARE(bands.size(), 6);
        // Each top is the one above plus its height: 10 + 21.96 = 31.96, + 8.47 = 40.43, then +
        // 5.03 for each detail row, so the summary starts at 55.52.
        const struct {
            Kind kind;
            double top;
            double height;
        } expected[] = {{Kind::Title, 10, 21.96},    {Kind::ColumnHeader, 31.96, 8.47}, {Kind::Detail, 40.43, 5.03},
                        {Kind::Detail, 45.46, 5.03}, {Kind::Detail, 50.49, 5.03},       {Kind::Summary, 55.52, 10.58}};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(bands[i].kind, expected[i].kind);
            QVERIFY2(near(bands[i].rect.top(), expected[i].top), qPrintable(QString::number(bands[i].rect.top())));
            QVERIFY(near(bands[i].rect.height(), expected[i].height));
            // Every band shares the left edge at 10 and the width of 189.97.
            QVERIFY(near(bands[i].rect.left(), 10));
            QVERIFY(near(bands[i].rect.width(), 189.97));
        }
    }

    void fieldsSitInTheirColumns()
    {
        const auto report = preparedReport(historyLayout(), logRows(1));
        const PlacedBand& detail = *bandsOf(*report, Kind::Detail).first();
        const struct {
            const char* name;
            double left;
            double width;
            const char* text;
        } expected[] = {{"QRDBText1", 12.12, 74.35, "IN:budget.xls"},
                        {"QRDBText2", 86.2, 23.55, "1.50 KB"},
                        {"QRDBText3", 109.48, 42.6, "2011/03/04 09:05:07"},
                        {"QRDBText4", 151.82, 46.83, "Ada Admin"}};
        for (const auto& field : expected) {
            const PlacedText& text = textNamed(detail, field.name);
            QVERIFY2(near(text.box.left(), field.left), field.name);
            QVERIFY2(near(text.box.width(), field.width), field.name);
            QVERIFY(near(text.box.top(), detail.rect.top()));
            QCOMPARE(text.lines, QStringList{QString::fromLatin1(field.text)});
        }
        const PlacedBand& title = *bandsOf(*report, Kind::Title).first();
        // QRDBText5 in the title band is a data field, so its text depends on rows; it prints
        // nothing in the test without rows.
        QCOMPARE(textNamed(title, "QRDBText5").lines, QStringList{QStringLiteral("7")});
        QVERIFY(near(textNamed(title, "QRDBText5").box.left(), 45.98));
        QVERIFY(near(textNamed(title, "QRLabel1").box.top(), 16.35));
        QCOMPARE(textNamed(title, "QRLabel1").lines, QStringList{QStringLiteral("Document History Report")});
    }

    void longDescriptionWrapsButIsCutAtTheBandHeight()
    {
        const QString longText = QStringLiteral("Exported from log table:") + QString(8, QLatin1Char(' ')) +
                                 QStringLiteral("a quarterly budget with a name far too long for one line.xls");
        const auto report = preparedReport(historyLayout(), logRows(2, longText));
        const QList<const PlacedBand*> details = bandsOf(*report, Kind::Detail);
        QCOMPARE(details.size(), 2);
        const PlacedText& description = textNamed(*details.first(), "QRDBText1");
        // One line fits the 5.03 mm band; the rest is cut, and the band
        // keeps its height, so the next row follows right below.
        QCOMPARE(description.lines.size(), 1);
        // The kept line is a prefix of the text, so cutting keeps the first line and drops the
        // lines after it.
        QVERIFY(longText.startsWith(description.lines.first()));
        QVERIFY(description.lines.first().size() < longText.size());
        QVERIFY(near(details[1]->rect.top(), details[0]->rect.top() + 5.03));
    }

    void headerRepeatsOnEveryPageAndTheClosingLineComesOnce()
    {
        const auto report = preparedReport(historyLayout(), logRows(120));
        // Page 1 holds 49 rows (40.43 + 49 × 5.03 = 286.90, under 287). Page 2 holds 53 below its
        // header (18.47 + 53 × 5.03 = 285.06). That leaves 120 − 49 − 53 = 18 rows and the summary
        // for page 3.
        QCOMPARE(report->preparedPageCount(), 3);
        for (int page = 1; page <= 3; ++page) {
            const QList<PlacedBand>& bands = report->preparedPage(page).bands;
            // The title comes before the header only on page 1; on later pages the header is band
            // 0 and starts at 10.
            const int headerAt = page == 1 ? 1 : 0;
            QCOMPARE(bands[headerAt].kind, Kind::ColumnHeader);
            QVERIFY(near(bands[headerAt].rect.top(), page == 1 ? 31.96 : 10));
            // No band runs past the bottom margin.
            QVERIFY(bands.last().rect.bottom() <= 287 + 1e-9);
        }
        QCOMPARE(bandsOf(*report, Kind::Title).size(), 1);
        QCOMPARE(bandsOf(*report, Kind::Detail).size(), 120);
        QCOMPARE(bandsOf(*report, Kind::ColumnHeader).size(), 3);
        // 49 rows below the title on page 1, 53 on a page of its own.
        QCOMPARE(report->preparedPage(1).bands.size(), 2 + 49);
        QCOMPARE(report->preparedPage(2).bands.size(), 1 + 53);
        const QList<const PlacedBand*> summaries = bandsOf(*report, Kind::Summary);
        QCOMPARE(summaries.size(), 1);
        const QList<PlacedBand>& last = report->preparedPage(3).bands;
        QCOMPARE(last.last().kind, Kind::Summary);
        QCOMPARE(last[last.size() - 2].kind, Kind::Detail);
        // The summary follows the last row directly, with no gap.
        QVERIFY(near(last.last().rect.top(), last[last.size() - 2].rect.bottom()));

        const ReportLayout layout = historyLayout();
        // The summary's top frame line is drawn once as the closing line, while each detail row
        // carries only left and right lines.
        QCOMPARE(layout.band(Kind::Summary)->frame.sides, int(Side::Top));
        QCOMPARE(layout.band(Kind::Detail)->frame.sides, int(Side::Left) | int(Side::Right));
    }

    void reportWithoutRowsIsStillProduced()
    {
        // An empty row list still gives a page with title, header and summary; labels print as
        // usual while the title's data field prints no lines.
        const auto report = preparedReport(historyLayout(), {});
        QCOMPARE(report->preparedPageCount(), 1);
        const QList<PlacedBand>& bands = report->preparedPage(1).bands;
        QCOMPARE(bands.size(), 3);
        QCOMPARE(bands[0].kind, Kind::Title);
        QCOMPARE(bands[1].kind, Kind::ColumnHeader);
        QCOMPARE(bands[2].kind, Kind::Summary);
        QCOMPARE(textNamed(bands[0], "QRLabel2").lines, QStringList{QStringLiteral("Document Number:")});
        QVERIFY(textNamed(bands[0], "QRDBText5").lines.isEmpty());
        // The page picture is painted too, not only the band records.
        QVERIFY(!report->page(1).isNull());
    }

    void timestampUsesTheLocaleSeparators_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and colon (en_US)") << usEnglish << QStringLiteral("2011/03/04 09:05:07");
        // de_DE changes only the date separator to "."; the time keeps ":".
        QTest::newRow("dot as date separator (de_DE)")
            << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("2011.03.04 09:05:07");
    }

    void timestampUsesTheLocaleSeparators()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        const QDateTime moment(QDate(2011, 3, 4), QTime(9, 5, 7));
        // Checking both formatDateTime and the detail band's timestamp shows that preparation
        // passes its locale on to the field.
        QCOMPARE(formatDateTime(moment, QStringLiteral("yyyy/mm/dd hh:mm:ss"), locale), expected);
        const auto report = preparedReport(historyLayout(), logRows(1), locale);
        QCOMPARE(textNamed(*bandsOf(*report, Kind::Detail).first(), "QRDBText3").lines, QStringList{expected});
    }

    void dateFormatLetters_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // "mm" right after "hh:" is minutes (05); the leading "mm" is the month (03).
        QTest::newRow("minutes after hours, month elsewhere")
            << QStringLiteral("mm hh:mm") << QStringLiteral("03 09:05");
        // Single letters drop the leading zero (month 3, day 4, hour 9, second 7), and "nn" gives
        // minutes (05).
        QTest::newRow("nn is minutes") << QStringLiteral("yy-m-d h.nn.s") << QStringLiteral("11-3-4 9.05.7");
        // Text in single or double quotes is kept without its quotes and without letter
        // substitution: 'at' gives at and "h" gives h.
        QTest::newRow("quoted text kept") << QStringLiteral("'at' hh\"h\"") << QStringLiteral("at 09h");
    }

    void dateFormatLetters()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatDateTime(QDateTime(QDate(2011, 3, 4), QTime(9, 5, 7)), format, usEnglish), expected);
    }

    void fileAndCodeGiveIdenticalPages()
    {
        const auto fromCode = preparedReport(historyLayout(), logRows(60));
        const auto fromFile = preparedReport(readLayoutFile(QStringLiteral(HISTORY_LAYOUT_FILE)), logRows(60));
        QCOMPARE(fromFile->preparedPageCount(), fromCode->preparedPageCount());
        for (int page = 1; page <= fromCode->preparedPageCount(); ++page) {
            // The serialised picture bytes are compared, so the file reader must reproduce
            // everything that affects painting, not only positions.
            QCOMPARE(QByteArray(fromFile->page(page).data(), fromFile->page(page).size()),
                     QByteArray(fromCode->page(page).data(), fromCode->page(page).size()));
            const QList<PlacedBand>& a = fromFile->preparedPage(page).bands;
            const QList<PlacedBand>& b = fromCode->preparedPage(page).bands;
            QCOMPARE(a.size(), b.size());
            for (int i = 0; i < a.size(); ++i) {
                QCOMPARE(a[i].rect, b[i].rect);
                QCOMPARE(a[i].texts.size(), b[i].texts.size());
                for (int t = 0; t < a[i].texts.size(); ++t)
                    QCOMPARE(a[i].texts[t].lines, b[i].texts[t].lines);
            }
        }
    }

    void pagesOutsideTheReportAreRefused()
    {
        const auto report = preparedReport(historyLayout(), logRows(1));
        // Pages count from 1, so page 0 and one past the count both throw.
        QVERIFY_THROWS_EXCEPTION(platform::Failure, report->page(0));
        QVERIFY_THROWS_EXCEPTION(platform::Failure, report->page(2));
    }
};

QTEST_MAIN(HistoryPagesTest)
#include "HistoryPagesTest.moc"
