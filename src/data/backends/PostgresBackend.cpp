#include "data/backends/PostgresBackend.h"
#include "data/backends/StorableText.h"

#include "data/ValueConversion.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

#include <QtEndian>

#include <libpq-fe.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace data {
namespace {

using platform::Failure;

// Type identifiers of the server's built-in types (pg_type.oid); fixed
// across server versions.
enum TypeOid : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    BpcharOid = 1042,
    VarcharOid = 1043,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    VoidOid = 2278,
};

constexpr int binaryFormat = 1;

// Binary timestamps count microseconds from 2000-01-01 00:00 UTC.
constexpr qint64 serverEpochMSecs = 946684800000LL;

// SQLSTATE classes of failures that are no fault of the call itself: the
// session ended under it (57P01-57P03, class 08), or the server broke off one
// of two transactions that waited for each other (class 40).
bool sessionEnded(const char* state)
{
    return state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0);
}

bool brokenOffForAnother(const char* state)
{
    return state && std::strncmp(state, "40", 2) == 0;
}

template <typename T>
T fromBigEndian(const char* bytes)
{
    return qFromBigEndian<T>(bytes);
}

QVariant decodeValue(Oid type, const char* bytes, int length)
{
    switch (type) {
    case BoolOid:
        return QVariant(length == 1 && bytes[0] != 0);
    case ByteaOid:
        return QVariant(QByteArray(bytes, length));
    case CharOid:
    case NameOid:
    case TextOid:
    case BpcharOid:
    case VarcharOid:
        return QVariant(QString::fromUtf8(bytes, length));
    case Int2Oid:
        return QVariant(int(fromBigEndian<qint16>(bytes)));
    case Int4Oid:
        return QVariant(int(fromBigEndian<qint32>(bytes)));
    case Int8Oid:
        return QVariant(qint64(fromBigEndian<qint64>(bytes)));
    case TimestampOid:
    case TimestampTzOid: {
        const qint64 micros = fromBigEndian<qint64>(bytes);
        // "infinity" and "-infinity" have no QDateTime counterpart.
        if (micros == std::numeric_limits<qint64>::max() || micros == std::numeric_limits<qint64>::min())
            return QVariant(QDateTime());
        // Round towards minus infinity so that times before 2000 stay right.
        const qint64 msecs = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
        return QVariant(QDateTime::fromMSecsSinceEpoch(serverEpochMSecs + msecs, Qt::UTC));
    }
    default:
        throw Failure(
            QStringLiteral("The database returned a value of a kind this program cannot read (type %1).").arg(type));
    }
}

bool isIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace

// The parameters of one statement in binary form. Byte arrays are shared with
// the caller's values, not copied: a large content goes straight from the
// caller's buffer to the socket.
class PostgresBackend::Parameters {
public:
    explicit Parameters(const QList<Argument>& arguments)
    {
        const auto count = arguments.size();
        m_storage.reserve(count);
        m_values.reserve(count);
        m_lengths.reserve(count);
        m_types.reserve(count);
        for (const Argument& argument : arguments)
            add(argument);
    }
    Parameters() = default;

    int count() const { return int(m_values.size()); }
    const Oid* types() const { return m_types.data(); }
    const char* const* values() const { return m_values.data(); }
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }
    // The parameter types, as part of a prepared statement's key.
    QByteArray typeKey() const
    {
        return QByteArray(reinterpret_cast<const char*>(m_types.data()), qsizetype(m_types.size() * sizeof(Oid)));
    }

