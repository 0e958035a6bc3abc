// The document name search on a vault with its name index: the same
// documents as the plain rule (a case-ignoring "contains", every character
// literal, limited by security level), on both backends. Each case builds a
// vault as the first schema version left it, searches, upgrades it, which
// lays the index over the documents already there, and searches again.

#include "data/Backend.h"
#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <optional>

using data::Argument;
using data::Backend;
using data::FieldKind;
using data::Provider;
using data::Row;
using data::testing::TestVault;

namespace {

// Source literals are UTF-8, so names such as "Ärger.TXT" keep their letters.
QString str(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList strs(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << str(text);
    return list;
}

// Reads the first schema script for the provider from Qt resources, so a vault can be built
// exactly as version 1 left it.
QString firstSchemaScript(Provider provider)
{
    QFile file(provider == Provider::SQLite ? QStringLiteral(":/tessivar/schema/sqlite/001_initial.sql")
                                            : QStringLiteral(":/tessivar/schema/postgresql/001_initial.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(QStringLiteral("The first schema script is missing."));
    return QString::fromUtf8(file.readAll());
}

// "Category/File name" for each row the search returns, in its order.
QStringList search(Backend& backend, const QString& text, int level)
{
    // The search takes the text and the level as typed arguments; column 0 of a result row holds
    // the category and column 4 the file name.
    const QList<Row> rows = backend.callProcedure(
        QStringLiteral("usp_q_Find_Document"), {Argument{FieldKind::Text, text}, Argument{FieldKind::SmallInt, level}});
    QStringList names;
    for (const Row& row : rows)
        names << row.at(0).toString() + QLatin1Char('/') + row.at(4).toString();
    return names;
}

// Whether the vault holds the name index, asked behind the backend's back.
bool hasNameIndex(const TestVault& vault)
{
    // SQLite: the vault file is opened read-only, and the index counts as present only if exactly
    // one sqlite_master entry has its name. If the statement fails to prepare, it stays null and
    // the answer is false.
    const data::ConnectionSettings& settings = vault.settings();
    if (settings.provider == Provider::SQLite) {
        sqlite3* db = nullptr;
        const QByteArray file = settings.dataSource.toUtf8();
        bool found = false;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Document_Name_Index'", -1,
                               &statement, nullptr);
            found = statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
            sqlite3_finalize(statement);
        }
        // Called even when open failed, since sqlite3_open_v2 can hand back a handle that still
        // needs closing.
        sqlite3_close(db);
        return found;
    }
    // PostgreSQL: a separate libpq connection built from the vault's host, port, database and
    // user. The key and value arrays end in nullptr as PQconnectdbParams requires.
    const QByteArray host = settings.dataSource.toUtf8(), port = QByteArray::number(settings.port),
                     dbname = settings.database.toUtf8(), user = settings.user.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keys, values, 0), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), "SELECT count(*) FROM pg_indexes WHERE indexname = 'document_filename_trgm'"),
        &PQclear);
    // A failed connection or query gives a status other than PGRES_TUPLES_OK, so the answer is
    // then false.
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(result.get(), 0, 0)) == "1";
}

// Runs statements on a database of the test server as its superuser.
void runAsSuperuser(const QString& database, const QStringList& statements)
{
    // Host, port and user come from TESSIVAR_TEST_PG, but the database is the one passed in.
    const data::ConnectionSettings server = data::ConnectionSettings::parse(qEnvironmentVariable("TESSIVAR_TEST_PG"));
    const QByteArray host = server.dataSource.toUtf8(), port = QByteArray::number(server.port),
                     dbname = database.toUtf8(), user = server.user.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keys, values, 0), &PQfinish);
    for (const QString& statement : statements) {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), statement.toUtf8().constData()),
                                                             &PQclear);
        // A statement that returns no PGRES_COMMAND_OK stops the run and throws with the trimmed
        // server message; later statements are not sent.
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw platform::Failure(QString::fromUtf8(PQerrorMessage(connection.get())).trimmed());
    }
}

} // namespace

// Runs once per backend row; init skips the rows whose backend is not set up.
class SearchIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
    }

    void findsWhatThePlainRuleFinds_data();
    void findsWhatThePlainRuleFinds();
    void documentsAddedAfterTheUpgradeAreFound();
    void aVaultOwnerWithoutSuperuserRights_data();
    void aVaultOwnerWithoutSuperuserRights();
};

