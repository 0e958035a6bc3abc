/*
 * Tests Dataset on its own, with no backend: RowsDataset loads fixed rows through setRows, the way
 * a backend read would. The tests cover filter text and its parsing errors, ordering, locate with
 * and without options, and bookmarks across a reload. They also check the edit and insert buffer
 * and how values are turned into text under a given locale. The column helper walks the cursor
 * from first to eof, so it reads only the rows the current filter and order let through.
 */
#include "data/Dataset.h"
#include "platform/Failure.h"

#include <QLocale>
#include <QTest>

using namespace data;

namespace {

// A dataset filled straight from rows, as a backend would fill it.
class RowsDataset : public Dataset {
public:
    // Every dataset here carries the name "rows" and the fields given; setRows loads the rows in
    // the order passed.
    RowsDataset(QList<FieldDef> fields, QList<Row> rows) : Dataset(QStringLiteral("rows"), std::move(fields))
    {
        setRows(std::move(rows));
    }
    // Replaces every row, as a requery would; the filter, order and key field stay as they were
    // set.
    void reload(QList<Row> rows) { setRows(std::move(rows)); }
};

QList<FieldDef> categoryFields()
{
    // The description is a Text field of width 25, and the level is a SmallInt.
    return {{QStringLiteral("Category_No"), FieldKind::Integer},
            {QStringLiteral("Category_Description"), FieldKind::Text, 25},
            {QStringLiteral("Category_Security_Level"), FieldKind::SmallInt}};
}

QList<Row> categories()
{
    // Levels 1, 2, 3 and 5 against numbers 1 to 4; "contracts" is lower case so the ordering tests
    // can tell whether case is ignored.
    return {{1, QStringLiteral("Payroll"), 1},
            {2, QStringLiteral("contracts"), 2},
            {3, QStringLiteral("Letters"), 3},
            {4, QStringLiteral("Archive"), 5}};
}

QStringList column(Dataset& dataset, const QString& field)
{
    QStringList values;
    // Leaves the cursor at eof, so a caller that reads the current row afterwards must move it
    // first.
    for (dataset.first(); !dataset.eof(); dataset.next())
        values << dataset.text(field);
    return values;
}

} // namespace

class DatasetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterShowsLevelsAtOrBelowTheRank()
    {
        // Levels 3 and 5 pass ">= 3", which are Category_No 3 and 4.
        RowsDataset dataset(categoryFields(), categories());
        dataset.setFilterText(QStringLiteral("Category_Security_Level >= 3"));
        dataset.setFiltered(true);
        QCOMPARE(column(dataset, QStringLiteral("Category_No")),
                 QStringList({QStringLiteral("3"), QStringLiteral("4")}));
        dataset.setFiltered(false);
        QCOMPARE(dataset.recordCount(), 4);
        // Field names are matched without regard to case. Level >= 2 keeps numbers 2, 3 and 4, and
        // "<> 'Letters'" removes 3, leaving 2 and 4.
        dataset.setFilterText(QStringLiteral("category_security_level >= 2 AND Category_Description <> 'Letters'"));
        dataset.setFiltered(true);
        QCOMPARE(column(dataset, QStringLiteral("Category_No")),
                 QStringList({QStringLiteral("2"), QStringLiteral("4")}));
        // A fresh read keeps the filter in force.
        dataset.reload(categories());
        // After the reload only numbers 2 and 4 pass again, so the count is 2 and not 4.
        QCOMPARE(dataset.recordCount(), 2);
    }

    void unreadableFilterFails_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no operator") << "Category_Security_Level 3";
        QTest::newRow("unknown field") << "Level >= 3";
        // An unquoted value is read as a bare word, not as a string.
        QTest::newRow("bare word") << "Category_Description = Letters";
    }

    void unreadableFilterFails()
    {
        QFETCH(QString, filter);
        RowsDataset dataset(categoryFields(), categories());
        // setFilterText itself throws, before any setFiltered call.
        QVERIFY_THROWS_EXCEPTION(platform::Failure, dataset.setFilterText(filter));
    }

    void ordersWithoutRegardToCase()
    {
        RowsDataset dataset(categoryFields(), categories());
        dataset.setOrderBy(QStringLiteral("Category_Description"));
        // Ordered by code unit, "contracts" would sort after "Payroll"; here it sorts between
        // "Archive" and "Letters".
        QCOMPARE(column(dataset, QStringLiteral("Category_Description")),
                 QStringList({QStringLiteral("Archive"), QStringLiteral("contracts"), QStringLiteral("Letters"),
                              QStringLiteral("Payroll")}));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("partialNoCase");
        // foundNo is the Category_No the cursor should rest on after a successful locate.
        QTest::addColumn<int>("foundNo"); // 0: not found

        QTest::newRow("whole value") << "Category_Description"
                                     << "Letters" << false << 3;
        QTest::newRow("field name in capitals") << "CATEGORY_DESCRIPTION"
                                                << "Letters" << false << 3;
        QTest::newRow("whole value is case-sensitive") << "Category_Description"
                                                       << "letters" << false << 0;
        QTest::newRow("prefix needs the option") << "Category_Description"
                                                 << "Let" << false << 0;
        // With PartialKey and CaseInsensitive, "CONT" matches the start of "contracts", which is
        // number 2.
        QTest::newRow("prefix without case") << "Category_Description"
                                             << "CONT" << true << 2;
        QTest::newRow("number") << "Category_No"
                                << "4" << false << 4;
    }

    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, partialNoCase);
        QFETCH(int, foundNo);
        RowsDataset dataset(categoryFields(), categories());
        // Row index 1 is Category_No 2, which is the value a failed locate must leave in place.
        dataset.moveTo(1);
        // The two options are only tested together; the other rows use none.
        const LocateOptions options =
            partialNoCase ? LocateOptions(LocateOption::PartialKey | LocateOption::CaseInsensitive) : LocateOptions();
        QCOMPARE(dataset.locate(field, value, options), foundNo != 0);
        // A failed locate leaves the cursor where it was.
        QCOMPARE(dataset.value(QStringLiteral("Category_No")).toInt(), foundNo != 0 ? foundNo : 2);
    }

    void bookmarkSurvivesARequery()
    {
        RowsDataset dataset(categoryFields(), categories());
        // With a key field set, a bookmark is meant to find its row again by key value rather than
        // by position.
        dataset.setKeyField(QStringLiteral("Category_No"));
        QVERIFY(dataset.locate(QStringLiteral("Category_No"), 3));
        const Bookmark mark = dataset.bookmark();
        QList<Row> reordered = categories();
        std::reverse(reordered.begin(), reordered.end());
        // In the reversed rows, position 0 holds number 4, so the cursor shows 4 after the reload.
        // The bookmark still finds number 3, which is "Letters", even though it has moved from the
        // third position to the second.
        dataset.reload(reordered);
        QCOMPARE(dataset.value(QStringLiteral("Category_No")).toInt(), 4);
        QVERIFY(dataset.gotoBookmark(mark));
        QCOMPARE(dataset.text(QStringLiteral("Category_Description")), QStringLiteral("Letters"));
    }

    void editingBufferIsNeverPosted()
    {
        RowsDataset dataset(categoryFields(), categories());
        // Outside edit or insert state, setValue throws.
        QVERIFY_THROWS_EXCEPTION(platform::Failure, dataset.setValue(QStringLiteral("Category_No"), 9));
        dataset.edit();
        dataset.setValue(QStringLiteral("Category_Description"), QStringLiteral("Changed"));
        QCOMPARE(dataset.text(QStringLiteral("Category_Description")), QStringLiteral("Changed"));
        dataset.cancel();
        // cancel drops the edit buffer and shows the stored "Payroll" again.
        QCOMPARE(dataset.text(QStringLiteral("Category_Description")), QStringLiteral("Payroll"));
        dataset.insert();
        // A new insert buffer starts with every field null.
        QVERIFY(dataset.value(QStringLiteral("Category_No")).isNull());
        dataset.cancel();
        QCOMPARE(dataset.state(), Dataset::State::Browse);
        // Neither buffer was posted: the state is back to Browse and all four rows remain.
        QCOMPARE(dataset.recordCount(), 4);
    }

    void valuesAsText()
    {
        // text() follows the default locale, so it is fixed to UK English here and set back to C
        // at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QList<FieldDef> fields = {
            {QStringLiteral("When"), FieldKind::DateTime, 0, QStringLiteral("yyyy mm dd hh:mm:ss")},
            {QStringLiteral("User_Password"), FieldKind::Bytes, 50},
            {QStringLiteral("Level"), FieldKind::SmallInt}};
        const QDateTime afternoon(QDate(2026, 3, 4), QTime(15, 6, 7));
        const QDateTime midnight(QDate(2026, 3, 5), QTime(0, 0));
        RowsDataset dataset(
            fields, {{afternoon.toUTC(), QByteArray("p\xc3\xa4ss"), -2}, {midnight.toUTC(), QVariant(), QVariant()}});
        // text() uses the locale's short form, day/month/year, followed by the time.
        QCOMPARE(dataset.text(QStringLiteral("When")), QStringLiteral("04/03/2026 15:06:07"));
        // displayText uses the field's own format, in which the mm after yyyy gives the month (03)
        // and hh:mm:ss gives the time.
        QCOMPARE(dataset.displayText(0, 0), QStringLiteral("2026 03 04 15:06:07"));
        // The Bytes field's content is shown as UTF-8 text.
        QCOMPARE(dataset.text(QStringLiteral("User_Password")), QStringLiteral("p\u00e4ss"));
        QCOMPARE(dataset.text(QStringLiteral("Level")), QStringLiteral("-2"));
        dataset.next();
        // A value at midnight is shown as a date without a time.
        QCOMPARE(dataset.text(QStringLiteral("When")), QStringLiteral("05/03/2026"));
        // A null SmallInt gives a null QString, not "0".
        QCOMPARE(dataset.text(QStringLiteral("Level")), QString());
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(DatasetTest)
#include "DatasetTest.moc"
