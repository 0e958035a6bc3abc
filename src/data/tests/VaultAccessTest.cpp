// How the program reaches a vault besides using it: trying a connection only
// looks, and a new SQLite vault is for its owner's eyes only.

#include "data/Vault.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using data::ConnectionTest;
using data::OpenMode;
using data::Provider;
using data::testing::TestVault;

namespace {

using Outcome = ConnectionTest::Outcome;

// Records `version` as the vault's only schema version, behind the backend's
// back (a schema step would refuse to go back to an older version).
void recordVersion(const TestVault& vault, int version)
{
    // All rows are deleted first, so exactly one version remains; %1 becomes the given number,
    // e.g. version 4 inserts a single row holding 4.
    const QString sql =
        QStringLiteral("DELETE FROM vault_info; INSERT INTO vault_info (schema_version) VALUES (%1);").arg(version);
    // For PostgreSQL the statements run on a direct server connection rather than through a
    // backend.
    if (vault.provider() == Provider::PostgreSQL) {
        const data::testing::PgConnection server = data::testing::connectToServer(vault.settings());
        QCOMPARE(data::testing::runOnServer(server.get(), sql), QString());
        return;
    }
    sqlite3* db = nullptr;
    const QByteArray file = QFileInfo(vault.settings().dataSource).absoluteFilePath().toUtf8();
    // Without SQLITE_OPEN_CREATE the open fails on a missing file instead of creating an empty
    // one.
    const int opened = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The owner closes the handle on every exit, including the early return a failing QCOMPARE
    // makes.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
    QCOMPARE(opened, SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
}

int recordedVersion(const TestVault& vault)
{
    // Reading through a read-only session keeps the check itself from upgrading or changing the
    // vault.
    return data::connectBackend(vault.settings(), OpenMode::ReadOnly)->schemaVersion();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file reads as an empty array rather than failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The vault as an older program may have left it: in SQLite's rollback
// journal mode rather than WAL.
void useRollbackJournal(const QString& path)
{
    sqlite3* db = nullptr;
    // The handle is closed before the result is compared, so a failing comparison leaves nothing
    // open.
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int result = sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(result, SQLITE_OK);
}

// Everything on disk of an SQLite vault: its folder's files and their bytes.
QMap<QString, QByteArray> filesOf(const QString& folder)
{
    // Only regular files are listed; because QMap keeps keys sorted, two snapshots compare equal
    // exactly when the same names hold the same bytes, so a -wal or -shm file that appears or
    // vanishes also counts as a change.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files.insert(name, readAll(QDir(folder).filePath(name)));
    return files;
}

constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
// Masking with everyBit drops the extra user flags QFile::permissions reports, so only the owner,
// group and other bits are compared.
constexpr auto everyBit = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

} // namespace

class VaultAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Adds the global provider rows, so every test below runs once per backend.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        // Backends that are not available in this run are skipped before any vault is made.
        SKIP_UNLESS_BACKEND(provider);
    }

    // Test says which vault it found and leaves the recorded version alone,
    // whatever it is.
    void testSaysWhatItFinds_data()
    {
        QTest::addColumn<bool>("emptyDatabase");
        QTest::addColumn<int>("version"); // recorded in the vault
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // The rows sit around the program's version: with a current version of 3, the older row
        // records 2 and expects an upgrade message naming 2 and 3, and the newer row records 4.
        const int current = data::currentSchemaVersion;
        QTest::newRow("a vault of this version")
            << false << current << int(Outcome::Ready)
            << QStringLiteral("The connection succeeded. The vault is at version %1.").arg(current);
        QTest::newRow("an older vault")
            << false << current - 1 << int(Outcome::NeedsUpgrade)
            << QStringLiteral("The connection succeeded. The vault is at version %1 and needs an upgrade to "
                              "version %2, which Tessivar makes when it connects.")
                   .arg(current - 1)
                   .arg(current);
        QTest::newRow("a vault of a newer program")
            << false << current + 1 << int(Outcome::Unusable)
            << QStringLiteral("The connection succeeded, but the vault is at version %1, written by a newer "
                              "Tessivar; this program knows up to version %2.")
                   .arg(current + 1)
                   .arg(current);
        // An empty database has no recorded version, and the final check expects recordedVersion
        // to return 0 for it.
        QTest::newRow("an empty database") << true << 0 << int(Outcome::Unusable)
                                           << QStringLiteral("The connection succeeded, but the database holds no "
                                                             "Tessivar vault; create one with tessivar-admin init.");
    }

