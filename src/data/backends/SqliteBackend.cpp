#include "data/backends/SqliteBackend.h"

#include "data/ValueConversion.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>

#include <sqlite3.h>

namespace data {

using platform::Failure;

namespace {

const char* const nowUtc = "strftime('%Y-%m-%d %H:%M:%f', 'now')";

// Times are stored as "YYYY-MM-DD HH:MM:SS.SSS" in UTC. Read digit by digit:
// a list of many thousand documents spends most of its time here otherwise.
QDateTime parseUtc(const char* text, int length)
{
    const auto number = [&](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i) {
            if (i >= length || text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int milliseconds = length >= 23 ? number(20, 3) : 0;
    const QTime time(number(11, 2), number(14, 2), number(17, 2), std::max(milliseconds, 0));
    return QDateTime(date, time, QTimeZone::utc());
}

void checkLength(const Argument& argument, const char* column, int maxLength)
{
    if (argument.value.isNull())
        return;
    if (argument.value.toString().size() > maxLength)
        throw Failure(messages::tooLong(QString::fromLatin1(column), maxLength));
}

QList<Row> oneValue(const QVariant& value)
{
    return {Row{value}};
}

QList<Row> noOutputs()
{
    return {Row{}};
}

// The text in one letter case, character by character as QString's
// case-ignoring compare folds it (QString::toCaseFolded may expand a
// character into two, which that compare never does). Names in the index are
// folded this way, so a name the compare matches always holds every trigram
// of the folded fragment.
QString foldedLikeCompare(const QString& text)
{
    QList<uint> characters = text.toUcs4();
    for (uint& character : characters)
        character = QChar::toCaseFolded(char32_t(character));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}

// tessivar_fold_case(text): foldedLikeCompare for the name index's triggers.
void foldCase(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray folded = foldedLikeCompare(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    sqlite3_result_text64(context, folded.constData(), sqlite3_uint64(folded.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The fragment as one FTS5 string, so that the trigram index looks for it
// as a whole, every character literal.
QString ftsPhrase(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// A prepared statement that lives for one call.
class SqliteBackend::Statement {
public:
    Statement(const SqliteBackend& backend, const QString& sql) : m_backend(backend)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(backend.m_db, utf8.constData(), int(utf8.size()), &m_statement, nullptr) != SQLITE_OK)
            backend.fail();
    }
    Statement(const SqliteBackend& backend, const char* sql) : Statement(backend, QString::fromUtf8(sql)) {}
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds parameter `index` (from 1). Blobs are bound without a copy, so
    // the argument must outlive the statement.
    Statement& bind(int index, const Argument& argument)
    {
        const QVariant& value = argument.value;
        int rc = SQLITE_OK;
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
                rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case FieldKind::Bytes:
            case FieldKind::Blob: {
                if (value.typeId() != QMetaType::QByteArray) {
                    rc = SQLITE_MISMATCH;
                    break;
                }
                const auto* bytes = static_cast<const QByteArray*>(value.constData());
                rc = sqlite3_bind_blob64(m_statement, index, bytes->isNull() ? "" : bytes->constData(),
                                         sqlite3_uint64(bytes->size()), SQLITE_STATIC);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            m_backend.fail();
        return *this;
    }
    Statement& bind(int index, FieldKind kind, const QVariant& value)
    {
        m_kept.append(Argument{kind, value});
        return bind(index, m_kept.last());
    }

    // Steps once; true while a row is ready.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_backend.fail();
        return false;
    }
    void run()
    {
        while (step()) {
        }
    }

    QVariant column(int index, FieldKind kind) const
    {
        if (sqlite3_column_type(m_statement, index) == SQLITE_NULL)
            return {};
        switch (kind) {
        case FieldKind::Integer:
        case FieldKind::SmallInt:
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
            return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, index));
        }
        }
        return {};
    }

    QList<Row> rows(const QList<FieldKind>& kinds)
    {
        QList<Row> result;
        while (step()) {
            Row row;
            row.reserve(kinds.size());
            for (int i = 0; i < kinds.size(); ++i)
                row.append(column(i, kinds[i]));
            result.append(std::move(row));
        }
        return result;
    }

private:
    const SqliteBackend& m_backend;
    sqlite3_stmt* m_statement = nullptr;
    QList<Argument> m_kept;
};

SqliteBackend::SqliteBackend(const QString& path, bool create)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        throw Failure(QStringLiteral("Cannot open the vault file %1: %2").arg(path, reason));
    }
    try {
        // WAL lets readers go on while one writer works; the timeout lets a
        // writer wait for another's commit instead of failing at once.
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = NORMAL");
        execute("PRAGMA foreign_keys = ON");
        sqlite3_busy_timeout(m_db, 10000);
        // Innocuous: the name index's triggers call it, also where the
        // schema is not trusted.
        if (sqlite3_create_function_v2(m_db, "tessivar_fold_case", 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &foldCase,
                                       nullptr, nullptr, nullptr)
            != SQLITE_OK)
            fail();
    } catch (const Failure& failure) {
        sqlite3_close(m_db);
        throw Failure(QStringLiteral("Cannot open the vault file %1: %2").arg(path, failure.message()));
    }

    m_procedures = {
        {QStringLiteral("usp_i_usertable"), {&SqliteBackend::insertUser, 6}},
        {QStringLiteral("usp_u_usertable"), {&SqliteBackend::updateUser, 8}},
        {QStringLiteral("usp_i_category"), {&SqliteBackend::insertCategory, 3}},
        {QStringLiteral("usp_u_category"), {&SqliteBackend::updateCategory, 5}},
        {QStringLiteral("usp_i_document"), {&SqliteBackend::insertDocument, 6}},
        {QStringLiteral("usp_u_document"), {&SqliteBackend::updateDocument, 6}},
        {QStringLiteral("usp_q_document_administration"), {&SqliteBackend::documentsOfCategory, 1}},
        {QStringLiteral("usp_q_document_container"), {&SqliteBackend::documentContainer, 1}},
        {QStringLiteral("usp_q_find_document"), {&SqliteBackend::findDocuments, 2}},
        {QStringLiteral("usp_i_logtable"), {&SqliteBackend::insertLogEntry, 6}},
        {QStringLiteral("usp_q_document_log"), {&SqliteBackend::documentLog, 1}},
        {QStringLiteral("usp_q_document_container_history"), {&SqliteBackend::documentVersions, 1}},
        {QStringLiteral("usp_q_log_document_container"), {&SqliteBackend::versionContainer, 1}},
        {QStringLiteral("usp_i_importdoclist"), {&SqliteBackend::insertImportEntry, 4}},
        {QStringLiteral("usp_q_importdoclist"), {&SqliteBackend::importEntriesOfUser, 1}},
        {QStringLiteral("usp_d_importdoclist"), {&SqliteBackend::deleteImportEntry, 1}},
    };
}

SqliteBackend::~SqliteBackend()
{
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

void SqliteBackend::fail(const QString& context) const
{
    const int code = sqlite3_errcode(m_db);
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        message = QStringLiteral("The vault is busy with another user's change; try again. (%1)").arg(message);
    throw Failure(context.isEmpty() ? message : context + QStringLiteral(": ") + message);
}

void SqliteBackend::execute(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

void SqliteBackend::beginTransaction()
{
    if (m_inTransaction)
        throw Failure(QStringLiteral("A transaction is already in progress."));
    execute("BEGIN");
    m_inTransaction = true;
}

void SqliteBackend::commit()
{
    if (!m_inTransaction)
        throw Failure(QStringLiteral("There is no transaction to commit."));
    execute("COMMIT");
    m_inTransaction = false;
}

void SqliteBackend::rollback()
{
    if (!m_inTransaction)
        throw Failure(QStringLiteral("There is no transaction to roll back."));
    m_inTransaction = false;
    // SQLite may already have rolled back on its own (for example after a full disk).
    if (!sqlite3_get_autocommit(m_db))
        execute("ROLLBACK");
}

QList<Row> SqliteBackend::readTable(VaultTable table)
{
    using K = FieldKind;
    if (table == VaultTable::UserTable) {
        Statement select(*this, "SELECT User_ID, User_Call_Name, User_Name, User_Password, User_Security_Level, "
                                "User_Department, User_ID2, \"Timestamp\" FROM UserTable ORDER BY User_ID");
        return select.rows({K::Integer, K::Text, K::Text, K::Bytes, K::SmallInt, K::Text, K::Integer, K::Bytes});
    }
    Statement select(*this, "SELECT c.Category_No, c.Category_Description, c.Category_Security_Level, c.User_ID, "
                            "c.\"Timestamp\", substr(u.User_Call_Name, 1, 25) FROM Category c "
                            "LEFT JOIN UserTable u ON u.User_ID = c.User_ID ORDER BY c.Category_No");
    return select.rows({K::Integer, K::Text, K::SmallInt, K::Integer, K::Bytes, K::Text});
}

QList<Row> SqliteBackend::callProcedure(const QString& name, const QList<Argument>& arguments)
{
    const auto found = m_procedures.constFind(name.toLower());
    if (found == m_procedures.cend())
        throw Failure(QStringLiteral("The vault has no procedure %1.").arg(name));
    const auto [procedure, argumentCount] = *found;
    if (arguments.size() != argumentCount)
        throw Failure(QStringLiteral("The procedure %1 takes %2 arguments, not %3.")
                          .arg(name)
                          .arg(argumentCount)
                          .arg(arguments.size()));
    execute("SAVEPOINT procedure_call");
    try {
        QList<Row> result = (this->*procedure)(arguments);
        execute("RELEASE procedure_call");
        return result;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO procedure_call; RELEASE procedure_call", nullptr, nullptr, nullptr);
        throw;
    }
}

int SqliteBackend::schemaVersion()
{
    Statement hasTable(*this, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'vault_info'");
    if (!hasTable.step() || hasTable.column(0, FieldKind::Integer).toInt() == 0)
        return 0;
    Statement version(*this, "SELECT max(schema_version) FROM vault_info");
    return version.step() ? version.column(0, FieldKind::Integer).toInt() : 0;
}

void SqliteBackend::applySchemaStep(int version, const QString& script)
{
    if (m_inTransaction)
        throw Failure(QStringLiteral("The vault's schema cannot change inside a transaction."));
    m_hasNameIndex.reset();
    execute("BEGIN IMMEDIATE");
    char* error = nullptr;
    if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Failure(QStringLiteral("Schema step %1 failed: %2").arg(version).arg(message));
    }
    execute("COMMIT");
}

QByteArray SqliteBackend::nextRowVersion()
{
    Statement next(*this, "UPDATE row_version_counter SET value = value + 1 RETURNING value");
    if (!next.step())
        throw Failure(QStringLiteral("The vault has no row version counter."));
    QByteArray version(8, Qt::Uninitialized);
    qToBigEndian<qint64>(sqlite3_int64(next.column(0, FieldKind::Integer).toLongLong()), version.data());
    return version;
}

void SqliteBackend::refuseUpdate(const char* existsSql, const QString& entity, const QVariant& key)
{
    Statement exists(*this, existsSql);
    exists.bind(1, FieldKind::Integer, key);
    if (exists.step())
        throw Failure(messages::rowChanged());
    throw Failure(messages::doesNotExist(entity, key.toLongLong()));
}

qint64 SqliteBackend::storeContainer(const QVariant& container)
{
    Statement insert(*this, "INSERT INTO Container (Document_Container) VALUES (?)");
    insert.bind(1, FieldKind::Blob, container).run();
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteBackend::dropUnusedContainer(const QVariant& containerId)
{
    if (containerId.isNull())
        return;
    Statement drop(*this, "DELETE FROM Container WHERE Container_ID = ?1 "
                          "AND NOT EXISTS (SELECT 1 FROM LogTable WHERE Container_ID = ?1) "
                          "AND NOT EXISTS (SELECT 1 FROM Document WHERE Container_ID = ?1)");
    drop.bind(1, FieldKind::Integer, containerId).run();
}

// Users ---------------------------------------------------------------------

QList<Row> SqliteBackend::insertUser(const Arguments& a)
{
    checkLength(a[0], "User_Call_Name", 50);
    checkLength(a[1], "User_Name", 25);
    checkLength(a[2], "User_Password", 50);
    checkLength(a[4], "User_Department", 25);
    if (!a[1].value.isNull()) {
        Statement taken(*this, "SELECT 1 FROM UserTable WHERE User_Name = ?");
        if (taken.bind(1, a[1]).step())
            throw Failure(messages::loginInUse(a[1].value.toString()));
    }
    const QVariant password = a[2].value.isNull() ? QVariant() : QVariant(a[2].value.toString().toUtf8());
    Statement insert(*this, "INSERT INTO UserTable (User_Call_Name, User_Name, User_Password, User_Security_Level, "
                            "User_Department, User_ID2, \"Timestamp\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, a[0]).bind(2, a[1]).bind(3, FieldKind::Bytes, password).bind(4, a[3]).bind(5, a[4]).bind(6, a[5]);
    insert.bind(7, FieldKind::Bytes, nextRowVersion()).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateUser(const Arguments& a)
{
    checkLength(a[1], "User_Call_Name", 50);
    checkLength(a[2], "User_Name", 25);
    checkLength(a[3], "User_Password", 50);
    checkLength(a[5], "User_Department", 25);
    if (!a[2].value.isNull()) {
        Statement taken(*this, "SELECT 1 FROM UserTable WHERE User_Name = ? AND User_ID IS NOT ?");
        if (taken.bind(1, a[2]).bind(2, a[0]).step())
            throw Failure(messages::loginInUse(a[2].value.toString()));
    }
    const QVariant password = a[3].value.isNull() ? QVariant() : QVariant(a[3].value.toString().toUtf8());
    Statement update(*this, "UPDATE UserTable SET User_Call_Name = ?, User_Name = ?, User_Password = ?, "
                            "User_Security_Level = ?, User_Department = ?, User_ID2 = ?, \"Timestamp\" = ? "
                            "WHERE User_ID = ? AND (?9 IS NULL OR \"Timestamp\" = ?9)");
    update.bind(1, a[1]).bind(2, a[2]).bind(3, FieldKind::Bytes, password).bind(4, a[4]).bind(5, a[5]).bind(6, a[6]);
    update.bind(7, FieldKind::Bytes, nextRowVersion()).bind(8, a[0]).bind(9, a[7]).run();
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate("SELECT 1 FROM UserTable WHERE User_ID = ?", QStringLiteral("User"), a[0].value);
    return oneValue(a[0].value);
}

// Categories ----------------------------------------------------------------

QList<Row> SqliteBackend::insertCategory(const Arguments& a)
{
    checkLength(a[0], "Category_Description", 25);
    Statement insert(*this, "INSERT INTO Category (Category_Description, Category_Security_Level, User_ID, "
                            "\"Timestamp\") VALUES (?, ?, ?, ?)");
    insert.bind(1, a[0]).bind(2, a[1]).bind(3, a[2]).bind(4, FieldKind::Bytes, nextRowVersion()).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateCategory(const Arguments& a)
{
    checkLength(a[1], "Category_Description", 25);
    Statement update(*this, "UPDATE Category SET Category_Description = ?, Category_Security_Level = ?, User_ID = ?, "
                            "\"Timestamp\" = ? WHERE Category_No = ? AND (?6 IS NULL OR \"Timestamp\" = ?6)");
    update.bind(1, a[1]).bind(2, a[2]).bind(3, a[3]).bind(4, FieldKind::Bytes, nextRowVersion());
    update.bind(5, a[0]).bind(6, a[4]).run();
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate("SELECT 1 FROM Category WHERE Category_No = ?", QStringLiteral("Category"), a[0].value);
    return oneValue(a[0].value);
}

// Documents -----------------------------------------------------------------

QList<Row> SqliteBackend::insertDocument(const Arguments& a)
{
    checkLength(a[1], "Document_Filename", 255);
    checkLength(a[2], "Document_Status", 3);
    checkLength(a[4], "Document_File_Size", 20);
    Statement category(*this, "SELECT 1 FROM Category WHERE Category_No = ?");
    if (!category.bind(1, a[0]).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Category"), a[0].value.toLongLong()));
    const QVariant containerId = a[3].value.isNull() ? QVariant() : QVariant(storeContainer(a[3].value));
    Statement insert(*this, QStringLiteral("INSERT INTO Document (Category_No, Document_Filename, Document_Status, "
                                           "Container_ID, Document_File_Size, User_ID, Last_Changed, \"Timestamp\") "
                                           "VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                                .arg(QLatin1String(nowUtc)));
    insert.bind(1, a[0]).bind(2, a[1]).bind(3, a[2]).bind(4, FieldKind::Integer, containerId).bind(5, a[4]);
    insert.bind(6, a[5]).bind(7, FieldKind::Bytes, nextRowVersion()).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateDocument(const Arguments& a)
{
    checkLength(a[1], "Document_Status", 3);
    checkLength(a[3], "Document_File_Size", 20);
    const char* const exists = "SELECT 1 FROM Document WHERE Document_No = ?";

    if (a[2].value.isNull()) {
        // Check-out: the content and its size stay as they are.
        Statement update(*this, QStringLiteral("UPDATE Document SET Document_Status = ?, User_ID = ?, "
                                               "Last_Changed = %1, \"Timestamp\" = ? WHERE Document_No = ? "
                                               "AND (?5 IS NULL OR \"Timestamp\" = ?5)")
                                    .arg(QLatin1String(nowUtc)));
        update.bind(1, a[1]).bind(2, a[4]).bind(3, FieldKind::Bytes, nextRowVersion()).bind(4, a[0]).bind(5, a[5]);
        update.run();
        if (sqlite3_changes(m_db) == 0)
            refuseUpdate(exists, QStringLiteral("Document"), a[0].value);
        return noOutputs();
    }

    Statement current(*this, "SELECT Container_ID FROM Document WHERE Document_No = ?");
    if (!current.bind(1, a[0]).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Document"), a[0].value.toLongLong()));
    const QVariant oldContainer = current.column(0, FieldKind::Integer);
    const qint64 newContainer = storeContainer(a[2].value);
    Statement update(*this, QStringLiteral("UPDATE Document SET Document_Status = ?, Container_ID = ?, "
                                           "Document_File_Size = ?, User_ID = ?, Last_Changed = %1, \"Timestamp\" = ? "
                                           "WHERE Document_No = ? AND (?7 IS NULL OR \"Timestamp\" = ?7)")
                                .arg(QLatin1String(nowUtc)));
    update.bind(1, a[1]).bind(2, FieldKind::Integer, newContainer).bind(3, a[3]).bind(4, a[4]);
    update.bind(5, FieldKind::Bytes, nextRowVersion()).bind(6, a[0]).bind(7, a[5]).run();
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate(exists, QStringLiteral("Document"), a[0].value);
    dropUnusedContainer(oldContainer);
    return noOutputs();
}

QList<Row> SqliteBackend::documentsOfCategory(const Arguments& a)
{
    using K = FieldKind;
    Statement select(*this, "SELECT d.Document_Filename, d.Document_Status, d.Last_Changed, u.User_Call_Name, "
                            "d.\"Timestamp\", d.Document_No, d.Document_File_Size, d.User_ID FROM Document d "
                            "LEFT JOIN UserTable u ON u.User_ID = d.User_ID WHERE d.Category_No = ? "
                            "ORDER BY d.Document_No");
    select.bind(1, a[0]);
    return select.rows({K::Text, K::Text, K::DateTime, K::Text, K::Bytes, K::Integer, K::Text, K::Integer});
}

QList<Row> SqliteBackend::documentContainer(const Arguments& a)
{
    Statement select(*this, "SELECT c.Document_Container FROM Document d "
                            "JOIN Container c ON c.Container_ID = d.Container_ID WHERE d.Document_No = ?");
    select.bind(1, a[0]);
    return select.rows({FieldKind::Blob});
}

QList<Row> SqliteBackend::findDocuments(const Arguments& a)
{
    using K = FieldKind;
    const QString text = a[0].value.toString();
    // The trigram index needs three characters to look anything up.
    const QString folded = foldedLikeCompare(text);
    const bool useIndex = folded.toUcs4().size() >= 3 && hasNameIndex();
    const char* const columns = "SELECT c.Category_Description, c.Category_No, d.Document_No, d.Document_Status, "
                                "d.Document_Filename ";
    const char* const order = " ORDER BY c.Category_Description, d.Document_Filename, d.Document_No";
    QList<Row> rows;
    if (useIndex) {
        Statement select(*this, QLatin1String(columns)
                                    + QLatin1String("FROM Document_Name_Index JOIN Document d ON d.Document_No = "
                                                    "Document_Name_Index.rowid JOIN Category c ON c.Category_No = "
                                                    "d.Category_No WHERE Document_Name_Index MATCH ? AND "
                                                    "c.Category_Security_Level >= ?")
                                    + QLatin1String(order));
        select.bind(1, K::Text, ftsPhrase(folded)).bind(2, a[1]);
        rows = select.rows({K::Text, K::Integer, K::Integer, K::Text, K::Text});
    } else {
        // Without the index every name is read; the folded compare in SQL
        // spares building rows for the names that do not match.
        Statement select(*this, QLatin1String(columns)
                                    + QLatin1String("FROM Document d JOIN Category c ON c.Category_No = d.Category_No "
                                                    "WHERE c.Category_Security_Level >= ? AND (?2 = '' OR "
                                                    "instr(tessivar_fold_case(d.Document_Filename), ?2) > 0)")
                                    + QLatin1String(order));
        select.bind(1, a[1]).bind(2, K::Text, folded.isEmpty() ? QStringLiteral("") : folded);
        rows = select.rows({K::Text, K::Integer, K::Integer, K::Text, K::Text});
    }
    // Matched here rather than with LIKE: every character of the text is
    // literal, and letter case is folded beyond ASCII. The index only narrows
    // the candidates; this compare decides.
    if (!text.isEmpty()) {
        rows.removeIf([&text](const Row& row) { return !row[4].toString().contains(text, Qt::CaseInsensitive); });
    }
    return rows;
}

bool SqliteBackend::hasNameIndex()
{
    if (!m_hasNameIndex) {
        Statement exists(*this, "SELECT count(*) FROM sqlite_master WHERE name = 'Document_Name_Index'");
        m_hasNameIndex = exists.step() && exists.column(0, FieldKind::Integer).toInt() > 0;
    }
    return *m_hasNameIndex;
}

// Activity log --------------------------------------------------------------

QList<Row> SqliteBackend::insertLogEntry(const Arguments& a)
{
    checkLength(a[1], "Log_Description", 255);
    checkLength(a[2], "Document_File_Size", 20);
    checkLength(a[5], "Status", 3);
    Statement document(*this, "SELECT Container_ID FROM Document WHERE Document_No = ?");
    if (!document.bind(1, a[0]).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Document"), a[0].value.toLongLong()));
    // Adding and checking in are the events that set new content: their entries
    // keep the content as it then stood, shared with the document, not copied.
    const QString description = a[1].value.toString();
    const bool keepsVersion = description.startsWith(QLatin1String("New File:"))
        || description.startsWith(QLatin1String("IN:"));
    const QVariant containerId = keepsVersion ? document.column(0, FieldKind::Integer) : QVariant();
    Statement insert(*this, QStringLiteral("INSERT INTO LogTable (Document_No, Log_Description, Document_File_Size, "
                                           "User_ID, Category_No, Status, Logged_At, Container_ID) "
                                           "VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                                .arg(QLatin1String(nowUtc)));
    insert.bind(1, a[0]).bind(2, a[1]).bind(3, a[2]).bind(4, a[3]).bind(5, a[4]).bind(6, a[5]);
    insert.bind(7, FieldKind::Integer, containerId).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::documentLog(const Arguments& a)
{
    using K = FieldKind;
    Statement select(*this, "SELECT l.Document_No, l.Log_Description, l.Logged_At, u.User_Call_Name, "
                            "l.Document_File_Size FROM LogTable l LEFT JOIN UserTable u ON u.User_ID = l.User_ID "
                            "WHERE l.Document_No = ? ORDER BY l.Log_No");
    select.bind(1, a[0]);
    return select.rows({K::Integer, K::Text, K::DateTime, K::Text, K::Text});
}

QList<Row> SqliteBackend::documentVersions(const Arguments& a)
{
    using K = FieldKind;
    Statement select(*this, "SELECT l.Log_No, l.Document_No, l.Log_Description, l.Logged_At, l.Document_File_Size, "
                            "u.User_Call_Name FROM LogTable l LEFT JOIN UserTable u ON u.User_ID = l.User_ID "
                            "WHERE l.Document_No = ? AND l.Container_ID IS NOT NULL ORDER BY l.Log_No");
    select.bind(1, a[0]);
    return select.rows({K::Integer, K::Integer, K::Text, K::DateTime, K::Text, K::Text});
}

QList<Row> SqliteBackend::versionContainer(const Arguments& a)
{
    Statement select(*this, "SELECT c.Document_Container FROM LogTable l "
                            "JOIN Container c ON c.Container_ID = l.Container_ID WHERE l.Log_No = ?");
    select.bind(1, a[0]);
    return select.rows({FieldKind::Blob});
}

// Import list ---------------------------------------------------------------

QList<Row> SqliteBackend::insertImportEntry(const Arguments& a)
{
    checkLength(a[0], "ImportList_Path", 255);
    Statement insert(*this, "INSERT INTO ImportDocList (ImportList_Path, Category_No, User_ID, Document_No) "
                            "VALUES (?, ?, ?, ?)");
    insert.bind(1, a[0]).bind(2, a[1]).bind(3, a[2]).bind(4, a[3]).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::importEntriesOfUser(const Arguments& a)
{
    using K = FieldKind;
    Statement select(*this, "SELECT i.ImportList_No, i.ImportList_Path, i.Category_No, c.Category_Description, "
                            "i.Document_No FROM ImportDocList i LEFT JOIN Category c ON c.Category_No = i.Category_No "
                            "WHERE i.User_ID = ? ORDER BY i.ImportList_No");
    select.bind(1, a[0]);
    return select.rows({K::Integer, K::Text, K::Integer, K::Text, K::Integer});
}

QList<Row> SqliteBackend::deleteImportEntry(const Arguments& a)
{
    Statement remove(*this, "DELETE FROM ImportDocList WHERE ImportList_No = ?");
    remove.bind(1, a[0]).run();
    if (sqlite3_changes(m_db) == 0)
        throw Failure(messages::doesNotExist(QStringLiteral("Import list entry"), a[0].value.toLongLong()));
    return noOutputs();
}

} // namespace data
