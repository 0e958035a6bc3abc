#include "data/testing/TestVault.h"

#include "data/Vault.h"
#include "platform/Failure.h"

#include <QRandomGenerator>
#include <QTest>

#include <libpq-fe.h>

namespace data::testing {

using platform::Failure;

namespace {

// Runs one statement on the server's maintenance database.
void runOnServer(const ConnectionSettings& server, const QString& sql)
{
    const QByteArray host = server.dataSource.toUtf8(), port = QByteArray::number(server.port),
                     dbname = server.database.toUtf8(), user = server.user.toUtf8(),
                     password = server.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(),
                            password.constData(), "10", nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keys, values, 0), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw Failure(QStringLiteral("The PostgreSQL test server cannot be reached: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(connection.get())).trimmed()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.toUtf8().constData()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw Failure(QString::fromUtf8(PQerrorMessage(connection.get())).trimmed());
}

} // namespace

bool TestVault::postgresConfigured()
{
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
        const QString name = QStringLiteral("tessivar_test_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        runOnServer(m_settings, QStringLiteral("CREATE DATABASE %1").arg(name));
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
        ConnectionSettings server = ConnectionSettings::parse(m_serverString);
        runOnServer(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
    } catch (const Failure& failure) {
        qWarning("Could not drop test database: %s", failure.what());
    }
}

void addBackendRows()
{
    QTest::addColumn<int>("provider");
    QTest::newRow("sqlite") << int(Provider::SQLite);
    QTest::newRow("postgresql") << int(Provider::PostgreSQL);
}

std::unique_ptr<Backend> TestVault::connect() const
{
    return connectBackend(m_settings, OpenMode::ExistingVault);
}

} // namespace data::testing