private:
    void add(const Argument& argument)
    {
        m_types.push_back(typeOf(argument.kind));
        m_formats.push_back(binaryFormat);
        if (argument.value.isNull()) {
            m_values.push_back(nullptr);
            m_lengths.push_back(0);
            return;
        }
        QByteArray bytes = encode(argument);
        if (bytes.size() > std::numeric_limits<int>::max())
            throw Failure(
                QStringLiteral("A value of %1 bytes is too large to send to the database server.").arg(bytes.size()));
        m_lengths.push_back(int(bytes.size()));
        m_storage.push_back(std::move(bytes));
        // constData() of an empty array is "", never null, so a 0-byte value
        // stays distinct from SQL null.
        m_values.push_back(m_storage.back().constData());
    }

    static Oid typeOf(FieldKind kind)
    {
        switch (kind) {
        case FieldKind::Integer:
            return Int4Oid;
        case FieldKind::SmallInt:
            return Int2Oid;
        case FieldKind::Text:
            return TextOid;
        case FieldKind::Bytes:
        case FieldKind::Blob:
            return ByteaOid;
        case FieldKind::DateTime:
            return TimestampTzOid;
        }
        return TextOid;
    }

    static QByteArray encode(const Argument& argument)
    {
        switch (argument.kind) {
        case FieldKind::Integer: {
            const auto number = qint32(convertValue(argument.kind, argument.value).toInt());
            QByteArray bytes(sizeof number, Qt::Uninitialized);
            qToBigEndian(number, bytes.data());
            return bytes;
        }
        case FieldKind::SmallInt: {
            const auto number = qint16(convertValue(argument.kind, argument.value).toInt());
            QByteArray bytes(sizeof number, Qt::Uninitialized);
            qToBigEndian(number, bytes.data());
            return bytes;
        }
        case FieldKind::Text:
            return argument.value.toString().toUtf8();
        case FieldKind::Bytes:
        case FieldKind::Blob:
            return argument.value.toByteArray();
        case FieldKind::DateTime: {
            const QDateTime time = argument.value.toDateTime();
            if (!time.isValid())
                throw Failure(
                    QStringLiteral("The value \"%1\" is not a valid date and time.").arg(argument.value.toString()));
            const qint64 micros = (time.toMSecsSinceEpoch() - serverEpochMSecs) * 1000;
            QByteArray bytes(sizeof micros, Qt::Uninitialized);
            qToBigEndian(micros, bytes.data());
            return bytes;
        }
        }
        return {};
    }

    std::vector<QByteArray> m_storage;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    std::vector<Oid> m_types;
};

void PostgresBackend::ConnectionDeleter::operator()(pg_conn* connection) const noexcept
{
    PQfinish(connection);
}

void PostgresBackend::ResultDeleter::operator()(pg_result* result) const noexcept
{
    PQclear(result);
}

PostgresBackend::PostgresBackend(const ConnectionSettings& settings, Session session)
{
    // Values go to libpq one by one, never pasted into a conninfo text, so a
    // quote or space in a password or name cannot change what is asked for.
    const QByteArray host = settings.dataSource.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray sslMode = settings.sslMode.isEmpty() ? QByteArrayLiteral("prefer") : settings.sslMode.toUtf8();
    const char* const options = session == Session::ReadOnly ? "-c default_transaction_read_only=on" : "";
    const char* const keywords[] = {
        "host",    "port",    "dbname", "user", "password", "connect_timeout", "client_encoding", "application_name",
        "options", "sslmode", nullptr};
    const char* const values[] = {
        host.constData(), port.constData(), database.constData(), user.constData(), password.constData(), "10", "UTF8",
        "Tessivar",       options,          sslMode.constData(),  nullptr};
    m_connection.reset(PQconnectdbParams(keywords, values, /*expand_dbname=*/0));
    if (!m_connection)
        throw Failure(QStringLiteral("Not enough memory to connect to the database server."));
    if (PQstatus(m_connection.get()) != CONNECTION_OK)
        throw Failure(QString::fromUtf8(PQerrorMessage(m_connection.get())).trimmed());
    // Server notices are meant for a console; this program has none.
    PQsetNoticeProcessor(
        m_connection.get(), [](void*, const char*) {}, nullptr);
    if (PQserverVersion(m_connection.get()) < 110000)
        throw Failure(QStringLiteral("The database server runs PostgreSQL %1; Tessivar needs version 11 or later.")
                          .arg(QString::fromUtf8(PQparameterStatus(m_connection.get(), "server_version"))));
}

PostgresBackend::~PostgresBackend() = default;

void PostgresBackend::ensureConnected()
{
    if (PQstatus(m_connection.get()) == CONNECTION_OK)
        return;
    // A transaction that was open died with its connection; carrying on in a
    // fresh session would commit the rest of it piece by piece.
    if (m_inTransaction && !m_beginPending)
        throw Failure(messages::connectionLost());
    // The new session knows none of the old one's prepared statements.
    m_prepared.clear();
    PQreset(m_connection.get());
    if (PQstatus(m_connection.get()) != CONNECTION_OK)
        throw Failure(messages::serverUnreachable());
}

bool PostgresBackend::isLost() const
{
    return PQstatus(m_connection.get()) != CONNECTION_OK;
}