void SearchIndexTest::findsWhatThePlainRuleFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("found");
    // Where PostgreSQL's lower() and the program's folding part ways.
    QTest::addColumn<QStringList>("foundOnPostgres");

    const auto row = [](const char* name, const char* text, int level, const QStringList& found,
                        std::optional<QStringList> foundOnPostgres = std::nullopt) {
        // Without a PostgreSQL list, the row expects the same names on both backends.
        QTest::newRow(name) << str(text) << level << found << foundOnPostgres.value_or(found);
    };
    // A category is searched only when its level is at least the level given: level 1 reaches
    // Open, Staff and Board, level 2 only Open and Staff, and level 3 only Open.
    row("one letter", "Ä", 1, strs({"Open/Ärger.TXT"}));
    row("one ASCII letter", "Q", 1, strs({"Open/quote\"d.txt"}));
    row("two letters", "RE", 1,
        strs({"Board/board report.txt", "Open/100%_sure\\.txt", "Open/Report 100%.txt", "Open/Report_2024.doc",
              "Staff/report staff.pdf"}));
    row("two letters, level limited", "re", 3,
        strs({"Open/100%_sure\\.txt", "Open/Report 100%.txt", "Open/Report_2024.doc"}));
    row("percent sign alone", "%", 1, strs({"Open/100%_sure\\.txt", "Open/Report 100%.txt"}));
    row("underscore alone", "_", 1, strs({"Open/100%_sure\\.txt", "Open/Report_2024.doc"}));
    row("backslash alone", "\\", 1, strs({"Open/100%_sure\\.txt", "Open/back\\slash.txt"}));
    row("percent and underscore in three letters", "0%_", 1, strs({"Open/100%_sure\\.txt"}));
    row("underscore stands for no other letter", "t_2", 1, strs({"Open/Report_2024.doc"}));
    // "Report 100%" contains "rt 100%", not "rt%", so nothing is found.
    row("percent stands for nothing else", "rt%", 1, {});
    row("backslash before a dot", "e\\.", 1, strs({"Open/100%_sure\\.txt"}));
    row("backslash escapes nothing", "k\\s", 1, strs({"Open/back\\slash.txt"}));
    row("three letters in any case", "RePo", 2,
        strs({"Open/Report 100%.txt", "Open/Report_2024.doc", "Staff/report staff.pdf"}));
    row("word at the highest level", "report", 1,
        strs({"Board/board report.txt", "Open/Report 100%.txt", "Open/Report_2024.doc", "Staff/report staff.pdf"}));
    row("level above every category", "report", 4, {});
    row("letter case beyond ASCII", "ärg", 1, strs({"Open/Ärger.TXT"}));
    row("Kelvin sign folds to k", "kelvin", 1, strs({"Open/\u212Aelvin scale.txt"}));
    // The only row where PostgreSQL's answer differs: there "mass" does not find "Maſs.txt".
    row("long s folds to s", "mass", 1, strs({"Staff/Maſs.txt"}), QStringList());
    row("Greek capitals and final sigma", "σοφ", 1, strs({"Open/ΣΟΦΙΑ.txt"}));
    // ß is not expanded to "ss": "asse" finds STRASSE but not Straße, and "aße" finds only Straße.
    row("sharp s stays itself", "asse", 1, strs({"Staff/STRASSE.doc"}));
    row("sharp s found as typed", "aße", 1, strs({"Staff/Straße.doc"}));
    row("double quote taken literally", "e\"d", 1, strs({"Open/quote\"d.txt"}));
    row("blank inside the text", "t 1", 1, strs({"Open/Report 100%.txt"}));
    // A text longer than every file name must find nothing rather than match on a prefix.
    row("longer than every name", "report 100%.txt and more", 1, {});
    row("nothing matches", "zqx", 1, {});
}

