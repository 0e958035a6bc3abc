/*
 * Wraps SQLite prepared statements for the vault backend. SqliteStatementCache keeps one
 * persistent statement per SQL text and lends it out, and SqliteStatement either borrows that
 * statement or, when it is already lent, prepares a private one. A caller binds parameters with
 * bind, steps with step, run or rows, and reads values through column or storedRow, which turn
 * SQLite values into QVariants. Every SQLite error goes through throwSqliteFailure, which maps the
 * common codes to data::messages texts and throws platform::Failure. The destructor returns a
 * borrowed statement to its cache or finalizes a private one.
 */
#include "data/backends/SqliteStatement.h"

#include "data/ValueConversion.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace data {

using platform::Failure;

namespace {

// Times are stored as "YYYY-MM-DD HH:MM:SS.SSS" in UTC. Read digit by digit:
// a list of many thousand documents spends most of its time here otherwise.
QDateTime parseUtc(const char* text, int length)
{
    // Returns -1 when a position lies past the length or holds a non-digit. Otherwise it
    // accumulates decimal digits: "0405" read from 0 with 4 digits gives 0, 4, 40, 405.
    const auto number = [&](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i) {
            if (i >= length || text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The year sits at offsets 0 to 3, the month at 5 to 6 and the day at 8 to 9, separated by the
    // fixed punctuation of the stored layout.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    // Milliseconds are read only when the text reaches 23 characters. A 19-character text with no
    // fraction reads as 0 ms.
    const int milliseconds = length >= 23 ? number(20, 3) : 0;
    // std::max turns a -1 from unreadable fraction digits into 0, so the fraction alone never
    // decides the time.
    const QTime time(number(11, 2), number(14, 2), number(17, 2), std::max(milliseconds, 0));
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

void throwSqliteFailure(sqlite3* db, const QString& context)
{
    // The engine's own words ("database is locked", "disk I/O error") mean
    // nothing to a user; the ones a user can act on are said plainly.
    QString message;
    // Masking with 0xff reduces an extended result code to its primary code, so an extended I/O
    // error code still lands under SQLITE_IOERR.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = messages::vaultBusy();
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        message = messages::vaultReadOnly();
        break;
    case SQLITE_FULL:
        message = messages::vaultDiskFull();
        break;
    case SQLITE_IOERR:
        message = messages::vaultFileFault();
        break;
    default:
        // Any other code keeps SQLite's own text.
        message = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // A non-empty context is put in front as "context: message".
    throw Failure(context.isEmpty() ? message : context + QStringLiteral(": ") + message);
}

SqliteStatementCache::~SqliteStatementCache()
{
    // Every statement still in the table is finalized with the cache.
    for (const Kept& kept : std::as_const(m_kept))
        sqlite3_finalize(kept.statement);
}

sqlite3_stmt* SqliteStatementCache::lend(const QByteArray& sql)
{
    // Statements are looked up by their exact SQL bytes, so texts that differ only in spacing get
    // separate entries.
    auto found = m_kept.find(sql);
    if (found == m_kept.end()) {
        sqlite3_stmt* statement = nullptr;
        // Persistent: the statement stays for the connection's life.
        if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            throwSqliteFailure(m_db);
        found = m_kept.insert(sql, Kept{statement, false});
    }
    // This happens when a statement with the same text is still alive further up the stack, for
    // example in a nested call.
    if (found->lent)
        return nullptr;
    found->lent = true;
    return found->statement;
}

void SqliteStatementCache::giveBack(sqlite3_stmt* statement)
{
    // Reset ends any run in progress. Clearing the bindings drops pointers to caller buffers that
    // were bound with SQLITE_STATIC.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // The table is keyed by text, not by statement, so finding the entry takes a linear scan.
    for (Kept& kept : m_kept) {
        if (kept.statement == statement) {
            kept.lent = false;
            return;
        }
    }
    // Dropped by clear() while it was lent out.
    sqlite3_finalize(statement);
}

void SqliteStatementCache::clear()
{
    // One lent out leaves the table too and is finalized on its way back.
    for (const Kept& kept : std::as_const(m_kept)) {
        // Lent statements are skipped here. Once m_kept is cleared, giveBack no longer finds them
        // and finalizes them itself.
        if (!kept.lent)
            sqlite3_finalize(kept.statement);
    }
    m_kept.clear();
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    // A private statement, finalized by the destructor.
    prepare(sql.toUtf8());
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : m_db(db)
{
    prepare(QByteArray(sql));
}

// The temporary QByteArray lives until the delegated constructor returns, and that constructor
// copies the text into its own QByteArray.
SqliteStatement::SqliteStatement(SqliteStatementCache& cache, const QString& sql)
    : SqliteStatement(cache, sql.toUtf8().constData())
{}

SqliteStatement::SqliteStatement(SqliteStatementCache& cache, const char* sql) : m_db(cache.database())
{
    const QByteArray text(sql);
    m_statement = cache.lend(text);
    // m_cache is set only for a borrowed statement; the destructor chooses giveBack or finalize
    // from it.
    if (m_statement)
        m_cache = &cache;
    else
        prepare(text); // the kept one is busy further up this call
}

void SqliteStatement::prepare(const QByteArray& sql)
{
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        throwSqliteFailure(m_db);
}

SqliteStatement::~SqliteStatement()
{
    if (m_cache)
        m_cache->giveBack(m_statement);
    else
        sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::bind(int index, const Argument& argument)
{
    const QVariant& value = argument.value;
    int rc = SQLITE_OK;
    // A null QVariant binds SQL NULL whatever the kind.
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (argument.kind) {
        case FieldKind::Integer:
        case FieldKind::SmallInt:
            // Typed-in text is held to the column's range, as a server would.
            rc = sqlite3_bind_int64(m_statement, index, convertValue(argument.kind, value).toLongLong());
            break;
        case FieldKind::Text:
        case FieldKind::DateTime: {
            const QByteArray utf8 = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is a local that dies at the
            // end of this case. The explicit byte length keeps SQLite from searching for a
            // terminator.
            rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case FieldKind::Bytes:
        case FieldKind::Blob: {
            // A blob value that is not a QByteArray sets a non-OK code, so the function throws
            // below.
            if (value.typeId() != QMetaType::QByteArray) {
                rc = SQLITE_MISMATCH;
                break;
            }
            const auto* bytes = static_cast<const QByteArray*>(value.constData());
            // "" with size 0 binds an empty blob, where a null pointer would bind SQL NULL.
            rc = sqlite3_bind_blob64(m_statement, index, bytes->isNull() ? "" : bytes->constData(),
                                     sqlite3_uint64(bytes->size()), SQLITE_STATIC);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqliteFailure(m_db);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, FieldKind kind, const QVariant& value)
{
    // The copy in m_kept keeps a blob's bytes alive as long as the statement, which the
    // SQLITE_STATIC binding needs.
    m_kept.append(Argument{kind, value});
    return bind(index, m_kept.last());
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // Any code other than ROW or DONE, such as SQLITE_BUSY, throws.
    if (rc != SQLITE_DONE)
        throwSqliteFailure(m_db);
    return false;
}

void SqliteStatement::run()
{
    // Any rows produced are discarded.
    while (step()) {
    }
}

QVariant SqliteStatement::column(int index, FieldKind kind) const
{
    // NULL is checked first, so every kind yields an empty QVariant for NULL.
    if (sqlite3_column_type(m_statement, index) == SQLITE_NULL)
        return {};
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        // Integer kinds are read as a 32-bit int.
        return sqlite3_column_int(m_statement, index);
    case FieldKind::Text:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index)),
                                 sqlite3_column_bytes(m_statement, index));
    case FieldKind::DateTime:
        return parseUtc(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index)),
                        sqlite3_column_bytes(m_statement, index));
    case FieldKind::Bytes:
    case FieldKind::Blob: {
        const void* data = sqlite3_column_blob(m_statement, index);
        // An empty, non-NULL blob gives a null pointer with 0 bytes, which makes an empty
        // QByteArray.
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, index));
    }
    }
    // Reached only for a kind that none of the cases above names.
    return {};
}

Row SqliteStatement::storedRow() const
{
    Row row;
    const int count = sqlite3_column_count(m_statement);
    row.reserve(count);
    for (int index = 0; index < count; ++index) {
        // Each value follows its stored class rather than a declared kind; integers are kept as
        // 64-bit values.
        switch (sqlite3_column_type(m_statement, index)) {
        case SQLITE_INTEGER:
            row.append(qint64(sqlite3_column_int64(m_statement, index)));
            break;
        case SQLITE_FLOAT:
            row.append(sqlite3_column_double(m_statement, index));
            break;
        case SQLITE_TEXT:
            row.append(column(index, FieldKind::Text));
            break;
        case SQLITE_BLOB:
            row.append(column(index, FieldKind::Blob));
            break;
        default:
            row.append(QVariant());
        }
    }
    return row;
}

QList<Row> SqliteStatement::rows(const QList<FieldKind>& kinds)
{
    QList<Row> result;
    while (step()) {
        Row row;
        row.reserve(kinds.size());
        // kinds[i] is applied to column i, counting from 0; columns beyond kinds.size() are not
        // read.
        for (int i = 0; i < kinds.size(); ++i)
            row.append(column(i, kinds[i]));
        result.append(std::move(row));
    }
    return result;
}

} // namespace data