void PostgresBackend::noticeEndedSession()
{
    // The server's farewell and the closed socket take two reads: the first
    // takes the message (handled as a notice while idle), the next the end.
    for (int read = 0; read < 3 && !isLost(); ++read) {
        if (PQconsumeInput(m_connection.get()) != 1)
            break;
        while (PGnotify* notify = PQnotifies(m_connection.get()))
            PQfreemem(notify);
    }
}

void PostgresBackend::check(const Result& result) const
{
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const char* primary = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    // libpq's own words for a lost session ("server closed the connection
    // unexpectedly", "terminating connection due to administrator command")
    // tell a user nothing they can act on.
    if (isLost() || sessionEnded(state))
        throw Failure(messages::connectionLost());
    if (brokenOffForAnother(state))
        throw Failure(messages::vaultBusy());
    if (primary)
        throw Failure(QString::fromUtf8(primary));
    const QString message = QString::fromUtf8(PQerrorMessage(m_connection.get())).trimmed();
    throw Failure(message.isEmpty() ? QStringLiteral("The database server gave no answer.") : message);
}

void PostgresBackend::sendPendingBegin()
{
    if (!std::exchange(m_beginPending, false))
        return;
    Result result(PQexec(m_connection.get(), "BEGIN"));
    check(result);
}

PostgresBackend::Result PostgresBackend::execute(const char* sql)
{
    ensureConnected();
    sendPendingBegin();
    Result result(PQexec(m_connection.get(), sql));
    check(result);
    return result;
}

PostgresBackend::Result PostgresBackend::query(const char* sql, const Parameters& parameters)
{
    ensureConnected();
    sendPendingBegin();
    Result result(PQexecParams(m_connection.get(), sql, parameters.count(), parameters.types(), parameters.values(),
                               parameters.lengths(), parameters.formats(), binaryFormat));
    check(result);
    return result;
}

PostgresBackend::Result PostgresBackend::query(const char* sql)
{
    return query(sql, Parameters());
}

QList<Row> PostgresBackend::rowsOf(const Result& result) const
{
    pg_result* const res = result.get();
    const int rowCount = PQntuples(res);
    const int columnCount = PQnfields(res);
    std::vector<Oid> types(static_cast<size_t>(columnCount));
    int valueCount = 0;
    for (int column = 0; column < columnCount; ++column) {
        types[size_t(column)] = PQftype(res, column);
        if (types[size_t(column)] != VoidOid)
            ++valueCount;
    }
    QList<Row> rows;
    rows.reserve(rowCount);
    for (int rowIndex = 0; rowIndex < rowCount; ++rowIndex) {
        Row row;
        row.reserve(valueCount);
        for (int column = 0; column < columnCount; ++column) {
            const Oid type = types[size_t(column)];
            if (type == VoidOid)
                continue;
            if (PQgetisnull(res, rowIndex, column))
                row.append(QVariant());
            else
                row.append(decodeValue(type, PQgetvalue(res, rowIndex, column), PQgetlength(res, rowIndex, column)));
        }
        rows.append(std::move(row));
    }
    return rows;
}

PostgresBackend::Result PostgresBackend::retriedOnce(const std::function<Result()>& call)
{
    try {
        return call();
    } catch (const Failure&) {
        // A session the server ended while it sat idle is only noticed when
        // it is used again; then a fresh one is made at once, so that the
        // user's next action after a server restart does not fail as well.
        if (m_inTransaction || !isLost())
            throw;
    }
    return call();
}

void PostgresBackend::beginTransaction()
{
    if (m_inTransaction)
        throw Failure(messages::transactionAlreadyOpen());
    // BEGIN travels with the first call; a session that ended while idle is
    // replaced now, before the transaction has anything in it.
    noticeEndedSession();
    ensureConnected();
    m_inTransaction = true;
    m_beginPending = true;
}

void PostgresBackend::commit()
{
    if (!m_inTransaction)
        throw Failure(messages::noTransactionToCommit());
    // Nothing was sent yet: there is nothing to keep.
    if (std::exchange(m_beginPending, false)) {
        m_inTransaction = false;
        return;
    }
    // Known lost before anything was sent: nothing of the transaction was kept.
    if (isLost())
        throw Failure(messages::connectionLost());
    Result result(nullptr);
    try {
        result = execute("COMMIT");
    } catch (const Failure&) {
        // A lost connection leaves the transaction for rollback() to close; a
        // refused commit has ended it on the server already.
        if (!isLost()) {
            m_inTransaction = false;
            throw;
        }
        // The commit may have been carried out just before the connection
        // went; only the server knows.
        throw Failure(messages::connectionLostWhileSaving());
    }
    m_inTransaction = false;
    // The server answers a commit of a failed transaction by rolling it back,
    // and says so only in the command tag.
    if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0)
        throw Failure(QStringLiteral("The database server rolled the transaction back; nothing of it was saved."));
}

