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
    if (m_inTransaction)
        throw Failure(messages::connectionLost());
    PQreset(m_connection.get());
    if (PQstatus(m_connection.get()) != CONNECTION_OK)
        throw Failure(messages::serverUnreachable());
}

bool PostgresBackend::isLost() const
{
    return PQstatus(m_connection.get()) != CONNECTION_OK;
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

PostgresBackend::Result PostgresBackend::execute(const char* sql)
{
    ensureConnected();
    Result result(PQexec(m_connection.get(), sql));
    check(result);
    return result;
}

PostgresBackend::Result PostgresBackend::query(const char* sql, const Parameters& parameters)
{
    ensureConnected();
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
    // BEGIN changes nothing, so it may safely be sent again.
    retriedOnce([&] { return execute("BEGIN"); });
    m_inTransaction = true;
}

void PostgresBackend::commit()
{
    if (!m_inTransaction)
        throw Failure(messages::noTransactionToCommit());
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

    if (!m_inTransaction) {
        // A query changes nothing, so it may be sent again on a new session.
        if (function.startsWith(QLatin1String("usp_q_")))
            return rowsOf(retriedOnce([&] { return query(sql.constData(), parameters); }));
        return rowsOf(query(sql.constData(), parameters));
    }

    // Inside a transaction a refused call is undone on its own, as on every
    // backend, and the transaction stays usable for the caller to decide.
    execute("SAVEPOINT tessivar_call");
    Result result(nullptr);
    try {
        result = query(sql.constData(), parameters);
    } catch (const Failure&) {
        if (PQstatus(m_connection.get()) == CONNECTION_OK) {
            Result undo(
                PQexec(m_connection.get(), "ROLLBACK TO SAVEPOINT tessivar_call; RELEASE SAVEPOINT tessivar_call"));
        }
        throw;
    }
    execute("RELEASE SAVEPOINT tessivar_call");
    return rowsOf(result);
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
