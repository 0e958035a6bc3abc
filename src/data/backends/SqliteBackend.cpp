#include "data/backends/SqliteBackend.h"
#include "data/backends/StorableText.h"

#include "data/LogTexts.h"
#include "data/ProcedureParameters.h"
#include "data/backends/SqliteCheckpointer.h"
#include "data/backends/SqliteStatement.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace data {

using platform::Failure;

namespace {

// An SQL expression, not a value. It is spliced through %1 into statement texts, so SQLite stamps
// each row when the statement runs, in UTC, as year-month-day hours:minutes:seconds with
// fractional seconds. Because the text is fixed, the statement texts built with it stay the same
// from call to call.
const char* const nowUtc = "strftime('%Y-%m-%d %H:%M:%f', 'now')";

// Refuses a text longer than the column allows, naming the column in the message. The length is
// counted in QString UTF-16 units. For example, a 26-character login checked against 25 throws
// tooLong("User_Name", 25). A null argument always passes, so the column may stay NULL.
void checkLength(const Argument& argument, const char* column, int maxLength)
{
    if (argument.value.isNull())
        return;
    if (argument.value.toString().size() > maxLength)
        throw Failure(messages::tooLong(QString::fromLatin1(column), maxLength));
}

// Procedures read their arguments by parameter name; the return value takes
// no argument, so a parameter's position is one past its argument.
const Argument& argument(const QList<Argument>& arguments, int position)
{
    // Parameter position 1 reads arguments[0]; for example, position 3 reads the third argument.
    // callProcedure() has already matched the list's size to the procedure's input count before
    // any member reads it.
    return arguments[position - 1];
}

// The shape of a procedure's return value: one row holding one column, such as a new id or the key
// that was updated.
QList<Row> oneValue(const QVariant& value)
{
    return {Row{value}};
}

// One row with no columns, for procedures that change data but return nothing. It differs from the
// empty list that the readers below return when nothing is found.
QList<Row> noOutputs()
{
    return {Row{}};
}

// A vault holds every login's password. Its file is made here, for its owner
// only, before SQLite opens it; SQLite gives the -wal, -shm and journal files
// the permissions of the database file.
void createOwnerOnly(const QString& path, const QByteArray& file)
{
    // O_CREAT with O_EXCL creates the file only if no file of that name exists, with mode 0600
    // further narrowed by the umask. O_CLOEXEC keeps the descriptor from leaking into child
    // processes.
    const int descriptor = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The descriptor is only needed to create the file empty. It is closed at once, and SQLite
    // opens the file itself right afterwards.
    if (descriptor >= 0) {
        ::close(descriptor);
        return;
    }
    // An existing file is left with whatever permissions it has and is opened as it is. Any other
    // error, such as a missing directory, throws with the system's text for errno.
    if (errno != EEXIST)
        throw Failure(QStringLiteral("Cannot create the vault file %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// The text in one letter case, character by character as QString's
// case-ignoring compare folds it (QString::toCaseFolded may expand a
// character into two, which that compare never does). Names in the index are
// folded this way, so a name the compare matches always holds every trigram
// of the folded fragment.
QString foldedLikeCompare(const QString& text)
{
    // Works on code points rather than UTF-16 units, so a character outside the basic plane is
    // folded as a whole. One code point always maps to one, so the text keeps its length in
    // characters; for example, 'Ä' becomes 'ä'.
    QList<uint> characters = text.toUcs4();
    for (uint& character : characters)
        character = QChar::toCaseFolded(char32_t(character));
    // QList<uint> holds 32-bit elements like char32_t, so the list's buffer can be read as UCS-4
    // directly.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}

// tessivar_fold_case(text): foldedLikeCompare for the name index's triggers.
void foldCase(sqlite3_context* context, int, sqlite3_value** values)
{
    // NULL in gives NULL out, so a document row without a name also has no folded name.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count describes the
    // UTF-8 form just fetched.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray folded = foldedLikeCompare(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since folded is destroyed when this function
    // returns.
    sqlite3_result_text64(context, folded.constData(), sqlite3_uint64(folded.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The fragment as one FTS5 string, so that the trigram index looks for it
// as a whole, every character literal.
QString ftsPhrase(const QString& text)
{
    // Each double quote inside is doubled, and the whole is put in quotes. For example, ab"c
    // becomes "ab""c", and words such as AND or a trailing * stay plain text instead of FTS5
    // operators.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

SqliteBackend::SqliteBackend(const QString& path, Open open)
{
    // The absolute path is used for the file creation, for SQLite and for the checkpointer alike,
    // so all three name the same file whatever the working directory is.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    // Only Create makes the file. The flags below never include SQLITE_OPEN_CREATE, so ReadWrite
    // and ReadOnly fail on a file that is missing instead of making an empty vault.
    if (open == Open::Create)
        createOwnerOnly(path, file);
    const int flags = open == Open::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    m_readOnly = open == Open::ReadOnly;
    // sqlite3_open_v2 usually hands back a handle even when it fails. The message is read from
    // that handle before it is closed; only when no handle came back is the cause taken to be
    // memory.
    if (sqlite3_open_v2(file.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // sqlite3_close accepts a null handle and does nothing with it.
        sqlite3_close(m_db);
        throw Failure(QStringLiteral("Cannot open the vault file %1: %2").arg(path, reason));
    }
    // The statement cache is bound to this connection and is made only once the open has
    // succeeded. Every SqliteStatement built on *m_statements goes through it.
    m_statements = std::make_unique<SqliteStatementCache>(m_db);
    // Any Failure from the setup below is reported as a failure to open this path, after what was
    // built so far has been torn down.
    try {
        // Only read-write sessions switch the journal to WAL and get a checkpointer. A ReadOnly
        // session leaves m_checkpointer empty, which commit() and waitForCheckpoint() test for.
        if (open == Open::ReadOnly) {
            // Looking must not change the file: no switch of its journal mode.
            execute("PRAGMA query_only = ON");
        } else {
            // WAL lets readers go on while one writer works.
            execute("PRAGMA journal_mode = WAL");
            // In WAL mode, NORMAL skips the disk sync at each commit. A power loss can then lose
            // the last commits, but it leaves the file consistent.
            execute("PRAGMA synchronous = NORMAL");
            // The checkpointer is given the absolute file path and works on that file.
            m_checkpointer = std::make_unique<SqliteCheckpointer>(file);
            // SQLite calls onCommit after each commit that wrote to the log, with the checkpointer
            // as its context pointer. The destructor removes this hook before the checkpointer is
            // destroyed.
            sqlite3_wal_hook(m_db, &SqliteCheckpointer::onCommit, m_checkpointer.get());
        }
        // SQLite checks foreign keys only when each connection asks for it, so every open sets
        // this, read-only sessions included.
        execute("PRAGMA foreign_keys = ON");
        // The timeout lets a writer wait for another's commit instead of
        // failing at once.
        setBusyTimeout(10000);
        // Innocuous: the name index's triggers call it, also where the
        // schema is not trusted.
        if (sqlite3_create_function_v2(m_db, "tessivar_fold_case", 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &foldCase,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throwSqliteFailure(m_db);
    } catch (const Failure& failure) {
        // The cache's statements must be finalized before the connection closes; otherwise
        // sqlite3_close refuses to close it.
        m_statements.reset();
        m_checkpointer.reset();
        sqlite3_close(m_db);
        // The inner message is kept, with the path put in front of it.
        throw Failure(QStringLiteral("Cannot open the vault file %1: %2").arg(path, failure.message()));
    }

    // The keys are lower case because callProcedure() looks names up lowered. Each value pairs the
    // member that carries out the procedure with the number of inputs it expects, as declared in
    // ProcedureParameters.
    m_procedures = {
        {QStringLiteral("usp_i_usertable"), {&SqliteBackend::insertUser, params::usp_i_UserTable::inputCount}},
        {QStringLiteral("usp_u_usertable"), {&SqliteBackend::updateUser, params::usp_u_UserTable::inputCount}},
        {QStringLiteral("usp_i_category"), {&SqliteBackend::insertCategory, params::usp_i_Category::inputCount}},
        {QStringLiteral("usp_u_category"), {&SqliteBackend::updateCategory, params::usp_u_Category::inputCount}},
        {QStringLiteral("usp_i_document"), {&SqliteBackend::insertDocument, params::usp_i_Document::inputCount}},
        {QStringLiteral("usp_u_document"), {&SqliteBackend::updateDocument, params::usp_u_Document::inputCount}},
        {QStringLiteral("usp_q_document_administration"),
         {&SqliteBackend::documentsOfCategory, params::usp_q_Document_Administration::inputCount}},
        {QStringLiteral("usp_q_document_container"),
         {&SqliteBackend::documentContainer, params::usp_q_Document_Container::inputCount}},
        {QStringLiteral("usp_q_find_document"),
         {&SqliteBackend::findDocuments, params::usp_q_Find_Document::inputCount}},
        {QStringLiteral("usp_i_logtable"), {&SqliteBackend::insertLogEntry, params::usp_i_LogTable::inputCount}},
        {QStringLiteral("usp_q_document_log"), {&SqliteBackend::documentLog, params::usp_q_Document_Log::inputCount}},
        {QStringLiteral("usp_q_document_container_history"),
         {&SqliteBackend::documentVersions, params::usp_q_Document_Container_History::inputCount}},
        {QStringLiteral("usp_q_log_document_container"),
         {&SqliteBackend::versionContainer, params::usp_q_Log_Document_Container::inputCount}},
        {QStringLiteral("usp_i_importdoclist"),
         {&SqliteBackend::insertImportEntry, params::usp_i_ImportDocList::inputCount}},
        {QStringLiteral("usp_q_importdoclist"),
         {&SqliteBackend::importEntriesOfUser, params::usp_q_ImportDocList::inputCount}},
        {QStringLiteral("usp_d_importdoclist"),
         {&SqliteBackend::deleteImportEntry, params::usp_d_ImportDocList::inputCount}},
        {QStringLiteral("usp_u_document_release"),
         {&SqliteBackend::releaseCheckOut, params::usp_u_Document_Release::inputCount}},
        {QStringLiteral("usp_q_checked_out_documents"),
         {&SqliteBackend::checkedOutDocuments, params::usp_q_Checked_Out_Documents::inputCount}},
        {QStringLiteral("usp_q_released_check_out"),
         {&SqliteBackend::releasedCheckOut, params::usp_q_Released_Check_Out::inputCount}},
        {QStringLiteral("usp_i_export_base"),
         {&SqliteBackend::insertExportBase, params::usp_i_Export_Base::inputCount}},
        {QStringLiteral("usp_q_export_base"), {&SqliteBackend::exportBase, params::usp_q_Export_Base::inputCount}},
        {QStringLiteral("usp_u_document_check_in_unchanged"),
         {&SqliteBackend::checkInUnchanged, params::usp_u_Document_Check_In_Unchanged::inputCount}},
        {QStringLiteral("usp_i_container_chunk"),
         {&SqliteBackend::insertContainerChunk, params::usp_i_Container_Chunk::inputCount}},
        {QStringLiteral("usp_i_document_chunked"),
         {&SqliteBackend::insertDocumentChunked, params::usp_i_Document_Chunked::inputCount}},
        {QStringLiteral("usp_u_document_chunked"),
         {&SqliteBackend::updateDocumentChunked, params::usp_u_Document_Chunked::inputCount}},
        {QStringLiteral("usp_q_container_chunk"),
         {&SqliteBackend::containerChunk, params::usp_q_Container_Chunk::inputCount}},
    };
}

SqliteBackend::~SqliteBackend()
{
    // A transaction that reached SQLite is undone here. sqlite3_exec is called directly and its
    // result ignored, since a destructor must not throw.
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The kept statements are finalized while the connection is still open.
    m_statements.reset();
    // Its connection goes first: the last one to close finishes the log.
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    // Runs only after the hook is gone, so no commit can reach a destroyed checkpointer.
    m_checkpointer.reset();
    // close_v2 puts off the actual close until any statement still open elsewhere is finalized,
    // instead of failing.
    sqlite3_close_v2(m_db);
}

// Runs a fixed command to its end, through the same cache as every other fixed statement text.
void SqliteBackend::execute(const char* sql)
{
    SqliteStatement(*m_statements, sql).run();
}

void SqliteBackend::setBusyTimeout(int milliseconds)
{
    // When another connection holds a lock, SQLite retries for up to this many milliseconds before
    // the call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, milliseconds);
}

// A transaction takes the write lock when its first call runs, not here: the
// New button's batch begins before its file dialog opens, and holding the
// lock meanwhile would make every other program's change wait for the user.
// It takes the lock before it reads anything: a transaction that read first
// and then wants to write cannot wait for another writer (its snapshot would
// be stale afterwards), so SQLite refuses it at once instead of waiting.
void SqliteBackend::beginTransaction()
{
    // Transactions do not nest. A second begin throws and leaves the open transaction as it was.
    if (m_inTransaction)
        throw Failure(messages::transactionAlreadyOpen());
    // Nothing is sent to SQLite here. A transaction that runs no calls is committed or rolled back
    // without ever touching the file.
    m_inTransaction = true;
    m_begun = false;
}

void SqliteBackend::ensureBegun()
{
    // Outside a transaction each call runs on its own, and once BEGIN has been sent there is
    // nothing more to do.
    if (!m_inTransaction || m_begun)
        return;
    // A read-only session never writes, so its plain BEGIN takes no lock until it reads. BEGIN
    // IMMEDIATE takes the write lock now, waiting up to the busy timeout for another writer to
    // finish.
    execute(m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
    int spilled = 0;
    int highest = 0;
    // With the reset flag set to 1, reading the counter also zeroes it, so the value read in
    // commit() counts only the pages this transaction spilled. The values read here are discarded.
    sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 1); // counts from here
    // Set only after BEGIN succeeded. A BEGIN that throws leaves m_begun false, so rollback()
    // sends no ROLLBACK for it.
    m_begun = true;
}

void SqliteBackend::commit()
{
    if (!m_inTransaction)
        throw Failure(messages::noTransactionToCommit());
    // A transaction whose BEGIN was never sent has nothing to commit in SQLite; only the flags are
    // cleared.
    if (m_begun) {
        // A change larger than the page cache went to the log before the
        // commit; committing it reads all of that back to checksum it, a
        // gigabyte for a large document. And around the checkpoint of a
        // large change, a commit can wait for the disk. Such commits run
        // beside the window.
        int spilled = 0;
        int highest = 0;
        // Reads the spills counted since ensureBegun() reset the counter. For example, with no
        // spills and a checkpointer that reports no wait, the commit runs directly.
        sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 1);
        // A read-only session has no checkpointer and never waits on one.
        const bool mayWait = m_checkpointer && m_checkpointer->commitMayWait();
        if (spilled > 0 || mayWait)
            runWhileWaiting([this] { execute("COMMIT"); });
        else
            execute("COMMIT");
    }
    // Reached only when COMMIT returned. A COMMIT that throws leaves the transaction marked open,
    // so the caller can still call rollback().
    m_inTransaction = false;
    m_begun = false;
}

void SqliteBackend::rollback()
{
    if (!m_inTransaction)
        throw Failure(messages::noTransactionToRollBack());
    // The flags are cleared before ROLLBACK is sent, so the backend counts as out of the
    // transaction even if ROLLBACK throws. std::exchange reads m_begun and resets it in one step.
    m_inTransaction = false;
    const bool begun = std::exchange(m_begun, false);
    // SQLite may already have rolled back on its own (for example after a full disk).
    if (begun && !sqlite3_get_autocommit(m_db))
        execute("ROLLBACK");
}

QList<Row> SqliteBackend::readTable(VaultTable table)
{
    // Inside a transaction the read shares its snapshot; outside one, each SELECT sees the vault
    // as it is at that moment.
    ensureBegun();
    using K = FieldKind;
    // Every table other than UserTable is read as the category list.
    if (table == VaultTable::UserTable) {
        SqliteStatement select(*m_statements,
                               "SELECT User_ID, User_Call_Name, User_Name, User_Password, User_Security_Level, "
                               "User_Department, User_ID2, \"Timestamp\" FROM UserTable ORDER BY User_ID");
        // One kind for each selected column, in order. The row version ("Timestamp") comes back as
        // its raw eight bytes.
        return select.rows({K::Integer, K::Text, K::Text, K::Bytes, K::SmallInt, K::Text, K::Integer, K::Bytes});
    }
    // The LEFT JOIN keeps categories whose user is missing or NULL, with a NULL name. The call
    // name is cut to its first 25 characters.
    SqliteStatement select(*m_statements,
                           "SELECT c.Category_No, c.Category_Description, c.Category_Security_Level, c.User_ID, "
                           "c.\"Timestamp\", substr(u.User_Call_Name, 1, 25) FROM Category c "
                           "LEFT JOIN UserTable u ON u.User_ID = c.User_ID ORDER BY c.Category_No");
    return select.rows({K::Integer, K::Text, K::SmallInt, K::Integer, K::Bytes, K::Text});
}

QList<Row> SqliteBackend::callProcedure(const QString& name, const QList<Argument>& arguments)
{
    // Names match in any letter case; for example, USP_I_Category finds usp_i_category.
    const auto found = m_procedures.constFind(name.toLower());
    if (found == m_procedures.cend())
        throw Failure(messages::unknownProcedure(name));
    const auto [procedure, argumentCount] = *found;
    // The count must match exactly: too few and too many arguments are both refused before any SQL
    // runs.
    if (arguments.size() != argumentCount)
        throw Failure(messages::wrongArgumentCount(name, argumentCount, arguments.size()));
    requireStorableText(arguments);
    // A change outside a transaction is one of its own, which takes the write
    // lock first for the reason given at beginTransaction().
    const bool ownTransaction =
        !m_inTransaction && !m_readOnly && !name.startsWith(QLatin1String("usp_q_"), Qt::CaseInsensitive);
    // ownTransaction holds only for a procedure whose name does not start with usp_q_, called
    // outside a transaction in a read-write session. For example, usp_i_document there runs
    // between BEGIN IMMEDIATE and COMMIT, while usp_q_find_document runs in a savepoint. Inside a
    // transaction, ensureBegun() first sends the deferred BEGIN so that the savepoint nests in it;
    // outside one, it does nothing.
    ensureBegun();
    // A savepoint opened outside any transaction starts one itself, so queries outside
    // transactions are also undone as a whole if they fail.
    execute(ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT procedure_call");
    try {
        // Calls the member found in m_procedures on this object. Any throw, from the member or
        // from the COMMIT or RELEASE, goes to the handler below.
        QList<Row> result = (this->*procedure)(arguments);
        // A failing COMMIT or RELEASE is handled like a failing procedure.
        execute(ownTransaction ? "COMMIT" : "RELEASE procedure_call");
        return result;
    } catch (...) {
        if (ownTransaction) {
            // SQLite may already have rolled back on its own; a ROLLBACK is sent only while a
            // transaction is still open. Its result is ignored so that the first error is the one
            // rethrown.
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes only this procedure's writes and keeps the outer transaction
            // open; RELEASE then removes the savepoint. Errors are ignored here as well.
            sqlite3_exec(m_db, "ROLLBACK TO procedure_call; RELEASE procedure_call", nullptr, nullptr, nullptr);
        }
        // The original exception reaches the caller unchanged.
        throw;
    }
}

int SqliteBackend::keptStatementCount() const
{
    // The number of statements the cache keeps for this connection.
    return m_statements->size();
}

void SqliteBackend::waitForCheckpoint()
{
    // A read-only session has no checkpointer, so there is nothing to wait for.
    if (m_checkpointer)
        m_checkpointer->waitUntilIdle();
}

QList<Row> SqliteBackend::inspect(const QString& sql, const QList<Argument>& arguments)
{
    // Inside a transaction the statement belongs to it, so that a check sees
    // one moment of the vault.
    ensureBegun();
    // Built on the connection rather than the cache, so ad hoc SQL is never kept for reuse.
    SqliteStatement statement(m_db, sql);
    // Arguments bind to positions 1, 2, … in list order.
    for (int index = 0; index < arguments.size(); ++index)
        statement.bind(index + 1, arguments[index]);
    QList<Row> rows;
    // Collects every row in the order SQLite yields them; a statement without rows gives an empty
    // list.
    while (statement.step())
        rows.append(statement.storedRow());
    return rows;
}

int SqliteBackend::schemaVersion()
{
    // Looks the table up first, because a SELECT from a missing table would fail to prepare.
    SqliteStatement hasTable(*m_statements,
                             "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'vault_info'");
    // Zero means no schema at all, as in a newly created, empty file.
    if (!hasTable.step() || hasTable.column(0, FieldKind::Integer).toInt() == 0)
        return 0;
    SqliteStatement version(*m_statements, "SELECT max(schema_version) FROM vault_info");
    // The highest recorded step wins, so the table may keep one row for each step applied.
    return version.step() ? version.column(0, FieldKind::Integer).toInt() : 0;
}

void SqliteBackend::applySchemaStep(int version, const QString& script)
{
    // The step needs its own BEGIN IMMEDIATE and COMMIT, which cannot nest in a running
    // transaction.
    if (m_inTransaction)
        throw Failure(messages::schemaChangeInTransaction());
    // The script may create or drop the name index, so the next search asks SQLite again.
    m_hasNameIndex.reset();
    // Kept statements would recompile themselves, but one over a table the
    // step drops would keep the old table's pages pinned until then.
    m_statements->clear();
    // Sent directly, not through ensureBegun(), since m_inTransaction stays false during the step.
    execute("BEGIN IMMEDIATE");
    try {
        // Two programs may open an older vault at once: the write lock taken
        // above makes the second wait for the first one's step, after which
        // there is nothing left to do.
        if (schemaVersion() >= version) {
            // The COMMIT releases the write lock even though nothing was changed.
            execute("COMMIT");
            return;
        }
        // On failure, sqlite3_exec hands over a message that this code owns and must free.
        char* error = nullptr;
        // Runs every statement in the script in order and stops at the first one that fails.
        if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message is copied before it is freed.
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            throw Failure(message);
        }
        // A script that forgot to record its version would be run again on
        // the next start; refuse it while its changes can still be undone.
        if (schemaVersion() != version)
            throw Failure(messages::schemaVersionNotRecorded(version));
        // The script's changes and its version row become visible together, or not at all.
        execute("COMMIT");
    } catch (const Failure& failure) {
        // Errors from ROLLBACK are ignored so that the step's own failure is the one reported,
        // with its version number.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Failure(messages::schemaStepFailed(version, failure.message()));
    }
}

QByteArray SqliteBackend::nextRowVersion()
{
    // Raises the counter and reads the new value in one statement. Inside the caller's transaction
    // or savepoint, an increment made by a call that later throws is undone with the rest.
    SqliteStatement next(*m_statements, "UPDATE row_version_counter SET value = value + 1 RETURNING value");
    // A counter table without a row updates nothing and yields no row.
    if (!next.step())
        throw Failure(QStringLiteral("The vault has no row version counter."));
    // Eight bytes, most significant first, so comparing the bytes orders them as the numbers. For
    // example, 258 becomes 00 00 00 00 00 00 01 02.
    QByteArray version(8, Qt::Uninitialized);
    qToBigEndian<qint64>(sqlite3_int64(next.column(0, FieldKind::Integer).toLongLong()), version.data());
    return version;
}

// Called after an update that matched no row, and always throws. If the row exists, only its
// version can have differed, so the message says the row changed; otherwise it says the row does
// not exist.
void SqliteBackend::refuseUpdate(const char* existsSql, const QString& entity, const QVariant& key)
{
    SqliteStatement exists(*m_statements, existsSql);
    exists.bind(1, FieldKind::Integer, key);
    if (exists.step())
        throw Failure(messages::rowChanged());
    throw Failure(messages::doesNotExist(entity, key.toLongLong()));
}

qint64 SqliteBackend::storeContainer(const QVariant& container)
{
    SqliteStatement insert(*m_statements, "INSERT INTO Container (Document_Container) VALUES (?)");
    // The whole content goes into one blob row; the row's new id is returned.
    insert.bind(1, FieldKind::Blob, container).run();
    return sqlite3_last_insert_rowid(m_db);
}

QByteArray SqliteBackend::wholeContainer(const QVariant& containerId)
{
    SqliteStatement whole(*m_statements, "SELECT Document_Container FROM Container WHERE Container_ID = ?");
    // An id that names no container gives empty content.
    if (!whole.bind(1, FieldKind::Integer, containerId).step())
        return {};
    QByteArray container = whole.column(0, FieldKind::Blob).toByteArray();
    // A non-empty blob is content stored whole.
    if (!container.isEmpty())
        return container;
    // An empty blob marks content stored in chunks. These are joined in Chunk_No order; for
    // example, chunks 0, 1 and 2 are appended one after another. A content that is empty and has
    // no chunks comes back empty.
    SqliteStatement chunks(*m_statements, "SELECT Data FROM Container_Chunk WHERE Container_ID = ? ORDER BY Chunk_No");
    chunks.bind(1, FieldKind::Integer, containerId);
    while (chunks.step())
        container.append(chunks.column(0, FieldKind::Blob).toByteArray());
    return container;
}

void SqliteBackend::checkUnusedChunkedContainer(const Argument& containerId)
{
    // ?1 is bound once and used three times. The container must exist, hold an empty blob and have
    // at least one chunk.
    SqliteStatement chunked(*m_statements, "SELECT 1 FROM Container k WHERE k.Container_ID = ?1 "
                                  "AND length(k.Document_Container) = 0 "
                                  "AND EXISTS (SELECT 1 FROM Container_Chunk c WHERE c.Container_ID = ?1)");
    // A null id is refused before anything is bound, and the message shows it as NULL.
    if (containerId.value.isNull() || !chunked.bind(1, FieldKind::Integer, containerId.value).step())
        throw Failure(QStringLiteral("Content %1 does not exist or was not stored in chunks.")
                          .arg(containerId.value.isNull() ? QStringLiteral("NULL") : containerId.value.toString()));
    // Only content that no document and no log entry uses yet may receive chunks or be attached.
    // For example, a container already attached to a document is refused.
    SqliteStatement used(*m_statements, "SELECT 1 WHERE EXISTS (SELECT 1 FROM Document WHERE Container_ID = ?1) "
                               "OR EXISTS (SELECT 1 FROM LogTable WHERE Container_ID = ?1)");
    if (used.bind(1, FieldKind::Integer, containerId.value).step())
        throw Failure(QStringLiteral("Content %1 is in use and cannot be changed.").arg(containerId.value.toString()));
}

void SqliteBackend::dropUnusedContainer(const QVariant& containerId)
{
    // Documents without content have a null container, and there is nothing to drop.
    if (containerId.isNull())
        return;
    // The row is deleted only when nothing refers to it any more. A container that a log entry
    // keeps as an old version stays.
    SqliteStatement drop(*m_statements, "DELETE FROM Container WHERE Container_ID = ?1 "
                                        "AND NOT EXISTS (SELECT 1 FROM LogTable WHERE Container_ID = ?1) "
                                        "AND NOT EXISTS (SELECT 1 FROM Document WHERE Container_ID = ?1)");
    drop.bind(1, FieldKind::Integer, containerId).run();
}

// Users ---------------------------------------------------------------------

QList<Row> SqliteBackend::insertUser(const Arguments& a)
{
    using P = params::usp_i_UserTable;
    // Each argument is read by its parameter position from ProcedureParameters, not by its place
    // in the SQL.
    const Argument& callName = argument(a, P::ivc_User_Call_Name);
    const Argument& login = argument(a, P::ivc_User_Name);
    const Argument& password = argument(a, P::ivc_User_Password);
    const Argument& securityLevel = argument(a, P::ii_User_Security_Level);
    const Argument& department = argument(a, P::ivc_User_Department);
    const Argument& userId2 = argument(a, P::ii_User_ID2);

    // The limits checked here are 50, 25, 50 and 25 characters.
    checkLength(callName, "User_Call_Name", 50);
    checkLength(login, "User_Name", 25);
    checkLength(password, "User_Password", 50);
    checkLength(department, "User_Department", 25);
    // A login already in use is refused with its own message. Null logins are not checked, so any
    // number of users may have none.
    if (!login.value.isNull()) {
        SqliteStatement taken(*m_statements, "SELECT 1 FROM UserTable WHERE User_Name = ?");
        if (taken.bind(1, login).step())
            throw Failure(messages::loginInUse(login.value.toString()));
    }
    // The password is stored as its UTF-8 bytes; a null password stays NULL.
    const QVariant passwordBytes = password.value.isNull() ? QVariant() : QVariant(password.value.toString().toUtf8());
    SqliteStatement insert(*m_statements,
                           "INSERT INTO UserTable (User_Call_Name, User_Name, User_Password, User_Security_Level, "
                           "User_Department, User_ID2, \"Timestamp\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, callName).bind(2, login).bind(3, FieldKind::Bytes, passwordBytes).bind(4, securityLevel);
    // Each insert gives the row a fresh version from the shared counter.
    insert.bind(5, department).bind(6, userId2).bind(7, FieldKind::Bytes, nextRowVersion()).run();
    // The new User_ID is returned as an int.
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateUser(const Arguments& a)
{
    using P = params::usp_u_UserTable;
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& callName = argument(a, P::ivc_User_Call_Name);
    const Argument& login = argument(a, P::ivc_User_Name);
    const Argument& password = argument(a, P::ivc_User_Password);
    const Argument& securityLevel = argument(a, P::ii_User_Security_Level);
    const Argument& department = argument(a, P::ivc_User_Department);
    const Argument& userId2 = argument(a, P::ii_User_ID2);
    const Argument& rowVersion = argument(a, P::its_TimeStamp);

    checkLength(callName, "User_Call_Name", 50);
    checkLength(login, "User_Name", 25);
    checkLength(password, "User_Password", 50);
    checkLength(department, "User_Department", 25);
    if (!login.value.isNull()) {
        // "IS NOT ?" leaves the user being updated out of the check. With a null userId, no row is
        // left out.
        SqliteStatement taken(*m_statements, "SELECT 1 FROM UserTable WHERE User_Name = ? AND User_ID IS NOT ?");
        if (taken.bind(1, login).bind(2, userId).step())
            throw Failure(messages::loginInUse(login.value.toString()));
    }
    const QVariant passwordBytes = password.value.isNull() ? QVariant() : QVariant(password.value.toString().toUtf8());
    // When ?9 is NULL the version is not compared and the update overwrites. Otherwise, the row
    // changes only if its stored version equals the one the caller read.
    SqliteStatement update(*m_statements,
                           "UPDATE UserTable SET User_Call_Name = ?, User_Name = ?, User_Password = ?, "
                           "User_Security_Level = ?, User_Department = ?, User_ID2 = ?, \"Timestamp\" = ? "
                           "WHERE User_ID = ? AND (?9 IS NULL OR \"Timestamp\" = ?9)");
    update.bind(1, callName).bind(2, login).bind(3, FieldKind::Bytes, passwordBytes).bind(4, securityLevel);
    update.bind(5, department).bind(6, userId2).bind(7, FieldKind::Bytes, nextRowVersion()).bind(8, userId);
    update.bind(9, rowVersion).run();
    // nextRowVersion() ran while the arguments were bound, before run(), so sqlite3_changes counts
    // this UPDATE's rows. Zero means the row is missing or has a newer version.
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate("SELECT 1 FROM UserTable WHERE User_ID = ?", QStringLiteral("User"), userId.value);
    // Returns the key the caller passed in.
    return oneValue(userId.value);
}

// Categories ----------------------------------------------------------------

QList<Row> SqliteBackend::insertCategory(const Arguments& a)
{
    using P = params::usp_i_Category;
    const Argument& description = argument(a, P::ivc_Category_Description);
    const Argument& securityLevel = argument(a, P::isi_Category_Security_Level);
    const Argument& userId = argument(a, P::ii_User_ID);

    // The description may have at most 25 characters.
    checkLength(description, "Category_Description", 25);
    SqliteStatement insert(*m_statements,
                           "INSERT INTO Category (Category_Description, Category_Security_Level, User_ID, "
                           "\"Timestamp\") VALUES (?, ?, ?, ?)");
    // The user id is stored as given; a missing user is left to the foreign key.
    insert.bind(1, description).bind(2, securityLevel).bind(3, userId);
    insert.bind(4, FieldKind::Bytes, nextRowVersion()).run();
    // The new Category_No is returned as an int.
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateCategory(const Arguments& a)
{
    using P = params::usp_u_Category;
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& description = argument(a, P::ivc_Category_Description);
    const Argument& securityLevel = argument(a, P::isi_Category_Security_Level);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& rowVersion = argument(a, P::its_TimeStamp);

    checkLength(description, "Category_Description", 25);
    // As with users, a NULL ?6 skips the version comparison.
    SqliteStatement update(*m_statements, "UPDATE Category SET Category_Description = ?, Category_Security_Level = ?, "
                                          "User_ID = ?, \"Timestamp\" = ? WHERE Category_No = ? "
                                          "AND (?6 IS NULL OR \"Timestamp\" = ?6)");
    update.bind(1, description).bind(2, securityLevel).bind(3, userId).bind(4, FieldKind::Bytes, nextRowVersion());
    update.bind(5, categoryNo).bind(6, rowVersion).run();
    // A missing category and a changed one are told apart by refuseUpdate().
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate("SELECT 1 FROM Category WHERE Category_No = ?", QStringLiteral("Category"), categoryNo.value);
    return oneValue(categoryNo.value);
}

// Documents -----------------------------------------------------------------

QList<Row> SqliteBackend::insertDocument(const Arguments& a)
{
    // The content argument holds the bytes themselves.
    return insertDocumentWith(a, false);
}

QList<Row> SqliteBackend::insertDocumentChunked(const Arguments& a)
{
    // The content argument holds the id of a finished chunked content.
    return insertDocumentWith(a, true);
}

QList<Row> SqliteBackend::insertDocumentWith(const Arguments& a, bool chunked)
{
    using P = params::usp_i_Document;
    // Both procedures keep their content argument at the same position, so one body reads either a
    // blob or a container id from it.
    static_assert(int(P::iim_Document_Container) == int(params::usp_i_Document_Chunked::ii_Container_ID));
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& fileName = argument(a, P::ivc_Document_Filename);
    const Argument& status = argument(a, P::ivc_Document_Status);
    const Argument& container = argument(a, P::iim_Document_Container);
    const Argument& fileSize = argument(a, P::ivc_Document_File_Size);
    const Argument& userId = argument(a, P::ii_User_ID);

    // The limits checked here are 255, 3 and 20 characters.
    checkLength(fileName, "Document_Filename", 255);
    checkLength(status, "Document_Status", 3);
    checkLength(fileSize, "Document_File_Size", 20);
    // A missing category is refused with a message naming its number, before the insert runs.
    SqliteStatement category(*m_statements, "SELECT 1 FROM Category WHERE Category_No = ?");
    if (!category.bind(1, categoryNo).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Category"), categoryNo.value.toLongLong()));
    QVariant containerId;
    // A chunked content must be finished and attached nowhere; its id becomes the document's
    // container.
    if (chunked) {
        checkUnusedChunkedContainer(container);
        containerId = container.value;
    } else if (!container.value.isNull()) {
        containerId = storeContainer(container.value);
    }
    // The insert's text is the same on every call, since nowUtc never changes.
    SqliteStatement insert(*m_statements, QStringLiteral("INSERT INTO Document (Category_No, Document_Filename, "
                                                "Document_Status, Container_ID, Document_File_Size, User_ID, "
                                                "Last_Changed, \"Timestamp\") VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                                     .arg(QLatin1String(nowUtc)));
    // containerId stays null when there is no content.
    insert.bind(1, categoryNo).bind(2, fileName).bind(3, status).bind(4, FieldKind::Integer, containerId);
    insert.bind(5, fileSize).bind(6, userId).bind(7, FieldKind::Bytes, nextRowVersion()).run();
    // The new Document_No is returned as an int.
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::updateDocument(const Arguments& a)
{
    // The content argument holds the bytes themselves.
    return updateDocumentWith(a, false);
}

QList<Row> SqliteBackend::updateDocumentChunked(const Arguments& a)
{
    // The content argument holds the id of a finished chunked content.
    return updateDocumentWith(a, true);
}

QList<Row> SqliteBackend::updateDocumentWith(const Arguments& a, bool chunked)
{
    using P = params::usp_u_Document;
    // The same position rule as for the inserts lets one body serve both updates.
    static_assert(int(P::iim_Document_Container) == int(params::usp_u_Document_Chunked::ii_Container_ID));
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& status = argument(a, P::ivc_Document_Status);
    const Argument& container = argument(a, P::iim_Document_Container);
    const Argument& fileSize = argument(a, P::ivc_Document_File_Size);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& rowVersion = argument(a, P::its_Timestamp);

    // The limits checked here are 3 and 20 characters.
    checkLength(status, "Document_Status", 3);
    checkLength(fileSize, "Document_File_Size", 20);
    // The existence check that refuseUpdate() uses on both update paths.
    const char* const exists = "SELECT 1 FROM Document WHERE Document_No = ?";

    // There are three paths. A chunked update checks the given content and then falls through to
    // the content update. A plain update with null content only changes the status. A plain update
    // with a blob stores that blob as a new container.
    if (chunked)
        checkUnusedChunkedContainer(container);
    else if (container.value.isNull()) {
        // Check-out: the content and its size stay as they are.
        SqliteStatement update(*m_statements,
                               QStringLiteral("UPDATE Document SET Document_Status = ?, User_ID = ?, "
                                              "Last_Changed = %1, \"Timestamp\" = ? WHERE Document_No = ? "
                                              "AND (?5 IS NULL OR \"Timestamp\" = ?5)")
                                   .arg(QLatin1String(nowUtc)));
        // The version is again taken while the arguments are bound, before run().
        update.bind(1, status).bind(2, userId).bind(3, FieldKind::Bytes, nextRowVersion()).bind(4, documentNo);
        update.bind(5, rowVersion).run();
        if (sqlite3_changes(m_db) == 0)
            refuseUpdate(exists, QStringLiteral("Document"), documentNo.value);
        // The status-only path returns here and never drops a container.
        return noOutputs();
    }

    // The current container is read before the update, so that it can be dropped once the document
    // points elsewhere.
    SqliteStatement current(*m_statements, "SELECT Container_ID FROM Document WHERE Document_No = ?");
    if (!current.bind(1, documentNo).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Document"), documentNo.value.toLongLong()));
    const QVariant oldContainer = current.column(0, FieldKind::Integer);
    // The chunked path reuses the given id; the plain path stores the blob and uses the new row's
    // id.
    const qint64 newContainer = chunked ? container.value.toLongLong() : storeContainer(container.value);
    SqliteStatement update(*m_statements, QStringLiteral("UPDATE Document SET Document_Status = ?, Container_ID = ?, "
                                                "Document_File_Size = ?, User_ID = ?, Last_Changed = %1, "
                                                "\"Timestamp\" = ? WHERE Document_No = ? "
                                                "AND (?7 IS NULL OR \"Timestamp\" = ?7)")
                                     .arg(QLatin1String(nowUtc)));
    update.bind(1, status).bind(2, FieldKind::Integer, newContainer).bind(3, fileSize).bind(4, userId);
    update.bind(5, FieldKind::Bytes, nextRowVersion()).bind(6, documentNo).bind(7, rowVersion).run();
    if (sqlite3_changes(m_db) == 0)
        refuseUpdate(exists, QStringLiteral("Document"), documentNo.value);
    // The old content is deleted only when no log entry keeps it as a version.
    dropUnusedContainer(oldContainer);
    return noOutputs();
}

QList<Row> SqliteBackend::documentsOfCategory(const Arguments& a)
{
    using K = FieldKind;
    // Lists the documents of one category.
    const Argument& categoryNo = argument(a, params::usp_q_Document_Administration::ii_Category_No);

    // Columns: name, status, last change, the call name of the user (NULL when that user is
    // missing), version, number, size, user id.
    SqliteStatement select(*m_statements,
                           "SELECT d.Document_Filename, d.Document_Status, d.Last_Changed, u.User_Call_Name, "
                           "d.\"Timestamp\", d.Document_No, d.Document_File_Size, d.User_ID FROM Document d "
                           "LEFT JOIN UserTable u ON u.User_ID = d.User_ID WHERE d.Category_No = ? "
                           "ORDER BY d.Document_No");
    select.bind(1, categoryNo);
    // File sizes are stored as text.
    return select.rows({K::Text, K::Text, K::DateTime, K::Text, K::Bytes, K::Integer, K::Text, K::Integer});
}

QList<Row> SqliteBackend::documentContainer(const Arguments& a)
{
    const Argument& documentNo = argument(a, params::usp_q_Document_Container::ii_Document_No);

    // Documents without content are skipped, so they give an empty list.
    SqliteStatement select(*m_statements, "SELECT Container_ID FROM Document WHERE Document_No = ? "
                                 "AND Container_ID IS NOT NULL");
    if (!select.bind(1, documentNo).step())
        return {};
    // One row, one column: the whole content, with its chunks joined if it was stored in chunks.
    return oneValue(wholeContainer(select.column(0, FieldKind::Integer)));
}

QList<Row> SqliteBackend::findDocuments(const Arguments& a)
{
    using K = FieldKind;
    using P = params::usp_q_Find_Document;
    const Argument& fileName = argument(a, P::ivc_Document_FileName);
    const Argument& securityLevel = argument(a, P::isi_Category_Security_Level);
    // A null name reads as an empty text, which matches every name.
    const QString text = fileName.value.toString();
    // The trigram index needs three characters to look anything up.
    const QString folded = foldedLikeCompare(text);
    // Counts characters, not UTF-16 units. For example, "ab" scans every name, while "abc" uses
    // the index if the vault has one.
    const bool useIndex = folded.toUcs4().size() >= 3 && hasNameIndex();
    const char* const columns = "SELECT c.Category_Description, c.Category_No, d.Document_No, d.Document_Status, "
                                "d.Document_Filename ";
    const char* const order = " ORDER BY c.Category_Description, d.Document_Filename, d.Document_No";
    QList<Row> rows;
    if (useIndex) {
        SqliteStatement select(*m_statements,
                               QLatin1String(columns) +
                                   QLatin1String("FROM Document_Name_Index JOIN Document d ON d.Document_No = "
                                                 "Document_Name_Index.rowid JOIN Category c ON c.Category_No = "
                                                 "d.Category_No WHERE Document_Name_Index MATCH ? AND "
                                                 "c.Category_Security_Level >= ?") +
                                   QLatin1String(order));
        // Only categories whose security level is at least the given level are listed.
        select.bind(1, K::Text, ftsPhrase(folded)).bind(2, securityLevel);
        rows = select.rows({K::Text, K::Integer, K::Integer, K::Text, K::Text});
    } else {
        // Without the index every name is read; the folded compare in SQL
        // spares building rows for the names that do not match.
        SqliteStatement select(*m_statements,
                               QLatin1String(columns) +
                                   QLatin1String("FROM Document d JOIN Category c ON c.Category_No = d.Category_No "
                                                 "WHERE c.Category_Security_Level >= ? AND (?2 = '' OR "
                                                 "instr(tessivar_fold_case(d.Document_Filename), ?2) > 0)") +
                                   QLatin1String(order));
        // An empty fragment is bound as an empty, non-null text, so that ?2 = '' holds and every
        // name passes.
        select.bind(1, securityLevel).bind(2, K::Text, folded.isEmpty() ? QStringLiteral("") : folded);
        rows = select.rows({K::Text, K::Integer, K::Integer, K::Text, K::Text});
    }
    // Matched here rather than with LIKE: every character of the text is
    // literal, and letter case is folded beyond ASCII. The index only narrows
    // the candidates; this compare decides.
    if (!text.isEmpty()) {
        // Column 4 is the file name. For example, searching "BER" keeps "Bericht.pdf" and
        // "oberon.txt" and drops any name without those three letters in a row.
        rows.removeIf([&text](const Row& row) { return !row[4].toString().contains(text, Qt::CaseInsensitive); });
    }
    return rows;
}

bool SqliteBackend::hasNameIndex()
{
    // The answer is kept until applySchemaStep() resets it.
    if (!m_hasNameIndex) {
        SqliteStatement exists(*m_statements, "SELECT count(*) FROM sqlite_master WHERE name = 'Document_Name_Index'");
        // Matches an object of any type with that name.
        m_hasNameIndex = exists.step() && exists.column(0, FieldKind::Integer).toInt() > 0;
    }
    return *m_hasNameIndex;
}

// Activity log --------------------------------------------------------------

QList<Row> SqliteBackend::insertLogEntry(const Arguments& a)
{
    using P = params::usp_i_LogTable;
    // The log entry names its document, user, category and status directly.
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& description = argument(a, P::ivc_Log_Description);
    const Argument& fileSize = argument(a, P::ivc_Document_File_Size);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& status = argument(a, P::ivc_Status);

    // The limits checked here are 255, 20 and 3 characters.
    checkLength(description, "Log_Description", 255);
    checkLength(fileSize, "Document_File_Size", 20);
    checkLength(status, "Status", 3);
    // Reads the document's current container along with checking that the document exists.
    SqliteStatement document(*m_statements, "SELECT Container_ID FROM Document WHERE Document_No = ?");
    if (!document.bind(1, documentNo).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Document"), documentNo.value.toLongLong()));
    // A kept version shares the document's container row, never a copy.
    const QVariant containerId = logTexts::keepsContentVersion(description.value.toString())
                                     ? document.column(0, FieldKind::Integer)
                                     : QVariant();
    // The container stays NULL unless the description marks a kept version.
    SqliteStatement insert(*m_statements, QStringLiteral("INSERT INTO LogTable (Document_No, Log_Description, "
                                                         "Document_File_Size, User_ID, Category_No, Status, Logged_At, "
                                                         "Container_ID) VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                                              .arg(QLatin1String(nowUtc)));
    // The foreign keys check the user and the category.
    insert.bind(1, documentNo).bind(2, description).bind(3, fileSize).bind(4, userId).bind(5, categoryNo);
    insert.bind(6, status).bind(7, FieldKind::Integer, containerId).run();
    // The new Log_No is returned as an int.
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::documentLog(const Arguments& a)
{
    using K = FieldKind;
    const Argument& documentNo = argument(a, params::usp_q_Document_Log::ii_Document_No);

    // Entries appear in the order they were written. A missing user gives a NULL call name.
    SqliteStatement select(*m_statements,
                           "SELECT l.Document_No, l.Log_Description, l.Logged_At, u.User_Call_Name, "
                           "l.Document_File_Size FROM LogTable l LEFT JOIN UserTable u ON u.User_ID = l.User_ID "
                           "WHERE l.Document_No = ? ORDER BY l.Log_No");
    select.bind(1, documentNo);
    return select.rows({K::Integer, K::Text, K::DateTime, K::Text, K::Text});
}

QList<Row> SqliteBackend::documentVersions(const Arguments& a)
{
    using K = FieldKind;
    const Argument& documentNo = argument(a, params::usp_q_Document_Container_History::ii_Document_No);

    // Lists only entries that keep a content, that is, the document's stored versions.
    SqliteStatement select(*m_statements, "SELECT l.Log_No, l.Document_No, l.Log_Description, l.Logged_At, "
                                          "l.Document_File_Size, u.User_Call_Name FROM LogTable l "
                                          "LEFT JOIN UserTable u ON u.User_ID = l.User_ID "
                                          "WHERE l.Document_No = ? AND l.Container_ID IS NOT NULL ORDER BY l.Log_No");
    select.bind(1, documentNo);
    return select.rows({K::Integer, K::Integer, K::Text, K::DateTime, K::Text, K::Text});
}

QList<Row> SqliteBackend::versionContainer(const Arguments& a)
{
    const Argument& logNo = argument(a, params::usp_q_Log_Document_Container::ii_Log_No);

    // An entry that keeps no content, or a missing one, gives an empty list.
    SqliteStatement select(*m_statements, "SELECT Container_ID FROM LogTable WHERE Log_No = ? AND Container_ID IS NOT NULL");
    if (!select.bind(1, logNo).step())
        return {};
    // The kept version is returned whole, with its chunks joined.
    return oneValue(wholeContainer(select.column(0, FieldKind::Integer)));
}

// Contents in chunks --------------------------------------------------------

QList<Row> SqliteBackend::insertContainerChunk(const Arguments& a)
{
    using P = params::usp_i_Container_Chunk;
    const Argument& containerId = argument(a, P::ii_Container_ID);
    const Argument& chunkNo = argument(a, P::ii_Chunk_No);
    const Argument& chunk = argument(a, P::iim_Chunk);

    qint64 id = 0;
    // A null id starts a new content, which must begin with chunk 0.
    if (containerId.value.isNull()) {
        if (chunkNo.value.isNull() || chunkNo.value.toInt() != 0)
            throw Failure(QStringLiteral("A new content starts with chunk 0."));
        // An empty blob, not NULL: length() = 0 is what marks the container as chunked.
        SqliteStatement start(*m_statements, "INSERT INTO Container (Document_Container) VALUES (x'')");
        start.run();
        id = sqlite3_last_insert_rowid(m_db);
    } else {
        // Chunks may be added only while the content is attached to nothing.
        checkUnusedChunkedContainer(containerId);
        id = containerId.value.toLongLong();
        SqliteStatement previous(*m_statements, "SELECT 1 FROM Container_Chunk WHERE Container_ID = ? AND Chunk_No = ? - 1");
        // Chunk n needs chunk n−1 to be stored already. For example, after chunks 0 and 1, chunk 2
        // is accepted and chunk 3 is refused; chunk 0 for an existing content is refused as well.
        if (chunkNo.value.isNull() || chunkNo.value.toInt() < 1 ||
            !previous.bind(1, FieldKind::Integer, id).bind(2, chunkNo).step())
            throw Failure(QStringLiteral("Chunk %1 does not follow the last chunk of content %2.")
                              .arg(chunkNo.value.isNull() ? QStringLiteral("NULL") : chunkNo.value.toString())
                              .arg(id));
    }
    // Refused after a new container row may already exist. callProcedure()'s savepoint or
    // transaction undoes that row along with the rest.
    if (chunk.value.isNull())
        throw Failure(QStringLiteral("A chunk of content cannot be null."));
    SqliteStatement insert(*m_statements, "INSERT INTO Container_Chunk (Container_ID, Chunk_No, Data) VALUES (?, ?, ?)");
    insert.bind(1, FieldKind::Integer, id).bind(2, chunkNo).bind(3, chunk).run();
    // Returns the content's id, which the caller passes with each following chunk.
    return oneValue(id);
}

QList<Row> SqliteBackend::containerChunk(const Arguments& a)
{
    using P = params::usp_q_Container_Chunk;
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& logNo = argument(a, P::ii_Log_No);
    const Argument& chunkNo = argument(a, P::ii_Chunk_No);

    // Without a log number, the document's current content is read; with one, that entry's kept
    // version is read.
    SqliteStatement source(*m_statements, logNo.value.isNull()
                                     ? "SELECT Container_ID FROM Document WHERE Document_No = ? "
                                       "AND Container_ID IS NOT NULL"
                                     : "SELECT Container_ID FROM LogTable WHERE Log_No = ? AND Container_ID IS NOT NULL");
    // No such source, or one without content, gives an empty list.
    if (!source.bind(1, logNo.value.isNull() ? documentNo : logNo).step())
        return {};
    const QVariant containerId = source.column(0, FieldKind::Integer);
    // A null chunk number reads as chunk 0.
    const int chunk = chunkNo.value.toInt();
    SqliteStatement whole(*m_statements, "SELECT Document_Container FROM Container WHERE Container_ID = ? "
                                "AND length(Document_Container) > 0");
    // Content stored whole counts as a single chunk 0, flagged as the last one; any other chunk
    // number finds nothing.
    if (whole.bind(1, FieldKind::Integer, containerId).step()) {
        if (chunk != 0)
            return {};
        return {Row{whole.column(0, FieldKind::Blob), 1}};
    }
    // The second column is 1 when no next chunk exists. For example, with chunks 0 to 2, asking
    // for chunk 2 returns its data with 1. A chunk that does not exist gives no rows.
    SqliteStatement select(*m_statements, "SELECT Data, NOT EXISTS (SELECT 1 FROM Container_Chunk n WHERE n.Container_ID = "
                                 "c.Container_ID AND n.Chunk_No = c.Chunk_No + 1) FROM Container_Chunk c "
                                 "WHERE c.Container_ID = ? AND c.Chunk_No = ?");
    select.bind(1, FieldKind::Integer, containerId).bind(2, chunkNo);
    // Reading a chunk off a disk busy with other writing (a checkpoint) can
    // take a while, so it is read beside the window.
    QList<Row> rows;
    // The lambda fills rows by reference, and the result is returned once the read is done.
    runWhileWaiting([&] { rows = select.rows({FieldKind::Blob, FieldKind::Integer}); });
    return rows;
}

// Import list ---------------------------------------------------------------

QList<Row> SqliteBackend::insertImportEntry(const Arguments& a)
{
    using P = params::usp_i_ImportDocList;
    const Argument& path = argument(a, P::ivc_ImportList_Path);
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& documentNo = argument(a, P::ii_Document_No);

    // The path may have at most 255 characters.
    checkLength(path, "ImportList_Path", 255);
    SqliteStatement insert(*m_statements,
                           "INSERT INTO ImportDocList (ImportList_Path, Category_No, User_ID, Document_No) "
                           "VALUES (?, ?, ?, ?)");
    // The new ImportList_No is returned as an int.
    insert.bind(1, path).bind(2, categoryNo).bind(3, userId).bind(4, documentNo).run();
    return oneValue(int(sqlite3_last_insert_rowid(m_db)));
}

QList<Row> SqliteBackend::importEntriesOfUser(const Arguments& a)
{
    using K = FieldKind;
    const Argument& userId = argument(a, params::usp_q_ImportDocList::ii_User_ID);

    // Entries appear in the order they were written. A missing category gives a NULL description.
    SqliteStatement select(*m_statements,
                           "SELECT i.ImportList_No, i.ImportList_Path, i.Category_No, c.Category_Description, "
                           "i.Document_No FROM ImportDocList i "
                           "LEFT JOIN Category c ON c.Category_No = i.Category_No "
                           "WHERE i.User_ID = ? ORDER BY i.ImportList_No");
    select.bind(1, userId);
    return select.rows({K::Integer, K::Text, K::Integer, K::Text, K::Integer});
}

QList<Row> SqliteBackend::deleteImportEntry(const Arguments& a)
{
    const Argument& importListNo = argument(a, params::usp_d_ImportDocList::ii_ImportList_No);

    SqliteStatement remove(*m_statements, "DELETE FROM ImportDocList WHERE ImportList_No = ?");
    remove.bind(1, importListNo).run();
    // Deleting an entry that does not exist throws, instead of passing silently.
    if (sqlite3_changes(m_db) == 0)
        throw Failure(messages::doesNotExist(QStringLiteral("Import list entry"), importListNo.value.toLongLong()));
    return noOutputs();
}

// Check-outs given back -----------------------------------------------------

QList<Row> SqliteBackend::releaseCheckOut(const Arguments& a)
{
    using K = FieldKind;
    using P = params::usp_u_Document_Release;
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& holderId = argument(a, P::ii_Holder_ID);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& description = argument(a, P::ivc_Log_Description);
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& reason = argument(a, P::ivc_Reason);
    const Argument& rowVersion = argument(a, P::its_Timestamp);

    // The limits checked here are 255 characters for both texts.
    checkLength(description, "Log_Description", 255);
    checkLength(reason, "Reason", 255);
    // One read gives everything the release needs: status, holder, version, category and size.
    SqliteStatement document(*m_statements,
                             "SELECT Document_Status, User_ID, \"Timestamp\", Category_No, Document_File_Size "
                             "FROM Document WHERE Document_No = ?");
    if (!document.bind(1, documentNo).step())
        throw Failure(messages::doesNotExist(QStringLiteral("Document"), documentNo.value.toLongLong()));
    const QVariant status = document.column(0, K::Text);
    const QVariant holder = document.column(1, K::Integer);
    // With a version given, the release is refused when the document changed since the caller read
    // it; a null version skips the check.
    if (!rowVersion.value.isNull() && document.column(2, K::Bytes).toByteArray() != rowVersion.value.toByteArray())
        throw Failure(messages::rowChanged());
    // The document must be checked out, and checked out to exactly the given holder; a null on
    // either side refuses.
    if (status.toString() != QLatin1String("OUT") || holder.isNull() || holderId.value.isNull() ||
        holder.toInt() != holderId.value.toInt())
        throw Failure(messages::notCheckedOutToHolder());
    const QVariant documentCategory = document.column(3, K::Integer);
    const QVariant sizeText = document.column(4, K::Text);

    // Any earlier "IN:" log entry means the document was checked in before, so it goes back to IN;
    // a document never checked in goes back to NEW.
    SqliteStatement checkedIn(*m_statements,
                              "SELECT 1 FROM LogTable WHERE Document_No = ? AND substr(Log_Description, 1, 3) = 'IN:'");
    const QString restored = checkedIn.bind(1, documentNo).step() ? QStringLiteral("IN") : QStringLiteral("NEW");

    SqliteStatement update(*m_statements, QStringLiteral("UPDATE Document SET Document_Status = ?, User_ID = ?, "
                                                         "Last_Changed = %1, \"Timestamp\" = ? WHERE Document_No = ?")
                                              .arg(QLatin1String(nowUtc)));
    // No version condition here, since the version was already compared above in the same
    // transaction.
    update.bind(1, K::Text, restored).bind(2, userId).bind(3, K::Bytes, nextRowVersion()).bind(4, documentNo).run();
    // A release by anyone other than the holder, or by no named user, is recorded for each of the
    // holder's import entries, so that releasedCheckOut() can later tell the holder who released
    // it and why. OR IGNORE skips rows that would break a constraint instead of failing.
    if (userId.value.isNull() || userId.value.toInt() != holderId.value.toInt()) {
        SqliteStatement remember(*m_statements,
                                 QStringLiteral("INSERT OR IGNORE INTO Released_Check_Out (ImportList_No, "
                                                "Document_No, User_ID, Released_By, Reason, Released_At) "
                                                "SELECT ImportList_No, Document_No, User_ID, ?, ?, %1 "
                                                "FROM ImportDocList WHERE Document_No = ? AND User_ID = ?")
                                     .arg(QLatin1String(nowUtc)));
        remember.bind(1, userId).bind(2, reason).bind(3, documentNo).bind(4, holderId).run();
    }
    // The holder's import entries for this document are removed after they have been recorded.
    SqliteStatement remove(*m_statements, "DELETE FROM ImportDocList WHERE Document_No = ? AND User_ID = ?");
    remove.bind(1, documentNo).bind(2, holderId).run();
    SqliteStatement log(*m_statements,
                        QStringLiteral("INSERT INTO LogTable (Document_No, Log_Description, Document_File_Size, "
                                       "User_ID, Category_No, Status, Logged_At) VALUES (?, ?, ?, ?, ?, ?, %1)")
                            .arg(QLatin1String(nowUtc)));
    log.bind(1, documentNo).bind(2, description).bind(3, K::Text, sizeText).bind(4, userId);
    // Without a category argument, the log entry takes the document's own category.
    log.bind(5, K::Integer, categoryNo.value.isNull() ? documentCategory : categoryNo.value);
    log.bind(6, K::Text, restored).run();
    // Returns the status the document went back to: IN or NEW.
    return oneValue(restored);
}

QList<Row> SqliteBackend::checkedOutDocuments(const Arguments&)
{
    using K = FieldKind;
    // For each checked-out document, the first subquery gives the time of its latest "OUT:" log
    // entry. The second gives the holder's most recent import path for it. Either is NULL when
    // nothing matches.
    SqliteStatement select(*m_statements,
                           "SELECT d.Document_No, d.Document_Filename, c.Category_Description, d.User_ID, "
                           "u.User_Call_Name, (SELECT max(l.Logged_At) FROM LogTable l WHERE "
                           "l.Document_No = d.Document_No AND substr(l.Log_Description, 1, 4) = 'OUT:'), "
                           "(SELECT i.ImportList_Path FROM ImportDocList i WHERE i.Document_No = d.Document_No "
                           "AND i.User_ID = d.User_ID ORDER BY i.ImportList_No DESC LIMIT 1), d.\"Timestamp\" "
                           "FROM Document d LEFT JOIN Category c ON c.Category_No = d.Category_No "
                           "LEFT JOIN UserTable u ON u.User_ID = d.User_ID WHERE d.Document_Status = 'OUT' "
                           "ORDER BY d.Document_No");
    return select.rows({K::Integer, K::Text, K::Text, K::Integer, K::Text, K::DateTime, K::Text, K::Bytes});
}

QList<Row> SqliteBackend::releasedCheckOut(const Arguments& a)
{
    using K = FieldKind;
    const Argument& importListNo = argument(a, params::usp_q_Released_Check_Out::ii_ImportList_No);

    // Empty when the check-out of that import entry was not released by someone else.
    SqliteStatement select(*m_statements,
                           "SELECT u.User_Call_Name, r.Released_At, r.Reason FROM Released_Check_Out r "
                           "LEFT JOIN UserTable u ON u.User_ID = r.Released_By WHERE r.ImportList_No = ?");
    select.bind(1, importListNo);
    return select.rows({K::Text, K::DateTime, K::Text});
}

// What exports wrote -------------------------------------------------------

QList<Row> SqliteBackend::insertExportBase(const Arguments& a)
{
    using P = params::usp_i_Export_Base;
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& path = argument(a, P::ivc_Export_Path);
    const Argument& hash = argument(a, P::ivc_Content_Hash);
    const Argument& logNo = argument(a, P::ii_Log_No);

    // The path is as long as the file system allows; the import list, not
    // this record, is where a path too long for the list is refused.
    checkLength(hash, "Content_Hash", 64);
    // With no log number, the document's current container is recorded; with one, that entry's
    // kept version is recorded. Either way, the export records which content the file was written
    // from.
    SqliteStatement insert(*m_statements,
                           QStringLiteral("INSERT INTO Export_Base (Document_No, User_ID, Export_Path, "
                                          "Content_Hash, Container_ID, Exported_At) VALUES (?1, ?2, ?3, ?4, "
                                          "CASE WHEN ?5 IS NULL THEN (SELECT Container_ID FROM Document "
                                          "WHERE Document_No = ?1) ELSE (SELECT Container_ID FROM LogTable "
                                          "WHERE Log_No = ?5) END, %1)")
                               .arg(QLatin1String(nowUtc)));
    // The path is bound with no length check.
    insert.bind(1, documentNo).bind(2, userId).bind(3, path).bind(4, hash).bind(5, logNo).run();
    return noOutputs();
}

QList<Row> SqliteBackend::exportBase(const Arguments& a)
{
    using K = FieldKind;
    using P = params::usp_q_Export_Base;
    // Takes the latest export of this document, by this user, to this path. The second column is 1
    // when that export's content is still the document's current content (IS also treats two NULLs
    // as equal). The third is the user who last logged that content.
    SqliteStatement select(*m_statements,
                           "SELECT b.Content_Hash, CASE WHEN b.Container_ID IS d.Container_ID THEN 1 ELSE 0 END, "
                           "(SELECT u.User_Call_Name FROM LogTable l LEFT JOIN UserTable u ON u.User_ID = l.User_ID "
                           "WHERE l.Document_No = d.Document_No AND l.Container_ID = d.Container_ID "
                           "ORDER BY l.Log_No DESC LIMIT 1), d.Last_Changed "
                           "FROM Export_Base b JOIN Document d ON d.Document_No = b.Document_No "
                           "WHERE b.Document_No = ? AND b.User_ID = ? AND b.Export_Path = ? "
                           "ORDER BY b.Export_No DESC LIMIT 1");
    select.bind(1, argument(a, P::ii_Document_No)).bind(2, argument(a, P::ii_User_ID));
    select.bind(3, argument(a, P::ivc_Export_Path));
    return select.rows({K::Text, K::Integer, K::Text, K::DateTime});
}

QList<Row> SqliteBackend::checkInUnchanged(const Arguments& a)
{
    using P = params::usp_u_Document_Check_In_Unchanged;
    const Argument& documentNo = argument(a, P::ii_Document_No);
    const Argument& userId = argument(a, P::ii_User_ID);
    const Argument& description = argument(a, P::ivc_Log_Description);
    const Argument& categoryNo = argument(a, P::ii_Category_No);
    const Argument& importListNo = argument(a, P::ii_ImportList_No);

    // The description may have at most 255 characters.
    checkLength(description, "Log_Description", 255);
    QVariant sizeText;
    {
        // The block ends the statement's life, after its RETURNING row has been read, before the
        // log insert runs.
        SqliteStatement update(*m_statements,
                               QStringLiteral("UPDATE Document SET Document_Status = 'IN', User_ID = ?, "
                                              "Last_Changed = %1, \"Timestamp\" = ? WHERE Document_No = ? "
                                              "RETURNING Document_File_Size")
                                   .arg(QLatin1String(nowUtc)));
        // The document is set to IN with no version check. RETURNING gives its stored size, and no
        // row means the document does not exist.
        update.bind(1, userId).bind(2, FieldKind::Bytes, nextRowVersion()).bind(3, documentNo);
        if (!update.step())
            throw Failure(messages::doesNotExist(QStringLiteral("Document"), documentNo.value.toLongLong()));
        sizeText = update.column(0, FieldKind::Text);
    }
    // Logs the check-in with the document's unchanged size.
    SqliteStatement log(*m_statements,
                        QStringLiteral("INSERT INTO LogTable (Document_No, Log_Description, Document_File_Size, "
                                       "User_ID, Category_No, Status, Logged_At) VALUES (?, ?, ?, ?, ?, 'IN', %1)")
                            .arg(QLatin1String(nowUtc)));
    log.bind(1, documentNo).bind(2, description).bind(3, FieldKind::Text, sizeText).bind(4, userId);
    log.bind(5, categoryNo).run();
    SqliteStatement remove(*m_statements, "DELETE FROM ImportDocList WHERE ImportList_No = ?");
    // Removes the single import entry the check-in came from.
    remove.bind(1, importListNo).run();
    // A missing entry throws, and callProcedure()'s savepoint or transaction then undoes the
    // check-in and its log entry too.
    if (sqlite3_changes(m_db) == 0)
        throw Failure(messages::doesNotExist(QStringLiteral("Import list entry"), importListNo.value.toLongLong()));
    return noOutputs();
}

} // namespace data