void PostgresBackend::rollback()
{
    if (!m_inTransaction)
        throw Failure(messages::noTransactionToRollBack());
    m_inTransaction = false;
    if (std::exchange(m_beginPending, false))
        return;
    // Without a connection the server has discarded the transaction already,
    // which is all a rollback asks for.
    if (PQstatus(m_connection.get()) != CONNECTION_OK)
        return;
    execute("ROLLBACK");
}

QList<Row> PostgresBackend::readTable(VaultTable table)
{
    switch (table) {
    case VaultTable::UserTable:
        return rowsOf(retriedOnce([&] {
            return query("SELECT user_id, user_call_name, user_name, user_password, user_security_level,"
                         " user_department, user_id2, \"timestamp\""
                         " FROM usertable ORDER BY user_id");
        }));
    case VaultTable::Category:
        return rowsOf(retriedOnce([&] {
            return query("SELECT c.category_no, c.category_description, c.category_security_level,"
                         " c.user_id, c.\"timestamp\", left(u.user_call_name, 25) AS username"
                         " FROM category AS c LEFT JOIN usertable AS u ON u.user_id = c.user_id"
                         " ORDER BY c.category_no");
        }));
    }
    throw Failure(QStringLiteral("Unknown vault table."));
}

QList<Row> PostgresBackend::callProcedure(const QString& name, const QList<Argument>& arguments)
{
    const QString function = name.toLower();
    // Checked here, before the name becomes part of the statement text, and
    // refused in the same words as on every backend.
    if (m_procedures.isEmpty()) {
        for (const Row& row : rowsOf(query("SELECT proname::text, pronargs FROM pg_proc"
                                           " WHERE proname LIKE 'usp\\_%' AND pg_function_is_visible(oid)")))
            m_procedures.insert(row.at(0).toString(), row.at(1).toInt());
    }
    const auto procedure = m_procedures.constFind(function);
    if (procedure == m_procedures.cend() || !isIdentifier(function))
        throw Failure(messages::unknownProcedure(name));
    if (arguments.size() != procedure.value())
        throw Failure(messages::wrongArgumentCount(name, procedure.value(), arguments.size()));
    requireStorableText(arguments);
    QByteArray sql = "SELECT * FROM " + function.toLatin1() + '(';
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            sql += ',';
        sql += '$' + QByteArray::number(i + 1);
    }
    sql += ')';
    const Parameters parameters(arguments);

    // A statement prepared before another session replaced the function with
    // one of other result columns is refused once ("cached plan must not
    // change result type"); it is prepared afresh and the call, undone
    // already, runs again.
    const auto run = [&]() -> QList<Row> {
        for (int attempt = 0;; ++attempt) {
            const QByteArray statement = preparedStatement(sql, parameters);
            Result result =
                m_inTransaction ? runPreparedInSavepoint(statement, parameters) : runPrepared(statement, parameters);
            const ExecStatusType status = PQresultStatus(result.get());
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && attempt == 0 && !isLost()) {
                const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
                if (state && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0)) {
                    forgetPreparedStatement(sql, parameters);
                    continue;
                }
            }
            check(result);
            return rowsOf(result);
        }
    };
    // Outside a transaction a query changes nothing, so on a session that
    // turns out to have ended it is sent once more on a fresh one.
    if (!m_inTransaction && function.startsWith(QLatin1String("usp_q_"))) {
        noticeEndedSession();
        try {
            return run();
        } catch (const Failure&) {
            if (!isLost())
                throw;
        }
    }
    return run();
}

QByteArray PostgresBackend::preparedStatement(const QByteArray& sql, const Parameters& parameters)
{
    ensureConnected();
    const QByteArray key = sql + '\0' + parameters.typeKey();
    const auto found = m_prepared.constFind(key);
    if (found != m_prepared.cend())
        return found.value();
    const QByteArray name = "tessivar_" + QByteArray::number(m_prepared.size() + 1);
    Result result(
        PQprepare(m_connection.get(), name.constData(), sql.constData(), parameters.count(), parameters.types()));
    check(result);
    m_prepared.insert(key, name);
    return name;
}

