/*
 * Exercises the data module TDataModule1 against a vault built per backend, and checks how a bare
 * Connection fails to open. DataModuleTest gives each test row a fresh vault and an open data
 * module. It then adds users and categories through stored procedures, locates and filters rows,
 * closes the connection under open datasets and rolls back Transaction scopes.
 * ProcedureParametersTest builds a data module without connecting it and checks each params::
 * constant against the parameter list its procedure object declares. ConnectingTest opens
 * connection strings that lead to a missing file, an empty database, a file that is no database
 * and a closed port. main runs the three objects in turn.
 */
#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace data;
using data::testing::TestVault;

using data::testing::addCategory;
using data::testing::addUser;
using data::testing::failureOf;

// Each test runs once per backend row that initTestCase_data adds; init builds the vault and the
// connected module, and cleanup tears both down, so no row sees another row's users or categories.
class DataModuleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestVault> m_vault;
    // Declared after m_vault, so even without cleanup the module is destroyed before the vault it
    // is connected to.
    std::unique_ptr<TDataModule1> m_dm;

private Q_SLOTS:
    // Adds the global "provider" column that init and the test functions read with QFETCH_GLOBAL.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        // The provider is checked before any vault is built, so a skipped row creates nothing.
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        m_vault = std::make_unique<TestVault>(Provider(provider));
        m_dm = std::make_unique<TDataModule1>();
        // The connection string must be set before open, and it comes from the vault built for
        // this row's provider.
        m_dm->adoConKorrimad.setConnectionString(m_vault->connectionString());
        m_dm->adoConKorrimad.open();
    }

    void cleanup()
    {
        // The module and its open connection are released before the vault they point at.
        m_dm.reset();
        m_vault.reset();
    }

    // addUser returns the new User_ID read from the procedure's output parameter, so the second
    // user's id must be larger than the first. locateUser then moves the cursor of adotUser to the
    // row found by login name.
    void procedureCallsReadOutputsByPosition()
    {
        const int first = addUser(*m_dm, QStringLiteral("Ada Admin"), QStringLiteral("ada"), QStringLiteral("1"));
        // Here the level is passed as a number; the first call passes it as typed text.
        const int second = addUser(*m_dm, QStringLiteral("Bo Clerk"), QStringLiteral("bo"), 3);
        QVERIFY(first > 0);
        QVERIFY(second > first);

        m_dm->adotUser.open();
        QVERIFY(m_dm->locateUser(QStringLiteral("bo")));
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_ID")).toInt(), second);
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_Security_Level")).toInt(), 3);
        // The password is never passed in this test, so addUser supplies "pw" on its own.
        QCOMPARE(m_dm->adotUser.text(QStringLiteral("User_Password")), QStringLiteral("pw"));
        // A row's Timestamp comes back as an 8-byte array.
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("Timestamp")).toByteArray().size(), 8);
        QVERIFY(!m_dm->locateUser(QStringLiteral("nobody")));
        // The failed locate for "nobody" leaves the cursor on the row "bo" put it on.
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_ID")).toInt(), second);
    }

    void typedTextIsConvertedForNumberParameters()
    {
        // Typed text is converted to the parameter's smallint type. "two" is no number, and 40000
        // lies above the smallint maximum of 32767; both fail with the same conversion message.
        QCOMPARE(failureOf([&] { addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("two")); }),
                 QStringLiteral("Conversion failed when converting the value 'two' to data type smallint."));
        QCOMPARE(failureOf([&] { addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("40000")); }),
                 QStringLiteral("Conversion failed when converting the value '40000' to data type smallint."));
        // Blanks around a number are accepted: " 2 " converts to 2 and the user is added.
        QCOMPARE(addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral(" 2 ")) > 0, true);
    }

    void categoriesAreFilteredOrderedAndLookedUp()
    {
        const QString longName = QStringLiteral("Maximilian Bartholomew Fitzgerald-Smythe"); // 40 characters
        const int user = addUser(*m_dm, longName, QStringLiteral("max"), 1);
        // Four categories with levels 1, 2, 3 and 5, mixing upper- and lower-case first letters,
        // all owned by the 40-character user.
        for (const auto& [description, level] : QList<std::pair<QString, int>>{{QStringLiteral("Zeta"), 1},
                                                                               {QStringLiteral("beta"), 2},
                                                                               {QStringLiteral("Gamma"), 3},
                                                                               {QStringLiteral("alpha"), 5}})
            addCategory(*m_dm, description, level, user);

        m_dm->adotUser.open();
        m_dm->adotCategory.open();
        // applyCategoryFilter(3) is expected to build exactly this filter text on adotCategory.
        m_dm->applyCategoryFilter(3);
        QCOMPARE(m_dm->adotCategory.filterText(), QStringLiteral("Category_Security_Level >= 3"));
        QStringList shown;
        // datCategory is read as a model, with the description in column 1.
        for (int row = 0; row < m_dm->datCategory.rowCount(); ++row)
            shown << m_dm->datCategory.index(row, 1).data().toString();
        // Only Gamma (3) and alpha (5) pass the filter. alpha comes first, so the order ignores
        // case; ordered by code unit, "Gamma" would sort before "alpha".
        QCOMPARE(shown, QStringList({QStringLiteral("alpha"), QStringLiteral("Gamma")}));
        // The UserName lookup on the current category row yields only the first 25 of the user's
        // 40 characters.
        QCOMPARE(m_dm->adotCategory.text(QStringLiteral("UserName")), longName.left(25));
    }

    void closingTheConnectionDiscardsResults()
    {
        const int user = addUser(*m_dm, QStringLiteral("Ada"), QStringLiteral("ada"), 1);
        // The parameter is set by the position constant from params, not by its name.
        m_dm->usp_q_ImportDocList.setParam(params::usp_q_ImportDocList::ii_User_ID, user);
        m_dm->usp_q_ImportDocList.open();
        m_dm->adotUser.open();
        QVERIFY(m_dm->usp_q_ImportDocList.isActive());
        // Closing the connection must deactivate every open dataset, both the procedure result and
        // the table.
        m_dm->adoConKorrimad.close();
        QVERIFY(!m_dm->usp_q_ImportDocList.isActive());
        QVERIFY(!m_dm->adotUser.isActive());
        // A later open on the closed connection fails at once with this message instead of
        // reconnecting.
        QCOMPARE(failureOf([&] { m_dm->usp_q_ImportDocList.open(); }), QStringLiteral("Not connected to a vault."));
    }

    void transactionScopeRollsBackUnlessCommitted()
    {
        {
            // This scope ends without commit, so the Transaction's destruction has to roll the
            // insert back.
            Transaction transaction(m_dm->adoConKorrimad);
            addUser(*m_dm, QStringLiteral("Gone"), QStringLiteral("gone"), 2);
        }
        {
            Transaction transaction(m_dm->adoConKorrimad);
            addUser(*m_dm, QStringLiteral("Kept"), QStringLiteral("kept"), 2);
            // Only the committed insert must survive, and after both scopes no transaction is left
            // open.
            transaction.commit();
        }
        m_dm->adotUser.open();
        QVERIFY(!m_dm->locateUser(QStringLiteral("gone")));
        QVERIFY(m_dm->locateUser(QStringLiteral("kept")));
        QVERIFY(!m_dm->adoConKorrimad.inTransaction());
    }
};

