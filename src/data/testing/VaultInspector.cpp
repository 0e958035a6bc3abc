/*
 * Gives a test its own connection to a test vault's database, a SQLite file or a PostgreSQL server
 * chosen by the vault's provider, and runs plain SQL on it. Every value is returned as text. The
 * private Handle owns whichever native connection was opened and closes it when the inspector goes
 * away. rows is the one reading path: scalar, document, log, importList and count each build a
 * query and pass it to rows, while execute runs statements that return no rows. Every error from
 * either engine is thrown as a Failure carrying that engine's message.
 */
#include "data/testing/VaultInspector.h"

#include "data/testing/TestSupport.h"

#include "platform/Failure.h"

#include <libpq-fe.h>
#include <sqlite3.h>

using data::Provider;
using platform::Failure;

// Owns the native connection. The constructor sets only the pointer that matches the provider, and
// the other stays null.
struct VaultInspector::Handle {
    Provider provider;
    sqlite3* sqlite = nullptr;
    PGconn* postgres = nullptr;

    // Runs even when the constructor throws after opening, because m_handle is already a fully
    // built member by then. A handle that sqlite3_open_v2 hands back on a failed open is therefore
    // still closed.
    ~Handle()
    {
        if (sqlite)
            sqlite3_close_v2(sqlite);
        if (postgres)
            PQfinish(postgres);
    }
};

VaultInspector::VaultInspector(const data::testing::TestVault& vault) : m_handle(std::make_unique<Handle>())
{
    const data::ConnectionSettings& settings = vault.settings();
    m_handle->provider = settings.provider;
    if (settings.provider == Provider::SQLite) {
        // Read-write without SQLITE_OPEN_CREATE, so a missing file fails here instead of quietly
        // becoming an empty database.
        if (sqlite3_open_v2(settings.dataSource.toUtf8().constData(), &m_handle->sqlite, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw Failure(QStringLiteral("Cannot open %1 for inspection").arg(settings.dataSource));
        // Waits up to 10 000 ms for a lock held by another connection, such as the program's own,
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(m_handle->sqlite, 10000);
        // Returning here keeps the SQLite path from reaching the server connection below.
        return;
    }
    // Every provider other than SQLite is reached through a server connection built from the same
    // settings.
    m_handle->postgres = data::testing::connectToServer(settings).release();
    if (PQstatus(m_handle->postgres) != CONNECTION_OK)
        throw Failure(QString::fromUtf8(PQerrorMessage(m_handle->postgres)));
}

VaultInspector::~VaultInspector() = default;

QList<QStringList> VaultInspector::rows(const QString& sql)
{
    QList<QStringList> result;
    const QByteArray text = sql.toUtf8();
    // The non-null SQLite pointer, not the stored provider, picks the engine for each call.
    if (m_handle->sqlite) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_handle->sqlite, text.constData(), -1, &statement, nullptr) != SQLITE_OK)
            throw Failure(QString::fromUtf8(sqlite3_errmsg(m_handle->sqlite)));
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            // The column count is read from the statement, so a row's list has as many entries as
            // the query has columns.
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                // An SQL null comes back from sqlite3_column_text as a null pointer and is kept as
                // a null QString, not as an empty one.
                row << (value ? QString::fromUtf8(value) : QString());
            }
            result << row;
        }
        // The statement is finalized before the last step result is checked, so it is freed on the
        // error path too.
        sqlite3_finalize(statement);
        // The loop stops at the first result that is not SQLITE_ROW. Anything other than
        // SQLITE_DONE at that point means the query failed part-way, and the rows already
        // collected are dropped.
        if (step != SQLITE_DONE)
            throw Failure(QString::fromUtf8(sqlite3_errmsg(m_handle->sqlite)));
        return result;
    }
    // The deleter frees the libpq result on every exit, including the throw below.
    std::unique_ptr<PGresult, decltype(&PQclear)> answer(PQexec(m_handle->postgres, text.constData()), &PQclear);
    // Only a statement that yields rows passes here. A command that returns no rows is refused,
    // and such statements belong in execute.
    if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK)
        throw Failure(QString::fromUtf8(PQerrorMessage(m_handle->postgres)));
    for (int r = 0; r < PQntuples(answer.get()); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(answer.get()); ++c)
            row << (PQgetisnull(answer.get(), r, c) ? QString() : QString::fromUtf8(PQgetvalue(answer.get(), r, c)));
        result << row;
    }
    return result;
}

QString VaultInspector::scalar(const QString& sql)
{
    const QList<QStringList> result = rows(sql);
    // Returns a null QString when the query yields no row or a row with no columns, and the first
    // field of the first row otherwise.
    return result.isEmpty() || result.first().isEmpty() ? QString() : result.first().first();
}

void VaultInspector::execute(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    if (m_handle->sqlite) {
        char* error = nullptr;
        // sqlite3_exec runs every semicolon-separated statement in the text in turn and stops at
        // the first error, whose message it allocates for the caller to free.
        if (sqlite3_exec(m_handle->sqlite, text.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            // The message is copied into a QString before sqlite3_free releases it, and only then
            // thrown.
            sqlite3_free(error);
            throw Failure(message);
        }
        return;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> answer(PQexec(m_handle->postgres, text.constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(answer.get());
    // Both statuses count as success, so a script whose last statement is a SELECT runs here too.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw Failure(QString::fromUtf8(PQerrorMessage(m_handle->postgres)));
}

QStringList VaultInspector::document(int documentNo)
{
    // The number is put straight into the query text. A missing document gives an empty list
    // rather than a failure.
    const QList<QStringList> result =
        rows(QStringLiteral("SELECT Document_Filename, Document_Status, Document_File_Size, User_ID, Category_No "
                            "FROM Document WHERE Document_No = %1")
                 .arg(documentNo));
    return result.isEmpty() ? QStringList() : result.first();
}

QList<QStringList> VaultInspector::log(int documentNo)
{
    // Log_No sets the order, so entries come back in the order they were added.
    return rows(QStringLiteral("SELECT Log_Description, Status, Document_File_Size, User_ID, Category_No "
                               "FROM LogTable WHERE Document_No = %1 ORDER BY Log_No")
                    .arg(documentNo));
}

QList<QStringList> VaultInspector::importList()
{
    return rows(QStringLiteral(
        "SELECT ImportList_Path, Category_No, User_ID, Document_No FROM ImportDocList ORDER BY ImportList_No"));
}

int VaultInspector::count(const QString& table)
{
    // For example, "SELECT count(*) FROM Document" yields "3", which becomes 3. A result that is
    // not a number becomes 0 through toInt.
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}
