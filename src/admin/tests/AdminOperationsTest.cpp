// The administration's sequences on the data module, without windows, on
// both backends: search, reload, the editing buffer around the procedures,
// and texts longer than a procedure parameter carries.

#include "admin/operations/AdminOperations.h"
#include "data/DataModule.h"
#include "data/VaultMessages.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QTest>

#include <functional>

using admin::CategoryAdministration;
using admin::UserAdministration;
using State = data::Dataset::State;

namespace {

// Runs the action and returns the message of any platform::Failure it throws, or an empty string
// when it completes; the data rows use an empty string to mean success. Other exceptions pass
// through.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::Failure& failure) {
        return failure.message();
    }
    return {};
}

} // namespace

class AdminOperationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<data::testing::TestVault> vault;
    std::unique_ptr<data::TDataModule1> dm;
    int ada = 0;

    int addUser(const QString& callName, const QString& login)
    {
        // Opens the insert buffer on the table directly, then a temporary UserAdministration
        // writes the user. Its showSavedRow makes the new row current, so the returned User_ID
        // belongs to the new user. The level is "2" and the department is empty.
        dm->adotUser.insert();
        UserAdministration(*dm).insertUser({callName, login, QStringLiteral("pw"), QStringLiteral("2"), {}}, ada);
        return dm->adotUser.value(QStringLiteral("User_ID")).toInt();
    }

