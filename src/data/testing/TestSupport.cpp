/*
 * Helpers for data-layer tests. They capture a platform::Failure's message, write fixture files,
 * add users and categories through the module's stored-procedure objects, and talk to a PostgreSQL
 * server directly through libpq. addUser and addCategory reuse the module's shared procedure
 * objects, closing each one first, and read the new key from its output parameter. connectToServer
 * and runOnServer report trouble through libpq status and error text rather than exceptions.
 */
#include "data/testing/TestSupport.h"

#include "data/DataModule.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libpq-fe.h>

namespace data::testing {

QString failureOf(const std::function<void()>& action)
{
    // Only platform::Failure is caught; any other exception reaches the test.
    try {
        action();
    } catch (const platform::Failure& failure) {
        // An empty message is replaced by a placeholder, so a failure without a message still
        // differs from success.
        return failure.message().isEmpty() ? QStringLiteral("(failure without a message)") : failure.message();
    }
    return {};
}

QString writeTestFile(const QString& path, const QByteArray& bytes)
{
    // mkpath creates every missing parent folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate replaces an existing file. A short write counts as a failure, just as a failed open
    // does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw platform::Failure(QStringLiteral("test fixture cannot write %1").arg(path));
    return path;
}

int addUser(TDataModule1& dm, const QString& callName, const QString& login, const QVariant& level,
            const QString& password)
{
    using P = params::usp_i_UserTable;
    StoredProcedure& proc = dm.usp_i_UserTable;
    // The procedure object belongs to the module and is shared, so it is closed before its
    // parameters are set again.
    proc.close();
    proc.setParam(P::ivc_User_Call_Name, callName);
    proc.setParam(P::ivc_User_Name, login);
    proc.setParam(P::ivc_User_Password, password);
    proc.setParam(P::ii_User_Security_Level, level);
    proc.setParam(P::ivc_User_Department, QStringLiteral("Office"));
    proc.setParam(P::ii_User_ID2, 0);
    proc.execProc();
    // The new user's key comes back in the output parameter once execProc has run.
    return proc.param(P::oi_User_ID).toInt();
}

int addCategory(TDataModule1& dm, const QString& description, const QVariant& level, const QVariant& userId)
{
    using P = params::usp_i_Category;
    StoredProcedure& proc = dm.usp_i_Category;
    proc.close();
    proc.setParam(P::ivc_Category_Description, description);
    proc.setParam(P::isi_Category_Security_Level, level);
    proc.setParam(P::ii_User_ID, userId);
    proc.execProc();
    return proc.param(P::oi_Category_No).toInt();
}

void PgConnectionDeleter::operator()(pg_conn* connection) const noexcept
{
    PQfinish(connection);
}

PgConnection connectToServer(const ConnectionSettings& settings)
{
    const QByteArray host = settings.dataSource.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    // An empty sslMode falls back to "prefer".
    const QByteArray sslMode = settings.sslMode.isEmpty() ? QByteArrayLiteral("prefer") : settings.sslMode.toUtf8();
    // The keyword and value arrays are parallel and end with nullptr. The values point into the
    // local QByteArrays, which outlive the call. "10" is the connect_timeout in seconds.
    const char* const keywords[] = {"host",    "port", "dbname", "user", "password", "connect_timeout",
                                    "sslmode", nullptr};
    const char* const values[] = {
        host.constData(),    port.constData(), database.constData(), user.constData(), password.constData(), "10",
        sslMode.constData(), nullptr};
    // The final 0 stops libpq from reading dbname as a full connection string.
    return PgConnection(PQconnectdbParams(keywords, values, 0));
}

QString runOnServer(pg_conn* connection, const QString& sql, QString* firstValue)
{
    // The unique_ptr with PQclear frees the result on every return path.
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql.toUtf8().constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // Both a command result and a query result count as success.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    // firstValue is left untouched when the statement returns no rows.
    if (firstValue && PQntuples(result.get()) > 0)
        *firstValue = QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
    return {};
}

} // namespace data::testing
