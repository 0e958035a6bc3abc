#include "data/DataModule.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace data;
using data::testing::TestVault;

namespace {

QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::Failure& failure) {
        return failure.message();
    }
    return QStringLiteral("(no failure)");
}

int addUser(TDataModule1& dm, const QString& callName, const QString& login, const QVariant& level)
{
    StoredProcedure& proc = dm.usp_i_UserTable;
    proc.close();
    proc.setParam(1, callName);
    proc.setParam(2, login);
    proc.setParam(3, QStringLiteral("pw"));
    proc.setParam(4, level);
    proc.setParam(5, QStringLiteral("Office"));
    proc.setParam(6, 1);
    proc.execProc();
    return proc.param(7).toInt();
}

int addCategory(TDataModule1& dm, const QString& description, int level, int userId)
{
    StoredProcedure& proc = dm.usp_i_Category;
    proc.close();
    proc.setParam(1, description);
    proc.setParam(2, level);
    proc.setParam(3, userId);
    proc.execProc();
    return proc.param(4).toInt();
}

} // namespace

class DataModuleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestVault> m_vault;
    std::unique_ptr<TDataModule1> m_dm;

private Q_SLOTS:
    void initTestCase_data()
    {
        data::testing::addBackendRows();
    }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        m_vault = std::make_unique<TestVault>(Provider(provider));
        m_dm = std::make_unique<TDataModule1>();
        m_dm->adoConKorrimad.setConnectionString(m_vault->connectionString());
        m_dm->adoConKorrimad.open();
    }

    void cleanup()
    {
        m_dm.reset();
        m_vault.reset();
    }

    void procedureCallsReadOutputsByPosition()
    {
        const int first = addUser(*m_dm, QStringLiteral("Ada Admin"), QStringLiteral("ada"), QStringLiteral("1"));
        const int second = addUser(*m_dm, QStringLiteral("Bo Clerk"), QStringLiteral("bo"), 3);
        QVERIFY(first > 0);
        QVERIFY(second > first);

        m_dm->adotUser.open();
        QVERIFY(m_dm->locateUser(QStringLiteral("bo")));
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_ID")).toInt(), second);
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_Security_Level")).toInt(), 3);
        QCOMPARE(m_dm->adotUser.text(QStringLiteral("User_Password")), QStringLiteral("pw"));
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("Timestamp")).toByteArray().size(), 8);
        QVERIFY(!m_dm->locateUser(QStringLiteral("nobody")));
        QCOMPARE(m_dm->adotUser.value(QStringLiteral("User_ID")).toInt(), second);
    }

    void typedTextIsConvertedForNumberParameters()
    {
        QCOMPARE(failureOf([&] { addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("two")); }),
                 QStringLiteral("Conversion failed when converting the value 'two' to data type smallint."));
        QCOMPARE(failureOf([&] { addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("40000")); }),
                 QStringLiteral("Conversion failed when converting the value '40000' to data type smallint."));
        QCOMPARE(addUser(*m_dm, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral(" 2 ")) > 0, true);
    }

    void categoriesAreFilteredOrderedAndLookedUp()
    {
        const QString longName = QStringLiteral("Maximilian Bartholomew Fitzgerald-Smythe"); // 40 characters
        const int user = addUser(*m_dm, longName, QStringLiteral("max"), 1);
        for (const auto& [description, level] : QList<std::pair<QString, int>>{{QStringLiteral("Zeta"), 1},
                                                                                 {QStringLiteral("beta"), 2},
                                                                                 {QStringLiteral("Gamma"), 3},
                                                                                 {QStringLiteral("alpha"), 5}})
            addCategory(*m_dm, description, level, user);

        m_dm->adotUser.open();
        m_dm->adotCategory.open();
        m_dm->applyCategoryFilter(3);
        QCOMPARE(m_dm->adotCategory.filterText(), QStringLiteral("Category_Security_Level >= 3"));
        QStringList shown;
        for (int row = 0; row < m_dm->datCategory.rowCount(); ++row)
            shown << m_dm->datCategory.index(row, 1).data().toString();
        QCOMPARE(shown, QStringList({QStringLiteral("alpha"), QStringLiteral("Gamma")}));
        QCOMPARE(m_dm->adotCategory.text(QStringLiteral("UserName")), longName.left(25));
    }

    void closingTheConnectionDiscardsResults()
    {
        const int user = addUser(*m_dm, QStringLiteral("Ada"), QStringLiteral("ada"), 1);
        m_dm->usp_q_ImportDocList.setParam(1, user);
        m_dm->usp_q_ImportDocList.open();
        m_dm->adotUser.open();
        QVERIFY(m_dm->usp_q_ImportDocList.isActive());
        m_dm->adoConKorrimad.close();
        QVERIFY(!m_dm->usp_q_ImportDocList.isActive());
        QVERIFY(!m_dm->adotUser.isActive());
        QCOMPARE(failureOf([&] { m_dm->usp_q_ImportDocList.open(); }), QStringLiteral("Not connected to a vault."));
    }

    void transactionScopeRollsBackUnlessCommitted()
    {
        {
            Transaction transaction(m_dm->adoConKorrimad);
            addUser(*m_dm, QStringLiteral("Gone"), QStringLiteral("gone"), 2);
        }
        {
            Transaction transaction(m_dm->adoConKorrimad);
            addUser(*m_dm, QStringLiteral("Kept"), QStringLiteral("kept"), 2);
            transaction.commit();
        }
        m_dm->adotUser.open();
        QVERIFY(!m_dm->locateUser(QStringLiteral("gone")));
        QVERIFY(m_dm->locateUser(QStringLiteral("kept")));
        QVERIFY(!m_dm->adoConKorrimad.inTransaction());
    }
};

// Connecting: what a user sees for strings that lead nowhere.
class ConnectingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingSqliteFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("typo.db"));
        Connection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        QCOMPARE(failureOf([&] { connection.open(); }), QStringLiteral("The vault file %1 does not exist.").arg(file));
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
        QVERIFY(failureOf([&] { connection.open(); }).startsWith(QStringLiteral("Cannot open the vault file")));
    }

    void unreachableServerFailsWithTheDriversMessage()
    {
        Connection connection;
        connection.setConnectionString(
            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=vault;User ID=x"));
        const QString message = failureOf([&] { connection.open(); });
        QVERIFY2(message.contains(QLatin1String("127.0.0.1")) || message.contains(QLatin1String("refused")),
                 qPrintable(message));
        QVERIFY(!connection.isConnected());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DataModuleTest module;
    ConnectingTest connecting;
    return QTest::qExec(&module, argc, argv) | QTest::qExec(&connecting, argc, argv);
}

#include "DataModuleTest.moc"