private Q_SLOTS:
    // Adds one global row per backend, so every test runs once for each backend.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        vault = std::make_unique<data::testing::TestVault>(data::Provider(provider));
        dm = std::make_unique<data::TDataModule1>();
        dm->adoConKorrimad.setConnectionString(vault->connectionString());
        dm->adoConKorrimad.open();
        dm->adotUser.open();
        dm->adotCategory.open();
        // The category filter is applied at level 1. The first user is added while ada is still 0,
        // so Ada's own savedBy is 0.
        dm->applyCategoryFilter(1);
        ada = addUser(QStringLiteral("Ada Admin"), QStringLiteral("ada"));
    }

    void cleanup()
    {
        dm.reset();
        vault.reset();
    }

    void insertMakesTheNewRowCurrent()
    {
        addUser(QStringLiteral("Bo Clerk"), QStringLiteral("bo"));
        const int cy = addUser(QStringLiteral("Cy"), QStringLiteral("cy"));

        // After two more inserts, the table holds Ada, Bo and Cy, is back in browse state, has Cy
        // current, and records Ada as the one who saved Cy.
        QCOMPARE(dm->adotUser.state(), State::Browse);
        QCOMPARE(dm->adotUser.recordCount(), 3);
        QCOMPARE(dm->adotUser.value(QStringLiteral("User_ID")).toInt(), cy);
        QCOMPARE(dm->adotUser.value(QStringLiteral("User_ID2")).toInt(), ada);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("current");
        QTest::newRow("prefix any case") << "bO" << true << "Bo Clerk";
        QTest::newRow("whole name") << "ada admin" << true << "Ada Admin";
        // Search matches only the start of a name, so "Clerk" fails and the cursor stays on Cy,
        // the last user added.
        QTest::newRow("middle of a name") << "Clerk" << false << "Cy";
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, current);
        addUser(QStringLiteral("Bo Clerk"), QStringLiteral("bo"));
        addUser(QStringLiteral("Cy"), QStringLiteral("cy"));
        UserAdministration users(*dm);

        // Cy is current before each search because it was inserted last.
        QCOMPARE(users.search(text), found);
        QCOMPARE(dm->adotUser.text(QStringLiteral("User_Call_Name")), current);
    }

    void reloadKeepsTheRow()
    {
        const int bo = addUser(QStringLiteral("Bo Clerk"), QStringLiteral("bo"));
        addUser(QStringLiteral("Cy"), QStringLiteral("cy"));
        QVERIFY(dm->adotUser.locate(QStringLiteral("User_ID"), bo));

        // A temporary UserAdministration is enough, since all the state lives in the data module's
        // table.
        UserAdministration(*dm).reloadKeepingPosition();

        QCOMPARE(dm->adotUser.value(QStringLiteral("User_ID")).toInt(), bo);
    }

    void updateChecksTheRowVersion()
    {
        CategoryAdministration categories(*dm);
        dm->adotCategory.insert();
        categories.insertCategory({QStringLiteral("Plans"), QStringLiteral("2")}, ada);
        const int plans = dm->adotCategory.value(QStringLiteral("Category_No")).toInt();
        // The first update passes the row version read after the insert and succeeds; the reload
        // then shows level 3.
        QVERIFY(categories.beginEdit());
        categories.updateCategory({QStringLiteral("Plans"), QStringLiteral("3")}, ada);
        QCOMPARE(dm->adotCategory.value(QStringLiteral("Category_Security_Level")).toInt(), 3);

        // A second edit from the same read, after the row has changed.
        QVERIFY(categories.beginEdit());
        // The buffer's row version is overwritten before the second update, which is expected to
        // fail with rowChanged.
        dm->adotCategory.setValue(QStringLiteral("Timestamp"), QByteArray(8, '\0'));
        QCOMPARE(failureOf([&] {
                     categories.updateCategory({QStringLiteral("Stale"), QStringLiteral("4")}, ada);
                 }),
                 data::messages::rowChanged());
        // After the refusal, the buffer is cancelled and the reload returns to Plans, still under
        // its stored description.
        categories.cancel();
        categories.reloadKeepingPosition();
        QCOMPARE(dm->adotCategory.value(QStringLiteral("Category_No")).toInt(), plans);
        QCOMPARE(dm->adotCategory.text(QStringLiteral("Category_Description")), QStringLiteral("Plans"));
    }

    void overlongTextsAreRefused_data()
    {
        QTest::addColumn<int>("passwordLength");
        QTest::addColumn<int>("departmentLength");
        QTest::addColumn<QString>("failure");
        // 25 characters is the limit of both parameters; one more in either one names that column
        // in the message.
        QTest::newRow("both at their limits") << 25 << 25 << "";
        QTest::newRow("password one over") << 26 << 25 << data::messages::tooLong(QStringLiteral("User_Password"), 25);
        QTest::newRow("department one over")
            << 25 << 26 << data::messages::tooLong(QStringLiteral("User_Department"), 25);
    }

    void overlongTextsAreRefused()
    {
        QFETCH(int, passwordLength);
        QFETCH(int, departmentLength);
        QFETCH(QString, failure);
        UserAdministration users(*dm);
        users.beginInsert();
        const admin::UserEntry entry{QStringLiteral("Dee"), QStringLiteral("dee"),
                                     QString(passwordLength, QLatin1Char('p')), QStringLiteral("3"),
                                     QString(departmentLength, QLatin1Char('d'))};

        QCOMPARE(failureOf([&] { users.insertUser(entry, ada); }), failure);

        // On success the table holds Ada and Dee and is browsing, with Dee's password readable. On
        // failure the throw comes before the procedure runs, so only Ada exists and the insert
        // state remains.
        QCOMPARE(dm->adotUser.recordCount(), failure.isEmpty() ? 2 : 1);
        QCOMPARE(users.state(), failure.isEmpty() ? State::Browse : State::Insert);
        if (failure.isEmpty())
            QCOMPARE(users.currentPassword(), entry.password);
    }

    void editOnAnEmptyTableStartsNothing()
    {
        CategoryAdministration categories(*dm);
        // init adds no categories, so the filtered table is empty.
        QVERIFY(dm->adotCategory.isEmpty());
        QVERIFY(!categories.beginEdit());
        QCOMPARE(categories.state(), State::Browse);
    }
};

QTEST_GUILESS_MAIN(AdminOperationsTest)
#include "AdminOperationsTest.moc"