void SearchIndexTest::findsWhatThePlainRuleFinds()
{
    QFETCH_GLOBAL(int, provider);
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(QStringList, found);
    QFETCH(QStringList, foundOnPostgres);
    // On PostgreSQL the expected list is replaced by the PostgreSQL one before any comparison.
    if (Provider(provider) == Provider::PostgreSQL)
        found = foundOnPostgres;
    // A Failure thrown anywhere below ends the row through QFAIL, with its message.
    try {
        TestVault vault(Provider(provider), TestVault::Contents::EmptyDatabase);
        std::unique_ptr<Backend> backend = data::connectBackend(vault.settings(), data::OpenMode::NewVault);
        backend->applySchemaStep(1, firstSchemaScript(Provider(provider)));

        // The last argument is a null integer standing in for the output parameter. The new
        // category number comes back in the first column of the first row.
        const auto category = [&](const char* description, int categoryLevel) {
            return backend
                ->callProcedure(QStringLiteral("usp_i_Category"),
                                {Argument{FieldKind::Text, str(description)},
                                 Argument{FieldKind::SmallInt, categoryLevel}, Argument{FieldKind::Integer, {}}})
                .at(0)
                .at(0)
                .toInt();
        };
        // Every document gets the status "NEW", one byte of content and the size text "1 Bytes";
        // only the category and the name vary.
        const auto document = [&](int categoryNo, const char* name) {
            backend->callProcedure(
                QStringLiteral("usp_i_Document"),
                {Argument{FieldKind::Integer, categoryNo}, Argument{FieldKind::Text, str(name)},
                 Argument{FieldKind::Text, QStringLiteral("NEW")}, Argument{FieldKind::Blob, QByteArray("x")},
                 Argument{FieldKind::Text, QStringLiteral("1 Bytes")}, Argument{FieldKind::Integer, {}}});
        };
        // Open at level 3, Staff at 2 and Board at 1 are what the level rows in the data rely on.
        const int open = category("Open", 3);
        const int staff = category("Staff", 2);
        const int board = category("Board", 1);
        for (const char* name : {"Report 100%.txt", "Report_2024.doc", "back\\slash.txt", "100%_sure\\.txt",
                                 "Ärger.TXT", "\u212Aelvin scale.txt", "ΣΟΦΙΑ.txt", "quote\"d.txt", "box.txt"})
            document(open, name);
        for (const char* name : {"report staff.pdf", "Straße.doc", "STRASSE.doc", "Maſs.txt"})
            document(staff, name);
        // "x" is the shortest name, so it is there for the "longer than every name" and "nothing
        // matches" rows.
        for (const char* name : {"board report.txt", "x"})
            document(board, name);

        const QStringList plain = search(*backend, text, level);
        QCOMPARE(plain, found);

        // The upgrade lays the name index over the documents already present.
        data::upgradeVault(*backend, Provider(provider));
        QCOMPARE(backend->schemaVersion(), data::currentSchemaVersion);
        QVERIFY(hasNameIndex(vault));
        // After the upgrade the result must equal the plain search exactly, in the same order.
        QCOMPARE(search(*backend, text, level), plain);
    } catch (const platform::Failure& failure) {
        QFAIL(failure.what());
    }
}

void SearchIndexTest::documentsAddedAfterTheUpgradeAreFound()
{
    QFETCH_GLOBAL(int, provider);
    try {
        // Built without the empty-database option, so the vault is expected to hold the index from
        // the start.
        TestVault vault{Provider(provider)};
        std::unique_ptr<Backend> backend = vault.connect();
        QVERIFY(hasNameIndex(vault));
        const int category = backend
                                 ->callProcedure(QStringLiteral("usp_i_Category"),
                                                 {Argument{FieldKind::Text, QStringLiteral("Open")},
                                                  Argument{FieldKind::SmallInt, 3}, Argument{FieldKind::Integer, {}}})
                                 .at(0)
                                 .at(0)
                                 .toInt();
        // Added inside a transaction that is rolled back: the index forgets it too.
        backend->beginTransaction();
        backend->callProcedure(
            QStringLiteral("usp_i_Document"),
            {Argument{FieldKind::Integer, category}, Argument{FieldKind::Text, QStringLiteral("Gone.txt")},
             Argument{FieldKind::Text, QStringLiteral("NEW")}, Argument{FieldKind::Blob, QByteArray("x")},
             Argument{FieldKind::Text, QStringLiteral("1 Bytes")}, Argument{FieldKind::Integer, {}}});
        // The same backend sees the uncommitted row inside its transaction.
        QCOMPARE(search(*backend, QStringLiteral("gone"), 1), strs({"Open/Gone.txt"}));
        backend->rollback();
        backend->callProcedure(
            QStringLiteral("usp_i_Document"),
            {Argument{FieldKind::Integer, category}, Argument{FieldKind::Text, QStringLiteral("Kept.TXT")},
             Argument{FieldKind::Text, QStringLiteral("NEW")}, Argument{FieldKind::Blob, QByteArray("x")},
             Argument{FieldKind::Text, QStringLiteral("1 Bytes")}, Argument{FieldKind::Integer, {}}});

        // After the rollback the removed row must not be found, and the insert of "Kept.TXT"
        // outside a transaction must be.
        QCOMPARE(search(*backend, QStringLiteral("gone"), 1), QStringList());
        // A lower-case fragment that spans the dot finds "Kept.TXT".
        QCOMPARE(search(*backend, QStringLiteral("ept.t"), 1), strs({"Open/Kept.TXT"}));
        // A second connection sees the same index.
        std::unique_ptr<Backend> other = vault.connect();
        // Level 3 still reaches Open, whose level is 3.
        QCOMPARE(search(*other, QStringLiteral("KEPT"), 3), strs({"Open/Kept.TXT"}));
    } catch (const platform::Failure& failure) {
        QFAIL(failure.what());
    }
}