void PostgresBackend::forgetPreparedStatement(const QByteArray& sql, const Parameters& parameters)
{
    const QByteArray name = m_prepared.take(sql + '\0' + parameters.typeKey());
    if (!name.isEmpty())
        Result drop(PQexec(m_connection.get(), QByteArray("DEALLOCATE " + name).constData()));
}

PostgresBackend::Result PostgresBackend::runPrepared(const QByteArray& statement, const Parameters& parameters)
{
    return Result(PQexecPrepared(m_connection.get(), statement.constData(), parameters.count(), parameters.values(),
                                 parameters.lengths(), parameters.formats(), binaryFormat));
}

PostgresBackend::Result PostgresBackend::runPreparedInSavepoint(const QByteArray& statement,
                                                                const Parameters& parameters)
{
    pg_conn* const connection = m_connection.get();
    if (PQenterPipelineMode(connection) != 1)
        throw Failure(messages::connectionLost());
    const auto command = [&](const char* sql) {
        return PQsendQueryParams(connection, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    const bool begin = std::exchange(m_beginPending, false);
    bool sent = !begin || command("BEGIN");
    sent = sent && command("SAVEPOINT tessivar_call");
    sent = sent && PQsendQueryPrepared(connection, statement.constData(), parameters.count(), parameters.values(),
                                       parameters.lengths(), parameters.formats(), binaryFormat) == 1;
    sent = sent && command("RELEASE SAVEPOINT tessivar_call");
    sent = sent && PQpipelineSync(connection) == 1;

    // Results come in the order sent, each followed by a null; the pipeline
    // ends at the sync.
    const int callIndex = begin ? 2 : 1;
    Result call(nullptr);
    Result refused(nullptr);
    bool synced = false;
    for (int index = 0; sent && !synced && index <= callIndex + 2;) {
        Result result(PQgetResult(connection));
        if (!result) {
            ++index;
            if (PQstatus(connection) != CONNECTION_OK)
                break;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_SYNC)
            synced = true;
        else if (index == callIndex)
            call = std::move(result);
        else if (status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_ABORTED && !refused)
            refused = std::move(result);
    }
    if (!synced) {
        throw Failure(messages::connectionLost());
    }
    PQexitPipelineMode(connection);
    if (refused)
        check(refused); // BEGIN, SAVEPOINT or RELEASE; the call's own refusal is the caller's
    const ExecStatusType status = call ? PQresultStatus(call.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // Inside a transaction a refused call is undone on its own, as on
        // every backend, and the transaction stays usable for the caller.
        Result undo(PQexec(connection, "ROLLBACK TO SAVEPOINT tessivar_call; RELEASE SAVEPOINT tessivar_call"));
    }
    return call;
}

QList<Row> PostgresBackend::inspect(const QString& sql, const QList<Argument>& arguments)
{
    return rowsOf(query(sql.toUtf8().constData(), Parameters(arguments)));
}

int PostgresBackend::schemaVersion()
{
    const QList<Row> exists = rowsOf(query("SELECT to_regclass('vault_info') IS NOT NULL"));
    if (!exists.value(0).value(0).toBool())
        return 0;
    const QList<Row> version = rowsOf(query("SELECT max(schema_version) FROM vault_info"));
    return version.value(0).value(0).toInt();
}

void PostgresBackend::applySchemaStep(int version, const QString& script)
{
    if (m_inTransaction)
        throw Failure(messages::schemaChangeInTransaction());
    const QByteArray text = script.toUtf8();
    m_procedures.clear();
    // Statements prepared over functions the step replaces would be
    // refused; the session prepares them again on their next use.
    m_prepared.clear();
    execute("DEALLOCATE ALL");
    execute("BEGIN");
    try {
        // Two programs may open an older vault at once: the second waits here
        // for the first one's step and then finds nothing left to do.
        if (version > 1) {
            execute("LOCK TABLE vault_info IN EXCLUSIVE MODE");
            if (schemaVersion() >= version) {
                execute("COMMIT");
                return;
            }
        }
        execute(text.constData());
        const QList<Row> recorded = rowsOf(query("SELECT max(schema_version) FROM vault_info"));
        if (recorded.value(0).value(0).toInt() != version)
            throw Failure(messages::schemaVersionNotRecorded(version));
        execute("COMMIT");
    } catch (const Failure& failure) {
        if (PQstatus(m_connection.get()) == CONNECTION_OK)
            Result undo(PQexec(m_connection.get(), "ROLLBACK"));
        throw Failure(messages::schemaStepFailed(version, failure.message()));
    }
}

} // namespace data