    void testSaysWhatItFinds()
    {
        QFETCH_GLOBAL(int, provider);
        QFETCH(bool, emptyDatabase);
        QFETCH(int, version);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // With a current version of 1 the older row would record 0, which is no real vault
        // version, so that row is skipped.
        if (!emptyDatabase && version < 1)
            QSKIP("this program knows no older vault version yet");
        TestVault vault(Provider(provider),
                        emptyDatabase ? TestVault::Contents::EmptyDatabase : TestVault::Contents::Vault);
        // For SQLite an empty file is created at the data source path; PostgreSQL gets its empty
        // database from TestVault.
        if (emptyDatabase && provider == int(Provider::SQLite)) {
            QFile file(vault.settings().dataSource);
            QVERIFY(file.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
        }
        // A vault already sits at the current version, so only the other rows rewrite it.
        if (!emptyDatabase && version != data::currentSchemaVersion)
            recordVersion(vault, version);

        // testConnection takes the string a user would type, not parsed settings.
        const ConnectionTest test = data::testConnection(vault.connectionString());

        QCOMPARE(test.message, message);
        // The version check that follows proves that trying the connection neither upgraded the
        // vault nor laid down a new one.
        QCOMPARE(int(test.outcome), outcome);
        // Nothing was upgraded or laid down.
        QCOMPARE(recordedVersion(vault), version);
    }

    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("reason");
        // Only this row has an exact reason to compare; the others check the prefix and that some
        // text follows it.
        QTest::newRow("missing vault file") << QStringLiteral("Provider=SQLite;Data Source=/nonexistent/vault.db")
                                            << QStringLiteral("The vault file /nonexistent/vault.db does not exist.");
        // Port 1 is expected to have no server behind it.
        QTest::newRow("unreachable server")
            << QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x") << QString();
        QTest::newRow("not a connection string") << QStringLiteral("nothing here") << QString();
    }

    void failuresSayWhy()
    {
        QFETCH_GLOBAL(int, provider);
        // The rows depend only on the connection string, so running them for one provider
        // suffices.
        if (provider != int(Provider::SQLite))
            QSKIP("the failures do not depend on the backend");
        QFETCH(QString, connectionString);
        QFETCH(QString, reason);
        const ConnectionTest test = data::testConnection(connectionString);
        QCOMPARE(int(test.outcome), int(Outcome::Failed));
        const QString prefix = QStringLiteral("The connection failed.\n\n");
        // The message must start with the prefix and carry a reason after it.
        QVERIFY2(test.message.startsWith(prefix) && test.message.size() > prefix.size(), qPrintable(test.message));
        if (!reason.isEmpty())
            QCOMPARE(test.message, prefix + reason);
    }

    // Trying a connection must never change the database it tries.
    void testLeavesTheVaultUnchanged()
    {
        QFETCH_GLOBAL(int, provider);
        TestVault vault{Provider(provider)};
        if (provider == int(Provider::SQLite)) {
            // The vault is switched to rollback-journal mode first, so the snapshot below also
            // catches a connection that would switch it back to WAL, which rewrites the file's
            // header and adds -wal and -shm files.
            useRollbackJournal(vault.settings().dataSource);
            const QString folder = QFileInfo(vault.settings().dataSource).path();
            // The snapshot holds every file's name and bytes before the connection is tried.
            const QMap<QString, QByteArray> before = filesOf(folder);
            QCOMPARE(int(data::testConnection(vault.connectionString()).outcome), int(Outcome::Ready));
            QCOMPARE(filesOf(folder), before);
        } else {
            // Each look opens its own read-only session and reads the version and two tables,
            // giving a value that compares with ==.
            auto look = [&] {
                auto backend = data::connectBackend(vault.settings(), OpenMode::ReadOnly);
                return std::make_tuple(backend->schemaVersion(), backend->readTable(data::VaultTable::UserTable),
                                       backend->readTable(data::VaultTable::Category));
            };
            const auto before = look();
            QCOMPARE(int(data::testConnection(vault.connectionString()).outcome), int(Outcome::Ready));
            QVERIFY(look() == before);
        }
    }