void SearchIndexTest::aVaultOwnerWithoutSuperuserRights_data()
{
    QTest::addColumn<bool>("ownsTheDatabase");
    QTest::newRow("owner of the database adds the extension") << true;
    QTest::newRow("a role that may not add extensions goes without the index") << false;
}

// pg_trgm is a trusted extension: the owner of the database adds it without
// being a superuser. A role that may create tables but not extensions gets a
// vault without the index, whose search still answers.
void SearchIndexTest::aVaultOwnerWithoutSuperuserRights()
{
    QFETCH_GLOBAL(int, provider);
    QFETCH(bool, ownsTheDatabase);
    if (Provider(provider) != Provider::PostgreSQL)
        QSKIP("PostgreSQL roles only");
    // A random hexadecimal suffix keeps the role name apart from roles left by other runs.
    const QString role = QStringLiteral("tessivar_owner_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    try {
        // The role is created connected to the postgres database, and only with LOGIN, without
        // superuser rights.
        runAsSuperuser(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(role)});
        {
            TestVault vault(Provider::PostgreSQL, TestVault::Contents::EmptyDatabase);
            // Either the role owns the database, or it may only create objects in its public
            // schema. That grant is made while connected to the vault's own database, because
            // schema rights belong to each database.
            if (ownsTheDatabase)
                runAsSuperuser(QStringLiteral("postgres"),
                               {QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(vault.settings().database, role)});
            else
                runAsSuperuser(vault.settings().database,
                               {QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role)});
            // Same server and database as the vault, but connected as the new role.
            data::ConnectionSettings settings = vault.settings();
            settings.user = role;
            std::unique_ptr<Backend> backend = data::connectBackend(settings, data::OpenMode::NewVault);
            data::createVault(*backend, Provider::PostgreSQL);
            // The index must exist exactly when the role owns the database.
            QCOMPARE(hasNameIndex(vault), ownsTheDatabase);

            const int category =
                backend
                    ->callProcedure(QStringLiteral("usp_i_Category"),
                                    {Argument{FieldKind::Text, QStringLiteral("Open")},
                                     Argument{FieldKind::SmallInt, 1}, Argument{FieldKind::Integer, {}}})
                    .at(0)
                    .at(0)
                    .toInt();
            backend->callProcedure(
                QStringLiteral("usp_i_Document"),
                {Argument{FieldKind::Integer, category}, Argument{FieldKind::Text, QStringLiteral("Report_1.TXT")},
                 Argument{FieldKind::Text, QStringLiteral("NEW")}, Argument{FieldKind::Blob, QByteArray("x")},
                 Argument{FieldKind::Text, QStringLiteral("1 Bytes")}, Argument{FieldKind::Integer, {}}});
            // Without the index the search still ignores case and takes _ literally, so "RT_1"
            // finds Report_1.TXT.
            QCOMPARE(search(*backend, QStringLiteral("RT_1"), 1), strs({"Open/Report_1.TXT"}));
            // % is taken literally too: "rt%1" finds nothing.
            QCOMPARE(search(*backend, QStringLiteral("rt%1"), 1), QStringList());
        }
        // The role is dropped only after the inner scope has ended the backend and the vault,
        // because PostgreSQL refuses to drop a role that still owns objects.
        runAsSuperuser(QStringLiteral("postgres"), {QStringLiteral("DROP ROLE %1").arg(role)});
    } catch (const platform::Failure& failure) {
        try {
            // IF EXISTS covers a failure thrown before the role was created.
            runAsSuperuser(QStringLiteral("postgres"), {QStringLiteral("DROP ROLE IF EXISTS %1").arg(role)});
        } catch (const platform::Failure&) {
            // The failure reported below is the one that matters.
        }
        QFAIL(failure.what());
    }
}

// Test data and their output are all textual, so no GUI application object is needed.
QTEST_GUILESS_MAIN(SearchIndexTest)
#include "SearchIndexTest.moc"