// Connecting: what a user sees for strings that lead nowhere.
// The names callers set parameters by stand where the data module declares
// those parameters, and the SQLite backend takes as many arguments as the
// objects send.
class ProcedureParametersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // PARAMETER_ROW turns its two tokens into a row name, the procedure name, the constant's int
    // value and the expected declared name. For example, (usp_i_UserTable, ivc_User_Name) gives
    // position params::usp_i_UserTable::ivc_User_Name and the name "@ivc_User_Name".
    void namedPositionIsTheDeclaredParameter_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("declaredName");
#define PARAMETER_ROW(procedure, name)                                                                                 \
    QTest::newRow(#procedure " " #name) << QStringLiteral(#procedure) << int(params::procedure::name)                  \
                                        << QStringLiteral("@" #name)
        PARAMETER_ROW(usp_i_UserTable, ivc_User_Call_Name);
        PARAMETER_ROW(usp_i_UserTable, ivc_User_Name);
        PARAMETER_ROW(usp_i_UserTable, ivc_User_Password);
        PARAMETER_ROW(usp_i_UserTable, ii_User_Security_Level);
        PARAMETER_ROW(usp_i_UserTable, ivc_User_Department);
        PARAMETER_ROW(usp_i_UserTable, ii_User_ID2);
        PARAMETER_ROW(usp_i_UserTable, oi_User_ID);
        PARAMETER_ROW(usp_u_UserTable, ii_User_ID);
        PARAMETER_ROW(usp_u_UserTable, ivc_User_Call_Name);
        PARAMETER_ROW(usp_u_UserTable, ivc_User_Name);
        PARAMETER_ROW(usp_u_UserTable, ivc_User_Password);
        PARAMETER_ROW(usp_u_UserTable, ii_User_Security_Level);
        PARAMETER_ROW(usp_u_UserTable, ivc_User_Department);
        PARAMETER_ROW(usp_u_UserTable, ii_User_ID2);
        PARAMETER_ROW(usp_u_UserTable, its_TimeStamp);
        PARAMETER_ROW(usp_i_Category, ivc_Category_Description);
        PARAMETER_ROW(usp_i_Category, isi_Category_Security_Level);
        PARAMETER_ROW(usp_i_Category, ii_User_ID);
        PARAMETER_ROW(usp_i_Category, oi_Category_No);
        PARAMETER_ROW(usp_u_Category, ii_Category_No);
        PARAMETER_ROW(usp_u_Category, ivc_Category_Description);
        PARAMETER_ROW(usp_u_Category, isi_Category_Security_Level);
        PARAMETER_ROW(usp_u_Category, ii_User_ID);
        PARAMETER_ROW(usp_u_Category, its_TimeStamp);
        PARAMETER_ROW(usp_i_Document, ii_Category_No);
        PARAMETER_ROW(usp_i_Document, ivc_Document_Filename);
        PARAMETER_ROW(usp_i_Document, ivc_Document_Status);
        PARAMETER_ROW(usp_i_Document, iim_Document_Container);
        PARAMETER_ROW(usp_i_Document, ivc_Document_File_Size);
        PARAMETER_ROW(usp_i_Document, ii_User_ID);
        PARAMETER_ROW(usp_i_Document, oi_Document_No);
        PARAMETER_ROW(usp_u_Document, ii_Document_No);
        PARAMETER_ROW(usp_u_Document, ivc_Document_Status);
        PARAMETER_ROW(usp_u_Document, iim_Document_Container);
        PARAMETER_ROW(usp_u_Document, ivc_Document_File_Size);
        PARAMETER_ROW(usp_u_Document, ii_User_ID);
        PARAMETER_ROW(usp_u_Document, its_Timestamp);
        PARAMETER_ROW(usp_q_Document_Administration, ii_Category_No);
        PARAMETER_ROW(usp_q_Document_Container, ii_Document_No);
        PARAMETER_ROW(usp_q_Find_Document, ivc_Document_FileName);
        PARAMETER_ROW(usp_q_Find_Document, isi_Category_Security_Level);
        PARAMETER_ROW(usp_i_LogTable, ii_Document_No);
        PARAMETER_ROW(usp_i_LogTable, ivc_Log_Description);
        PARAMETER_ROW(usp_i_LogTable, ivc_Document_File_Size);
        PARAMETER_ROW(usp_i_LogTable, ii_User_ID);
        PARAMETER_ROW(usp_i_LogTable, ii_Category_No);
        PARAMETER_ROW(usp_i_LogTable, ivc_Status);
        PARAMETER_ROW(usp_i_LogTable, oi_Log_No);
        PARAMETER_ROW(usp_q_Document_Log, ii_Document_No);
        PARAMETER_ROW(usp_q_Document_Container_History, ii_Document_No);
        PARAMETER_ROW(usp_q_Log_Document_Container, ii_Log_No);
        PARAMETER_ROW(usp_i_ImportDocList, ivc_ImportList_Path);
        PARAMETER_ROW(usp_i_ImportDocList, ii_Category_No);
        PARAMETER_ROW(usp_i_ImportDocList, ii_User_ID);
        PARAMETER_ROW(usp_i_ImportDocList, ii_Document_No);
        PARAMETER_ROW(usp_i_ImportDocList, oi_ImportList_No);
        PARAMETER_ROW(usp_q_ImportDocList, ii_User_ID);
        PARAMETER_ROW(usp_d_ImportDocList, ii_ImportList_No);
#undef PARAMETER_ROW
    }

    // The module is built but never connected, since only its declared parameter lists are read.
    void namedPositionIsTheDeclaredParameter()
    {
        QFETCH(QString, procedure);
        QFETCH(int, position);
        QFETCH(QString, declaredName);
        TDataModule1 dm;
        StoredProcedure* found = nullptr;
        for (StoredProcedure* candidate : dm.procedures()) {
            // Text from the first ';' on is dropped, so a procedure name "x;1" matches the row
            // "x". If several objects match, the last one wins.
            if (candidate->procedureName().section(QLatin1Char(';'), 0, 0) == procedure)
                found = candidate;
        }
        QVERIFY(found);
        // A position past the end fails here instead of inside at().
        QVERIFY(position < found->parameterDefs().size());
        QCOMPARE(found->parameterDefs().at(position).name, declaredName);
    }

    // A backend receives every parameter but the return value and the
    // output-only ones.
    void inputCountMatchesTheDeclaration_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("inputCount");
// COUNT_ROW pairs each procedure name with the inputCount constant params declares for it.
#define COUNT_ROW(procedure) QTest::newRow(#procedure) << QStringLiteral(#procedure) << params::procedure::inputCount
        COUNT_ROW(usp_i_UserTable);
        COUNT_ROW(usp_u_UserTable);
        COUNT_ROW(usp_i_Category);
        COUNT_ROW(usp_u_Category);
        COUNT_ROW(usp_i_Document);
        COUNT_ROW(usp_u_Document);
        COUNT_ROW(usp_q_Document_Administration);
        COUNT_ROW(usp_q_Document_Container);
        COUNT_ROW(usp_q_Find_Document);
        COUNT_ROW(usp_i_LogTable);
        COUNT_ROW(usp_q_Document_Log);
        COUNT_ROW(usp_q_Document_Container_History);
        COUNT_ROW(usp_q_Log_Document_Container);
        COUNT_ROW(usp_i_ImportDocList);
        COUNT_ROW(usp_q_ImportDocList);
        COUNT_ROW(usp_d_ImportDocList);
#undef COUNT_ROW
    }

    void inputCountMatchesTheDeclaration()
    {
        QFETCH(QString, procedure);
        QFETCH(int, inputCount);
        TDataModule1 dm;
        for (StoredProcedure* candidate : dm.procedures()) {
            if (candidate->procedureName().section(QLatin1Char(';'), 0, 0) != procedure)
                continue;
            int inputs = 0;
            for (const ParamDef& parameter : candidate->parameterDefs()) {
                // Parameters whose names start with "@o" are treated as output-only and are not
                // counted, and neither is the return value.
                if (parameter.direction != ParamDirection::ReturnValue &&
                    !parameter.name.startsWith(QLatin1String("@o")))
                    ++inputs;
            }
            QCOMPARE(inputs, inputCount);
            // Only the first object with a matching name is checked.
            return;
        }
        QFAIL("no such procedure object");
    }
};

