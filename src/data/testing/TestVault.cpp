/*
 * Creates and removes throwaway vaults for tests. On SQLite the vault is a file inside the
 * object's QTemporaryDir. On PostgreSQL it is a database with a random name, created on the server
 * that TESSIVAR_TEST_PG names and dropped with force in the destructor. Unless an empty database
 * is asked for, the constructor connects in new-vault mode and lays the vault with createVault.
 * layVaultAtVersion replays the bundled schema scripts in name order to rebuild an older vault.
 */
#include "data/testing/TestVault.h"

#include "data/Vault.h"
#include "data/testing/TestSupport.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <libpq-fe.h>

namespace data::testing {

using platform::Failure;

namespace {

// Runs one statement on the server's maintenance database.
void runOnMaintenanceDatabase(const ConnectionSettings& server, const QString& sql)
{
    // PgConnection closes the session on every exit, including the throws below.
    const PgConnection connection = connectToServer(server);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw Failure(QStringLiteral("The PostgreSQL test server cannot be reached: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(connection.get())).trimmed()));
    const QString error = runOnServer(connection.get(), sql);
    if (!error.isEmpty())
        throw Failure(error);
}

} // namespace

bool TestVault::postgresConfigured()
{
    // A variable that is set but empty counts as unconfigured.
    return !qEnvironmentVariableIsEmpty("TESSIVAR_TEST_PG");
}

TestVault::TestVault(Provider provider, Contents contents)
{
    if (provider == Provider::SQLite) {
        m_settings.provider = Provider::SQLite;
        m_settings.dataSource = m_folder.filePath(QStringLiteral("vault.db"));
    } else {
        m_serverString = qEnvironmentVariable("TESSIVAR_TEST_PG");
        if (m_serverString.isEmpty())
            throw Failure(QStringLiteral("TESSIVAR_TEST_PG names no PostgreSQL test server."));
        m_settings = ConnectionSettings::parse(m_serverString);
        // The name is the prefix plus a random 64-bit number in lowercase hex; 255, for example,
        // gives tessivar_test_ff. It contains only letters, digits and underscores, so it needs no
        // quoting in CREATE or DROP.
        const QString name = QStringLiteral("tessivar_test_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        // The database is created while the settings still name the server's maintenance database;
        // only then do they switch to the new one.
        runOnMaintenanceDatabase(m_settings, QStringLiteral("CREATE DATABASE %1").arg(name));
        m_settings.database = name;
    }
    if (contents == Contents::Vault) {
        auto backend = connectBackend(m_settings, OpenMode::NewVault);
        createVault(*backend, provider);
    }
}

TestVault::~TestVault()
{
    if (m_settings.provider != Provider::PostgreSQL)
        return;
    try {
        // The server string is parsed again because m_settings.database now names the test
        // database, and the drop has to run from the maintenance database. WITH (FORCE) also ends
        // sessions a test left open.
        ConnectionSettings server = ConnectionSettings::parse(m_serverString);
        runOnMaintenanceDatabase(server,
                                 QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
    } catch (const Failure& failure) {
        // A destructor must not throw, so a failed drop only logs a warning.
        qWarning("Could not drop test database: %s", failure.what());
    }
}

void addBackendRows()
{
    // The column holds an int, which is what the SKIP macros compare against int(Provider).
    QTest::addColumn<int>("provider");
    QTest::newRow("sqlite") << int(Provider::SQLite);
    QTest::newRow("postgresql") << int(Provider::PostgreSQL);
}

std::unique_ptr<Backend> TestVault::connect() const
{
    return connectBackend(m_settings, OpenMode::ExistingVault);
}

void layVaultAtVersion(Backend& backend, Provider provider, int version)
{
    const QString folder = provider == Provider::SQLite ? QStringLiteral(":/tessivar/schema/sqlite")
                                                        : QStringLiteral(":/tessivar/schema/postgresql");
    // Scripts are sorted by name, so the nth file is taken as step n; file names must sort in step
    // order.
    const QStringList scripts = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (int step = 1; step <= version; ++step) {
        QFile script(folder + QLatin1Char('/') + scripts.at(step - 1));
        if (!script.open(QIODevice::ReadOnly))
            throw platform::Failure(QStringLiteral("cannot read ") + script.fileName());
        backend.applySchemaStep(step, QString::fromUtf8(script.readAll()));
    }
}

} // namespace data::testing