    // The session Test uses cannot write, even where an upgrade would try.
    void readOnlySessionRefusesChanges()
    {
        QFETCH_GLOBAL(int, provider);
        TestVault vault{Provider(provider)};
        // The session is the read-only kind whose refusals are checked here.
        auto look = data::connectBackend(vault.settings(), OpenMode::ReadOnly);
        // An insert procedure must fail in a read-only session.
        QVERIFY_THROWS_EXCEPTION(
            platform::Failure,
            look->callProcedure(QStringLiteral("usp_i_Category"), {{data::FieldKind::Text, QStringLiteral("Letters")},
                                                                   {data::FieldKind::SmallInt, 1},
                                                                   {data::FieldKind::Integer, QVariant()}}));
        // A schema step beyond the current version must also fail.
        QVERIFY_THROWS_EXCEPTION(
            platform::Failure,
            look->applySchemaStep(data::currentSchemaVersion + 1, QStringLiteral("CREATE TABLE extra (x int);")));
        // The read-only session is closed before a writing connection opens.
        look.reset();
        auto backend = vault.connect();
        // An empty Category table shows the insert did not land, and the unchanged version shows
        // the schema step did not either.
        QCOMPARE(backend->readTable(data::VaultTable::Category).size(), 0);
        QCOMPARE(backend->schemaVersion(), data::currentSchemaVersion);
    }

    // A vault holds every login's password: a new SQLite vault file, and the
    // files SQLite keeps beside it while it is open, are its owner's only.
    void newSqliteVaultIsOwnerOnly()
    {
        QFETCH_GLOBAL(int, provider);
        if (provider != int(Provider::SQLite))
            QSKIP("a PostgreSQL server keeps its own files");
        // Nothing is written at the path beforehand, so the NewVault connection creates the file
        // itself.
        TestVault vault(Provider::SQLite, TestVault::Contents::EmptyDatabase);
        const QString path = vault.settings().dataSource;
        auto backend = data::connectBackend(vault.settings(), OpenMode::NewVault);
        data::createVault(*backend, Provider::SQLite);
        // The backend stays open until the test ends, which is when the -wal and -shm files exist
        // to be checked.
        const QStringList files{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
        for (const QString& file : files) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QCOMPARE(QFile::permissions(file) & everyBit, ownerOnly);
        }
    }

    // A file the user made for the vault keeps the permissions the user gave it.
    void existingEmptyFileKeepsItsPermissions()
    {
        QFETCH_GLOBAL(int, provider);
        if (provider != int(Provider::SQLite))
            QSKIP("a PostgreSQL server keeps its own files");
        TestVault vault(Provider::SQLite, TestVault::Contents::EmptyDatabase);
        const QString path = vault.settings().dataSource;
        // Owner read and write plus group read, a setting the vault creation must not narrow.
        const auto groupReadable = ownerOnly | QFile::ReadGroup;
        {
            // The file is created and given its permissions inside this scope, so it is closed
            // before the vault is created in it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(groupReadable));
        }
        // The backend is a temporary destroyed at the end of this statement, so the permissions
        // are read after it has closed.
        data::createVault(*data::connectBackend(vault.settings(), OpenMode::NewVault), Provider::SQLite);
        QCOMPARE(QFile::permissions(path) & everyBit, groupReadable);
    }
};

QTEST_GUILESS_MAIN(VaultAccessTest)
#include "VaultAccessTest.moc"