// Each test opens a bare Connection without a data module and checks the text of the failure open
// raises.
class ConnectingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The path lies in an empty temporary directory, so the file cannot exist.
    void missingSqliteFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("typo.db"));
        Connection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        QCOMPARE(failureOf([&] { connection.open(); }), QStringLiteral("The vault file %1 does not exist.").arg(file));
        // A plain SQLite open would create the file; here it must still be missing afterwards.
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!connection.isConnected());
    }

    void databaseWithoutVaultIsRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("other.db"));
        QFile(file).open(QIODevice::WriteOnly); // an empty file is an empty SQLite database
        Connection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        QCOMPARE(failureOf([&] { connection.open(); }),
                 QStringLiteral("The database holds no Tessivar vault; create one with tessivar-admin init."));
    }

    // 4096 bytes of 'x' can never form a valid SQLite file header.
    void fileThatIsNoDatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("notes.db"));
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(4096, 'x'));
        notes.close();
        Connection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        // Only the start of the message is fixed; what follows it is not checked.
        QVERIFY(failureOf([&] { connection.open(); }).startsWith(QStringLiteral("Cannot open the vault file")));
    }

    // Port 1 on the loopback address is expected to refuse the connection.
    void unreachableServerFailsWithTheDriversMessage()
    {
        Connection connection;
        connection.setConnectionString(
            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=vault;User ID=x"));
        const QString message = failureOf([&] { connection.open(); });
        // The wording comes from the driver, so either the address or the word "refused" is
        // accepted, and the full message is printed if neither is present.
        QVERIFY2(message.contains(QLatin1String("127.0.0.1")) || message.contains(QLatin1String("refused")),
                 qPrintable(message));
        QVERIFY(!connection.isConnected());
    }
};

// The results are combined with | rather than ||, so all three objects run even after one fails,
// and the exit code is nonzero if any of them fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DataModuleTest module;
    ConnectingTest connecting;
    ProcedureParametersTest parameters;
    return QTest::qExec(&module, argc, argv) | QTest::qExec(&connecting, argc, argv) |
           QTest::qExec(&parameters, argc, argv);
}

#include "DataModuleTest.moc"
