/*
 * Runs the admin tool as a separate process against each backend row and checks its exit codes,
 * its merged output and the vault it leaves behind. The happy-path test creates a vault in an
 * empty database and then runs the same init again, expecting it to be refused. It then reads the
 * tables back through a backend connection and, on PostgreSQL, calls a procedure through psql. A
 * data-driven test feeds argument lists the tool must refuse: it expects exit 1 for refusals met
 * while working and 2 for command-line mistakes, and runs them only on the SQLite row.
 */
#include "data/ConnectionString.h"
#include "data/testing/TestVault.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using data::Provider;
using data::testing::TestVault;

namespace {

// Result of one tool run; the defaults, -1 and empty output, are what a run that did not finish in
// time reports, and -1 fails any comparison with 0, 1 or 2.
struct Outcome {
    int exitCode = -1;
    QString output;
};

// Starts the program named by TESSIVAR_ADMIN and returns its exit code and its output decoded as
// UTF-8 and trimmed, so a trailing newline never matters to a comparison.
Outcome runTool(const QStringList& arguments)
{
    QProcess tool;
    // Merging stderr into stdout lets error messages and normal output be compared as one string.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(TESSIVAR_ADMIN), arguments);
    // Waits up to 60 seconds.
    if (!tool.waitForFinished(60000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAll()).trimmed()};
}

} // namespace

class VaultToolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One global row per backend; each test reads its provider with QFETCH_GLOBAL.
    void initTestCase_data() { data::testing::addBackendRows(); }

    // Runs before every test function for each backend row, letting SKIP_UNLESS_BACKEND decide for
    // that row before any test body runs.
    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
    }

    void createsAVaultOnceAndItsProceduresAnswer()
    {
        QFETCH_GLOBAL(int, provider);
        // Starts from an empty database, so the first init has nothing to collide with.
        TestVault database(Provider(provider), TestVault::Contents::EmptyDatabase);
        // Kept in one list so the very same init can run a second time below; the two --category
        // options make two categories, and level 9 is checked on the second one.
        const QStringList init = {
            QStringLiteral("init"),       database.connectionString(),        QStringLiteral("--admin"),
            QStringLiteral("ada"),        QStringLiteral("--password"),       QStringLiteral("pw"),
            QStringLiteral("--category"), QStringLiteral("General"),          QStringLiteral("--category"),
            QStringLiteral("Letters"),    QStringLiteral("--category-level"), QStringLiteral("9")};
        const Outcome created = runTool(init);
        QCOMPARE(created.exitCode, 0);
        QCOMPARE(created.output, QStringLiteral("Created a Tessivar vault with administrator \"ada\"."));
        // On SQLite the data source is the database file itself.
        if (provider == int(Provider::SQLite)) {
            // It holds every login's password.
            const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                           QFile::ExeOther;
            // Masking with all nine permission bits and comparing with owner read and write means
            // group and other get nothing and no execute bit is set.
            QCOMPARE(QFile::permissions(database.settings().dataSource) & all, QFile::ReadOwner | QFile::WriteOwner);
        }

        // The second init must fail with exit 1; the single user row read below shows it added
        // nothing.
        const Outcome again = runTool(init);
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.output, QStringLiteral("tessivar-admin: The database already holds a Tessivar vault."));

        // The vault answers its procedures, and its first user is of level 1.
        auto backend = database.connect();
        // Columns are read by position: 2 is the login, 3 the password as bytes, 4 the level.
        const QList<data::Row> users = backend->readTable(data::VaultTable::UserTable);
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][2].toString(), QStringLiteral("ada"));
        QCOMPARE(users[0][3].toByteArray(), QByteArray("pw"));
        QCOMPARE(users[0][4].toInt(), 1);
        // The first categories, seen by every level up to 9, saved by the administrator.
        const QList<data::Row> categories = backend->readTable(data::VaultTable::Category);
        QCOMPARE(categories.size(), 2);
        QCOMPARE(categories[0][1].toString(), QStringLiteral("General"));
        QCOMPARE(categories[1][1].toString(), QStringLiteral("Letters"));
        QCOMPARE(categories[1][2].toInt(), 9);
        // Column 3 of a category holds the key of the user who saved it, compared with column 0 of
        // the administrator's row.
        QCOMPARE(categories[1][3], users[0][0]);

        if (provider == int(Provider::PostgreSQL)) {
            // Any client can call the procedures, psql included.
            const data::ConnectionSettings settings = database.settings();
            QProcess psql;
            // -At makes psql print bare values with no header or alignment, so the output is only
            // the returned key.
            psql.start(QStringLiteral("psql"),
                       {QStringLiteral("-At"), QStringLiteral("-h"), settings.dataSource, QStringLiteral("-p"),
                        QString::number(settings.port), QStringLiteral("-U"), settings.user, QStringLiteral("-d"),
                        settings.database, QStringLiteral("-c"),
                        QStringLiteral("SELECT * FROM usp_i_category('Letters', 2::smallint, 1)")});
            QVERIFY(psql.waitForFinished(30000));
            QCOMPARE(psql.exitCode(), 0);
            // The new key follows the two first categories.
            QCOMPARE(QString::fromUtf8(psql.readAllStandardOutput()).trimmed(), QStringLiteral("3"));
        }
    }

    // Each row gives the arguments, the expected exit code and the expected merged output; an
    // empty expected output only requires that something be printed.
    void refusesWhatCannotWork_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");

        // None of the rows using this string expects a database error, although its folder does
        // not exist.
        const QString sqlite = QStringLiteral("Provider=SQLite;Data Source=/nonexistent-folder/vault.db");
        QTest::newRow("capital login") << QStringList{QStringLiteral("init"),       sqlite,
                                                      QStringLiteral("--admin"),    QStringLiteral("Ada"),
                                                      QStringLiteral("--password"), QStringLiteral("pw")}
                                       << 1
                                       << "tessivar-admin: The login name must be given in lower case: the login "
                                          "window types only lower-case letters.";
        QTest::newRow("capital password") << QStringList{QStringLiteral("init"),       sqlite,
                                                         QStringLiteral("--admin"),    QStringLiteral("ada"),
                                                         QStringLiteral("--password"), QStringLiteral("Secret")}
                                          << 1
                                          << "tessivar-admin: The password must be given in lower case: the login "
                                             "window types only lower-case letters.";
        QTest::newRow("original provider")
            << QStringList{QStringLiteral("init"),       QStringLiteral("Provider=SQLOLEDB.1;Data Source=OFFICE"),
                           QStringLiteral("--admin"),    QStringLiteral("ada"),
                           QStringLiteral("--password"), QStringLiteral("pw")}
            << 1
            << "tessivar-admin: The provider \"SQLOLEDB.1\" is not supported; supported providers are SQLite and "
               "PostgreSQL.";
        // The expected output is empty, so only the exit code is compared and any non-empty
        // message passes.
        QTest::newRow("unreachable server")
            << QStringList{QStringLiteral("init"),
                           QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=v"),
                           QStringLiteral("--admin"),
                           QStringLiteral("ada"),
                           QStringLiteral("--password"),
                           QStringLiteral("pw")}
            << 1 << QString();
        // Every exit-2 row ends with this usage text, after one message line per problem.
        const QString usage =
            QStringLiteral("usage: tessivar-admin init \"<connection string>\" --admin <login> --password <password> "
                           "[--call-name <name>] [--category <description>]... [--category-level <level>]");
        QTest::newRow("no password")
            << QStringList{QStringLiteral("init"), sqlite, QStringLiteral("--admin"), QStringLiteral("ada")} << 2
            << QStringLiteral("tessivar-admin: the option --password <password> is missing\n") + usage;
        QTest::newRow("no admin") << QStringList{QStringLiteral("init"), sqlite, QStringLiteral("--password"),
                                                 QStringLiteral("pw")}
                                  << 2
                                  << QStringLiteral("tessivar-admin: the option --admin <login> is missing\n") + usage;
        QTest::newRow("no connection string")
            << QStringList{QStringLiteral("init"), QStringLiteral("--admin"), QStringLiteral("ada"),
                           QStringLiteral("--password"), QStringLiteral("pw")}
            << 2 << QStringLiteral("tessivar-admin: the connection string is missing\n") + usage;
        // With only the command, all three missing pieces are reported, each on its own line and
        // in this order, before the usage text.
        QTest::newRow("init alone") << QStringList{QStringLiteral("init")} << 2
                                    << QStringLiteral("tessivar-admin: the connection string is missing\n"
                                                      "tessivar-admin: the option --admin <login> is missing\n"
                                                      "tessivar-admin: the option --password <password> is missing\n") +
                                           usage;
        // Only the start of this row's output is compared; see the check in refusesWhatCannotWork.
        QTest::newRow("unknown command") << QStringList{QStringLiteral("create"),     sqlite,
                                                        QStringLiteral("--admin"),    QStringLiteral("ada"),
                                                        QStringLiteral("--password"), QStringLiteral("pw")}
                                         << 2 << QStringLiteral("tessivar-admin: unknown command \"create\"");
        // The string split at its space arrives as two arguments, giving the tool one positional
        // argument too many.
        QTest::newRow("unquoted connection string")
            << QStringList{QStringLiteral("init"),        QStringLiteral("Provider=SQLite;Data"),
                           QStringLiteral("Source=v.db"), QStringLiteral("--admin"),
                           QStringLiteral("ada"),         QStringLiteral("--password"),
                           QStringLiteral("pw")}
            << 2
            << QStringLiteral("tessivar-admin: too many arguments (put a connection string with spaces in double "
                              "quotes)\n") +
                   usage;
    }

    void refusesWhatCannotWork()
    {
        QFETCH_GLOBAL(int, provider);
        // The rows carry their own connection strings, so only the SQLite global row runs them and
        // the others are skipped rather than repeated.
        if (provider != int(Provider::SQLite))
            QSKIP("the refusals do not depend on the backend");
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Outcome outcome = runTool(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        // An unknown command is followed by the overview of every command.
        if (!output.isEmpty() && arguments.value(0) == QLatin1String("create"))
            QVERIFY2(outcome.output.startsWith(output + QLatin1Char('\n')), qPrintable(outcome.output));
        else if (!output.isEmpty())
            QCOMPARE(outcome.output, output);
        else
            QVERIFY(!outcome.output.isEmpty());
    }
};

QTEST_GUILESS_MAIN(VaultToolTest)
#include "VaultToolTest.moc"
