// The document list's own rules, without a database: how two texts order
// and how a query row becomes the six texts of a list row.

#include "data/Dataset.h"
#include "documents/windows/DocumentListModel.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QTest>

using documents::compareListTexts;
using documents::DocumentListModel;

namespace {

// The document query's fields, in the order the data module declares them.
QList<data::FieldDef> documentFields()
{
    using K = data::FieldKind;
    // The list's six texts take these fields in another order: number, name, size, status, last
    // accessed, user, as the expected row below shows.
    return {{QStringLiteral("Document_Filename"), K::Text, 255}, {QStringLiteral("Document_Status"), K::Text, 3},
            {QStringLiteral("Timestamp"), K::DateTime, 0},       {QStringLiteral("User_Call_Name"), K::Text, 50},
            {QStringLiteral("Timestamp_1"), K::Bytes, 8},        {QStringLiteral("Document_No"), K::Integer},
            {QStringLiteral("Document_File_Size"), K::Text, 20}, {QStringLiteral("User_ID"), K::Integer}};
}

// Lets a test fill a dataset with rows in memory: fill hands them to setRows, with no query
// involved.
class RowsDataset : public data::Dataset {
public:
    explicit RowsDataset(QList<data::FieldDef> fields) : Dataset(QStringLiteral("documents"), std::move(fields)) {}
    void fill(QList<data::Row> rows) { setRows(std::move(rows)); }
};

} // namespace

class DocumentWindowSortTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Restores the C locale so a locale set by one data row does not carry into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void comparesAsText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // sign of the comparison
        // Compared character by character, '1' comes before '9', so "10" orders before "9".
        QTest::newRow("10 before 9") << "10"
                                     << "9" << -1;
        QTest::newRow("100 after 1") << "100"
                                     << "1" << 1;
        QTest::newRow("letters without case") << "report.DOC"
                                              << "REPORT.doc" << 0;
        QTest::newRow("a to z taken as upper case, before underscore") << "ab"
                                                                       << "_b" << -1;
        QTest::newRow("bracket after upper-cased letters") << "[x"
                                                           << "zx" << 1;
        QTest::newRow("shorter start first") << "Plan"
                                             << "plans" << -1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        QTest::newRow("size texts as text") << "1024 Bytes"
                                            << "2.00 KB" << -1;
        QTest::newRow("bytes after kilobytes of a larger digit") << "512 Bytes"
                                                                 << "2.00 KB" << 1;
        // Only a to z fold: other letters keep their own code.
        QTest::newRow("accented letters by code")
            << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << QString::fromUtf8("\xc3\x89T\xc3\x89") << 1;
    }

    void comparesAsText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Both directions are compared, and each result is reduced to -1, 0 or 1, so the order
        // must also be the reverse when the arguments swap.
        const int forward = compareListTexts(a, b);
        const int backward = compareListTexts(b, a);
        QCOMPARE((forward > 0) - (forward < 0), order);
        QCOMPARE((backward > 0) - (backward < 0), -order);
    }

    void rowTextsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("accessed");
        QTest::addColumn<QString>("lastAccessed");
        // Two times on one date; only the time decides whether the time part is shown.
        const QDateTime afternoon(QDate(2011, 3, 4), QTime(14, 5, 7));
        const QDateTime midnight(QDate(2011, 3, 4), QTime(0, 0));
        QTest::newRow("US afternoon") << "en_US" << afternoon << "3/4/11 2:05:07 PM";
        QTest::newRow("German afternoon") << "de_DE" << afternoon << "04.03.11 14:05:07";
        // Exactly midnight drops the time, while one second later it is shown as 00:00:01.
        QTest::newRow("midnight shows the date only") << "de_DE" << midnight << "04.03.11";
        QTest::newRow("one second after midnight") << "de_DE" << midnight.addSecs(1) << "04.03.11 00:00:01";
        // An invalid date-time is stored below as a null value and shows as empty text.
        QTest::newRow("null is empty") << "en_US" << QDateTime() << "";
    }

    void rowTextsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, accessed);
        QFETCH(QString, lastAccessed);
        QLocale::setDefault(QLocale(locale));
        RowsDataset documents(documentFields());
        documents.fill(
            {{QStringLiteral("plan.doc"), QStringLiteral("OUT"), accessed.isValid() ? QVariant(accessed) : QVariant(),
              QStringLiteral("Ada Admin"), QByteArray(8, '\1'), 10, QStringLiteral("1.50 KB"), 3}});

        // RowReader reads from the dataset and is called with the row index 0.
        const DocumentListModel::Row row = DocumentListModel::RowReader(documents)(0);

        const DocumentListModel::RowTexts expected{
            QStringLiteral("10"), QStringLiteral("plan.doc"), QStringLiteral("1.50 KB"), QStringLiteral("OUT"),
            lastAccessed,         QStringLiteral("Ada Admin")};
        QCOMPARE(row.texts(), expected);
        QCOMPARE(row.text(DocumentListModel::LastAccessed), lastAccessed);
    }

    void sortingKeepsTheSelectedRowSelected()
    {
        DocumentListModel model;
        QList<DocumentListModel::Row> rows;
        // Sorted as text, "9", "10", "2", "1" become "1", "10", "2", "9".
        for (const char* number : {"9", "10", "2", "1"})
            rows.append(DocumentListModel::Row({QString::fromLatin1(number), QStringLiteral("f"), {}, {}, {}, {}}));
        model.setRows(rows);
        QItemSelectionModel selection(&model);
        // Row 0 holds "9" before the sort.
        selection.select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        model.sortRows([](const auto& a, const auto& b) { return compareListTexts(a.text(0), b.text(0)) < 0; });

        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row)
            order << model.text(row, 0);
        QCOMPARE(order,
                 (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("9")}));
        const QModelIndexList selected = selection.selectedRows();
        QCOMPARE(selected.size(), 1);
        // After the sort "9" sits in row 3, and the selection has moved with it instead of staying
        // on row 0.
        QCOMPARE(model.text(selected.first().row(), 0), QStringLiteral("9"));
    }
};

QTEST_GUILESS_MAIN(DocumentWindowSortTest)
#include "DocumentWindowSortTest.moc"
