// The contract every vault backend keeps: each case runs on a fresh SQLite
// vault and on a fresh PostgreSQL database. The PostgreSQL rows need the
// server that TESSIVAR_TEST_PG names (scripts/pg-test-server.sh starts one);
// without the variable they are skipped, and with it an unreachable server
// fails the run.

#include "data/Backend.h"
#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "data/VaultMessages.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace data;
using data::testing::connectToServer;
using data::testing::failureOf;
using data::testing::PgConnection;
using data::testing::runOnServer;
using data::testing::TestVault;

namespace {

// These two strings are the row names, the value of the "backend" column, and the directory name
// under the schema resources (see versionOneVaultIsUpgraded).
const QString sqliteBackend = QStringLiteral("sqlite");
const QString postgresBackend = QStringLiteral("postgresql");

// Each helper pairs a value with the parameter kind the backend needs. A default QVariant, as in
// integer({}), passes an SQL null.
Argument integer(const QVariant& value)
{
    return {FieldKind::Integer, value};
}
Argument smallInt(const QVariant& value)
{
    return {FieldKind::SmallInt, value};
}
Argument text(const QVariant& value)
{
    return {FieldKind::Text, value};
}
// bytes carries a row version and blob carries a document's content. Both take a QByteArray, and a
// null one means no value.
Argument bytes(const QVariant& value)
{
    return {FieldKind::Bytes, value};
}
Argument blob(const QVariant& value)
{
    return {FieldKind::Blob, value};
}

// Used only for ASCII literals. Non-ASCII texts are written as QStringLiteral(u"...") so their
// characters are not read as Latin-1.
QString str(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Content that no compressor shrinks, like the zlib streams the program stores.
QByteArray noise(qsizetype size, quint32 seed)
{
    // Left uninitialized, because every byte is written below.
    QByteArray content(size, Qt::Uninitialized);
    // A fixed seed gives the same content on every run, and different seeds (1 and 2 in
    // containerRoundTrip) give contents that must not be mixed up.
    QRandomGenerator generator(seed);
    // Whole 32-bit words are filled in one go, and the tail that does not fill a word is filled
    // byte by byte. For example, size 10 gives two words (8 bytes) and then bytes 8 and 9 one at a
    // time. Size 0 writes nothing.
    const qsizetype words = size / qsizetype(sizeof(quint32));
    generator.fillRange(reinterpret_cast<quint32*>(content.data()), words);
    for (qsizetype i = words * qsizetype(sizeof(quint32)); i < size; ++i)
        content[i] = char(generator.generate());
    return content;
}

// Takes one column of every row as text. For example, column 0 of documentsOf gives the file names
// in the order the procedure returned them.
QStringList texts(const QList<Row>& rows, int column)
{
    QStringList values;
    for (const Row& row : rows)
        values << row.value(column).toString();
    return values;
}

} // namespace

// Every case runs once per backend. Each _data slot adds the "backend" column, init builds a fresh
// vault for that row, and cleanup drops it, so no case sees another case's rows.
class BackendContractTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all cases. If it fails, QtTest runs no case at all.
    void initTestCase();
    // Runs before each row of each case, and reads the row's backend.
    void init();
    void cleanup();

    // Slots whose only data is the backend get it from backendColumn, one row per engine.
    void schemaVersion_data() { backendColumn(); }
    void schemaVersion();
    void schemaStepMustRecordItsVersion_data() { backendColumn(); }
    void schemaStepMustRecordItsVersion();
    void versionOneVaultIsUpgraded_data() { backendColumn(); }
    void versionOneVaultIsUpgraded();
    void insertUser_data();
    void insertUser();
    void levelAsText_data();
    void levelAsText();
    void levelNotANumberIsRefused_data();
    void levelNotANumberIsRefused();
    void updateUser_data() { backendColumn(); }
    void updateUser();
    void duplicateLogin_data();
    void duplicateLogin();
    void category_data();
    void category();
    void rowVersionRefusal_data();
    void rowVersionRefusal();
    void tooLongText_data();
    void tooLongText();
    void nullWhereColumnAllows_data();
    void nullWhereColumnAllows();
    void containerRoundTrip_data();
    void containerRoundTrip();
    void logEntryKeepsVersion_data();
    void logEntryKeepsVersion();
    void contentVersions_data() { backendColumn(); }
    void contentVersions();
    void documentQueries_data() { backendColumn(); }
    void documentQueries();
    void findDocument_data();
    void findDocument();
    void importListPerUser_data();
    void importListPerUser();
    void deleteImportEntry_data() { backendColumn(); }
    void deleteImportEntry();
    void transactionAsWhole_data();
    void transactionAsWhole();
    void refusedCallKeepsTransaction_data() { backendColumn(); }
    void refusedCallKeepsTransaction();
    void transactionMisuse_data();
    void transactionMisuse();
    void unknownProcedure_data();
    void unknownProcedure();
    void lostConnection_data();
    void lostConnection();
    void hostileText_data();
    void hostileText();

private:
    // Row names are the backend strings themselves, for example "schemaVersion(sqlite)".
    static void backendColumn()
    {
        QTest::addColumn<QString>("backend");
        for (const QString& backend : {sqliteBackend, postgresBackend})
            QTest::newRow(qPrintable(backend)) << backend;
    }
    // Fails the current case with the message of a failure nobody expected.
    static void guarded(const std::function<void()>& body);

    // Every procedure call goes through the backend under test. A procedure that adds something
    // returns the new key as the first field of its first row.
    QList<Row> call(const QString& procedure, const QList<Argument>& arguments)
    {
        return m_vault->callProcedure(procedure, arguments);
    }
    int addUser(const QString& login, const QString& callName = QStringLiteral("Somebody"), int level = 1);
    int addCategory(const QString& description, int level, const QVariant& userId = {});
    int addDocument(int categoryNo, const QString& filename, const QVariant& content, int userId = 1);
    int addLog(int documentNo, const QString& description, int userId = 1, int categoryNo = 1);
    void updateDocument(int documentNo, const QString& status, const QVariant& content, const QVariant& rowVersion);
    // Lists the documents of one category in the column layout that documentRow and
    // documentQueries rely on: 0 file name, 1 status, 2 changed time, 3 holder, 4 row version, 5
    // document number, 6 size, 7 user.
    QList<Row> documentsOf(int categoryNo) { return call(str("usp_q_Document_Administration"), {integer(categoryNo)}); }
    // The document's row of usp_q_Document_Administration.
    Row documentRow(int categoryNo, int documentNo);
    QVariant documentContent(int documentNo);
    QVariant versionContent(int logNo);
    Row userRow(int userId);
    Row categoryRow(int categoryNo);
    // The first value of a query run behind the backend's back, on a
    // connection of its own; "(failed)" when it cannot run.
    QString valueBehindTheBack(const char* sqliteSql, const char* postgresSql);
    // Stored container rows, counted behind the backend's back.
    qint64 containerCount();
    // Whether document.container_id has an index of its own.
    bool documentContainerIsIndexed();

    // A session on the server TESSIVAR_TEST_PG names, for what a case does
    // there behind the backend's back.
    PgConnection m_admin;

    // The "backend" value of the running row, which picks the engine for checks made behind the
    // backend's back.
    QString m_backend;
    // Owns the vault's storage, a file or a database. It is reset after m_vault so no connection
    // outlives what it points to.
    std::unique_ptr<TestVault> m_testVault;
    // A copy of the vault's settings, so a second connection can be opened on the same data.
    ConnectionSettings m_settings;
    // The backend under test. Several cases replace it with a fresh connection.
    std::unique_ptr<Backend> m_vault;
};

// QFAIL inside the catch only leaves guarded. A failing QCOMPARE inside body leaves only the body
// lambda, which ends the case's checks there.
void BackendContractTest::guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        // Any std::exception, platform::Failure included, becomes a test failure with its message
        // instead of leaving the test function through an exception.
        QFAIL(qPrintable(QStringLiteral("Unexpected failure: %1").arg(platform::messageOf(error))));
    }
}

void BackendContractTest::initTestCase()
{
    // Without the variable, nothing is prepared here and init skips every PostgreSQL row.
    if (!TestVault::postgresConfigured())
        return;
    ConnectionSettings server;
    try {
        // The variable holds a connection string in the program's own format. A string that does
        // not parse stops the whole run instead of skipping.
        server = ConnectionSettings::parse(qEnvironmentVariable("TESSIVAR_TEST_PG"));
    } catch (const platform::Failure& failure) {
        QFAIL(qPrintable(
            QStringLiteral("TESSIVAR_TEST_PG is not a usable connection string: %1").arg(failure.message())));
    }
    QVERIFY2(server.provider == Provider::PostgreSQL, "TESSIVAR_TEST_PG must name a PostgreSQL server");
    // Kept open for the whole run. lostConnection uses it to end the backend's sessions from
    // outside.
    m_admin = connectToServer(server);
    // m_admin is checked before PQstatus is called on it. The server's message is trimmed because
    // libpq ends it with a newline.
    QVERIFY2(m_admin && PQstatus(m_admin.get()) == CONNECTION_OK,
             qPrintable(QStringLiteral("TESSIVAR_TEST_PG is set, but the server cannot be reached: %1")
                            .arg(QString::fromUtf8(PQerrorMessage(m_admin.get())).trimmed())));
}

void BackendContractTest::init()
{
    QFETCH(QString, backend);
    m_backend = backend;
    // Any backend value other than "sqlite" is taken as PostgreSQL.
    const Provider provider = backend == sqliteBackend ? Provider::SQLite : Provider::PostgreSQL;
    if (provider == Provider::PostgreSQL && !TestVault::postgresConfigured())
        QSKIP("TESSIVAR_TEST_PG is not set, so the PostgreSQL rows do not run; "
              "start a server with scripts/pg-test-server.sh start <dir> and set it to the printed string");
    try {
        // A new vault for every row: a fresh file or database with the current schema, so the
        // first user, category and document keys start from scratch.
        m_testVault = std::make_unique<TestVault>(provider);
        m_settings = m_testVault->settings();
        m_vault = m_testVault->connect();
    } catch (const platform::Failure& failure) {
        QFAIL(qPrintable(QStringLiteral("Cannot lay out a fresh vault: %1").arg(failure.message())));
    }
}

void BackendContractTest::cleanup()
{
    // The connection goes first, then the vault it was opened on.
    m_vault.reset();
    m_testVault.reset();
}

// Helpers ---------------------------------------------------------------------

int BackendContractTest::addUser(const QString& login, const QString& callName, int level)
{
    // usp_i_UserTable takes call name, login, password, level, department and a sixth integer,
    // which is passed as null here. The new user's key is the first field of the first row.
    return call(str("usp_i_UserTable"), {text(callName), text(login), text(QStringLiteral("secret")), smallInt(level),
                                         text(QStringLiteral("Office")), integer({})})
        .at(0)
        .at(0)
        .toInt();
}

int BackendContractTest::addCategory(const QString& description, int level, const QVariant& userId)
{
    // The owner defaults to a null QVariant, so the category names no user.
    return call(str("usp_i_Category"), {text(description), smallInt(level), integer(userId)}).at(0).at(0).toInt();
}

int BackendContractTest::addDocument(int categoryNo, const QString& filename, const QVariant& content, int userId)
{
    // The size text is derived from the content. For example, QByteArray("kept content") is 12
    // bytes, so "12 Bytes" is sent. The status is always "NEW".
    return call(str("usp_i_Document"),
                {integer(categoryNo), text(filename), text(QStringLiteral("NEW")), blob(content),
                 text(QStringLiteral("%1 Bytes").arg(content.toByteArray().size())), integer(userId)})
        .at(0)
        .at(0)
        .toInt();
}

int BackendContractTest::addLog(int documentNo, const QString& description, int userId, int categoryNo)
{
    // Every entry from this helper claims "1 Bytes" and status NEW, whatever the document holds.
    // contentVersions and documentQueries expect exactly that size back.
    return call(str("usp_i_LogTable"), {integer(documentNo), text(description), text(QStringLiteral("1 Bytes")),
                                        integer(userId), integer(categoryNo), text(QStringLiteral("NEW"))})
        .at(0)
        .at(0)
        .toInt();
}

void BackendContractTest::updateDocument(int documentNo, const QString& status, const QVariant& content,
                                         const QVariant& rowVersion)
{
    // A null content is a check-out, which sends no size either. Otherwise the size is worked out
    // as in addDocument, e.g. "second content" gives "14 Bytes".
    const QVariant size =
        content.isNull() ? QVariant() : QVariant(QStringLiteral("%1 Bytes").arg(content.toByteArray().size()));
    // The arguments are document, status, content, size, user 1 and the row version the caller
    // last saw. A null version skips the comparison.
    const QList<Row> rows = call(str("usp_u_Document"), {integer(documentNo), text(status), blob(content), text(size),
                                                         integer(1), bytes(rowVersion)});
    // A successful update returns exactly one row with no fields.
    QCOMPARE(rows, QList<Row>{Row{}});
}

Row BackendContractTest::documentRow(int categoryNo, int documentNo)
{
    // Column 5 of usp_q_Document_Administration is the document number. An empty Row means the
    // document is not in that category.
    for (const Row& row : documentsOf(categoryNo)) {
        if (row.value(5).toInt() == documentNo)
            return row;
    }
    return {};
}

QVariant BackendContractTest::documentContent(int documentNo)
{
    // A null QVariant means no content row came back, as for a document added with a null content.
    const QList<Row> rows = call(str("usp_q_Document_Container"), {integer(documentNo)});
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

QVariant BackendContractTest::versionContent(int logNo)
{
    const QList<Row> rows = call(str("usp_q_Log_Document_Container"), {integer(logNo)});
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

Row BackendContractTest::userRow(int userId)
{
    // readTable's user rows are laid out as 0 key, 1 call name, 2 login, 3 password (as bytes), 4
    // level, 5 department, 6 the sixth insert argument and 7 the 8-byte row version.
    for (const Row& row : m_vault->readTable(VaultTable::UserTable)) {
        if (row.value(0).toInt() == userId)
            return row;
    }
    return {};
}

Row BackendContractTest::categoryRow(int categoryNo)
{
    // readTable's category rows are laid out as 0 number, 1 description, 2 level, 3 user, 4 the
    // 8-byte row version and 5 the owner's call name, cut to 25 characters.
    for (const Row& row : m_vault->readTable(VaultTable::Category)) {
        if (row.value(0).toInt() == categoryNo)
            return row;
    }
    return {};
}

QString BackendContractTest::valueBehindTheBack(const char* sqliteSql, const char* postgresSql)
{
    const QString failed = QStringLiteral("(failed)");
    // A separate connection sees what is committed, not what the backend under test holds in an
    // open transaction.
    if (m_backend == sqliteBackend) {
        sqlite3* db = nullptr;
        const QByteArray file = m_settings.dataSource.toUtf8();
        // The owner closes the database on every return after sqlite3_open_v2 has set db,
        // including a failed prepare. Before that it holds null.
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(nullptr, sqlite3_close);
        // Read-only, so a check can never change the vault it inspects.
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return failed;
        owner.reset(db);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sqliteSql, -1, &statement, nullptr) != SQLITE_OK)
            return failed;
        QString value;
        // No row leaves the value empty, not "(failed)".
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }
    // A fresh server session from the same settings. It fails with "(failed)" when it cannot
    // connect or when runOnServer reports an error text.
    const PgConnection connection = connectToServer(m_settings);
    QString value;
    if (PQstatus(connection.get()) != CONNECTION_OK ||
        !runOnServer(connection.get(), QString::fromUtf8(postgresSql), &value).isEmpty())
        return failed;
    return value;
}

qint64 BackendContractTest::containerCount()
{
    bool ok = false;
    // Each engine gets its own spelling of the table name.
    const qint64 count =
        valueBehindTheBack("SELECT count(*) FROM Container", "SELECT count(*) FROM container").toLongLong(&ok);
    // "(failed)" or any other text that is not a number gives -1. A comparison with a real count
    // then fails instead of passing by accident.
    return ok ? count : -1;
}

bool BackendContractTest::documentContainerIsIndexed()
{
    // On SQLite, it counts the indexes of Document that include a column named Container_ID. On
    // PostgreSQL, it counts only one-column indexes whose key is container_id. Only a count of
    // exactly "1" is true, so "0", "2" or "(failed)" give false.
    return valueBehindTheBack("SELECT count(*) FROM pragma_index_list('Document') AS l "
                              "JOIN pragma_index_info(l.name) AS i WHERE i.name = 'Container_ID'",
                              "SELECT count(*) FROM pg_index x JOIN pg_attribute a ON a.attrelid = x.indrelid "
                              "AND a.attnum = x.indkey[0] WHERE x.indrelid = 'document'::regclass "
                              "AND x.indnatts = 1 AND a.attname = 'container_id'") == QStringLiteral("1");
}

// Schema ----------------------------------------------------------------------

void BackendContractTest::schemaVersion()
{
    guarded([&] {
        // A fresh vault is at the current version, and laying out a vault over an existing one
        // must be refused.
        QCOMPARE(m_vault->schemaVersion(), currentSchemaVersion);
        QVERIFY(!failureOf([&] { createVault(*m_vault, m_settings.provider); }).isEmpty());

        // A step that fails part-way leaves nothing of itself behind: the same
        // table can be created by the next attempt.
        const int next = currentSchemaVersion + 1;
        // The second statement names a table that does not exist, so the step fails after its
        // CREATE TABLE already ran.
        QVERIFY(!failureOf([&] {
                     m_vault->applySchemaStep(next, QStringLiteral("CREATE TABLE extra_table (x INTEGER);\n"
                                                                   "INSERT INTO no_such_table VALUES (1);"));
                 }).isEmpty());
        QCOMPARE(m_vault->schemaVersion(), currentSchemaVersion);
        // This CREATE TABLE succeeds only if the failed attempt's table was undone. The script
        // records its version with an UPDATE.
        m_vault->applySchemaStep(next, QStringLiteral("CREATE TABLE extra_table (x INTEGER);\n"
                                                      "UPDATE vault_info SET schema_version = %1;")
                                           .arg(next));
        QCOMPARE(m_vault->schemaVersion(), next);
    });
}

// A step whose script forgets to record its version would run again at the
// next start; it is refused and leaves nothing of itself behind.
void BackendContractTest::schemaStepMustRecordItsVersion()
{
    guarded([&] {
        const int next = currentSchemaVersion + 1;
        const QString table = QStringLiteral("CREATE TABLE extra_table (x INTEGER);");
        // The script creates a table but records no version. The failure message wraps
        // schemaVersionNotRecorded in schemaStepFailed for the same step number.
        QCOMPARE(failureOf([&] { m_vault->applySchemaStep(next, table); }),
                 messages::schemaStepFailed(next, messages::schemaVersionNotRecorded(next)));
        QCOMPARE(m_vault->schemaVersion(), currentSchemaVersion);
        // The refused step must not leave a transaction open behind it.
        QVERIFY(!m_vault->inTransaction());
        // The same CREATE TABLE runs again, which works only if the refused step was undone.
        // Recording the version with an INSERT into vault_info is accepted too.
        m_vault->applySchemaStep(
            next, table + QStringLiteral("INSERT INTO vault_info (schema_version) VALUES (%1);").arg(next));
        QCOMPARE(m_vault->schemaVersion(), next);
    });
}

// A vault made by a program of schema version 1 is brought to the current
// version when it is opened, and keeps what it held.
void BackendContractTest::versionOneVaultIsUpgraded()
{
    guarded([&] {
        // A vault laid out at the current version has the index, which the version-one vault below
        // must gain.
        QVERIFY(documentContainerIsIndexed());
        // The old connection goes before its vault is replaced.
        m_vault.reset();
        // An empty database to be laid out by hand at schema version 1. Assigning it destroys the
        // earlier TestVault.
        m_testVault = std::make_unique<TestVault>(m_settings.provider, TestVault::Contents::EmptyDatabase);
        m_settings = m_testVault->settings();
        // The resource path follows the backend string, e.g.
        // ":/tessivar/schema/sqlite/001_initial.sql".
        QFile script(QStringLiteral(":/tessivar/schema/%1/001_initial.sql").arg(m_backend));
        QVERIFY(script.open(QIODevice::ReadOnly));
        // Opened in NewVault mode, so only the step applied below runs and the vault stops at
        // version 1.
        m_vault = connectBackend(m_settings, OpenMode::NewVault);
        m_vault->applySchemaStep(1, QString::fromUtf8(script.readAll()));
        QCOMPARE(m_vault->schemaVersion(), 1);
        // Data added at version 1 must survive the upgrade. documentContent checks this below.
        const int userId = addUser(QStringLiteral("ada"));
        const int categoryNo = addCategory(QStringLiteral("Letters"), 1, userId);
        const int documentNo = addDocument(categoryNo, QStringLiteral("kept.txt"), QByteArray("kept content"), userId);
        m_vault.reset();
        // Only on SQLite is the index known to be missing at version 1. PostgreSQL is not checked
        // here.
        if (m_backend == sqliteBackend)
            QVERIFY(!documentContainerIsIndexed());

        // A second program that decided to upgrade too, while the first
        // was at it, finds the step done and goes on.
        const std::unique_ptr<Backend> second = connectBackend(m_settings, OpenMode::NewVault);
        // Connecting through the TestVault upgrades the vault, while `second`, opened before it,
        // still believes it must apply step 2.
        m_vault = m_testVault->connect();
        QCOMPARE(m_vault->schemaVersion(), currentSchemaVersion);
        // The second name in the resource directory's listing, which QDir sorts by name, is the
        // step after 001_initial.sql.
        QFile step(QStringLiteral(":/tessivar/schema/%1/").arg(m_backend) +
                   QDir(QStringLiteral(":/tessivar/schema/%1").arg(m_backend)).entryList().value(1));
        QVERIFY(step.open(QIODevice::ReadOnly));
        // An empty message means no failure: the late step finds its work done and is not refused.
        QCOMPARE(failureOf([&] { second->applySchemaStep(2, QString::fromUtf8(step.readAll())); }), QString());
        QCOMPARE(second->schemaVersion(), currentSchemaVersion);
        QCOMPARE(documentContent(documentNo), QVariant(QByteArray("kept content")));
        QVERIFY(documentContainerIsIndexed());
        if (m_backend == postgresBackend) {
            // Left at a thousand rows, a check-out was compiled to machine code every time.
            QCOMPARE(valueBehindTheBack("", "SELECT prorows FROM pg_proc WHERE proname = 'prepare_document_update'"),
                     QStringLiteral("1"));
        }
        // Opening it again finds nothing more to do.
        m_vault = m_testVault->connect();
        QCOMPARE(m_vault->schemaVersion(), currentSchemaVersion);
    });
}

// Users -------------------------------------------------------------------------

void BackendContractTest::insertUser_data()
{
    // Besides the backend, one column per usp_i_UserTable argument in call order, and then the
    // values expected back where the engine converts them.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("callName");
    QTest::addColumn<QVariant>("login");
    QTest::addColumn<QVariant>("password");
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<QVariant>("department");
    QTest::addColumn<QVariant>("userId2");
    // The password is read back as the bytes of its UTF-8 text, e.g. "pässwörd€" comes back as its
    // toUtf8() bytes, not as a QString.
    QTest::addColumn<QVariant>("storedPassword");
    QTest::addColumn<QVariant>("storedLevel");

    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: every field", qPrintable(backend))
            << backend << QVariant(str("Ada Byron")) << QVariant(str("ada")) << QVariant(str("pw 1")) << QVariant(1)
            << QVariant(str("Research")) << QVariant(7) << QVariant(QByteArray("pw 1")) << QVariant(1);
        QTest::addRow("%s: non-ASCII texts", qPrintable(backend))
            << backend << QVariant(QStringLiteral(u"Jürgen Øster")) << QVariant(QStringLiteral(u"jürgen"))
            << QVariant(QStringLiteral(u"pässwörd€")) << QVariant(2) << QVariant(QStringLiteral(u"Qualität"))
            << QVariant(1) << QVariant(QStringLiteral(u"pässwörd€").toUtf8()) << QVariant(2);
        // Every argument null, the sixth one included, and every stored value expected null in
        // turn.
        QTest::addRow("%s: nulls where the columns allow them", qPrintable(backend))
            << backend << QVariant() << QVariant() << QVariant() << QVariant() << QVariant() << QVariant() << QVariant()
            << QVariant();
    }
}

void BackendContractTest::insertUser()
{
    QFETCH(QVariant, callName);
    QFETCH(QVariant, login);
    QFETCH(QVariant, password);
    QFETCH(QVariant, level);
    QFETCH(QVariant, department);
    QFETCH(QVariant, userId2);
    QFETCH(QVariant, storedPassword);
    QFETCH(QVariant, storedLevel);
    guarded([&] {
        // A user added first makes the new key and row version comparable against an existing one.
        const int existing = addUser(QStringLiteral("first"));
        const QList<Row> output = call(str("usp_i_UserTable"), {text(callName), text(login), text(password),
                                                                smallInt(level), text(department), integer(userId2)});
        // Exactly one row with one field: the new key.
        QCOMPARE(output.size(), 1);
        QCOMPARE(output.first().size(), 1);
        const int userId = output.first().first().toInt();
        QVERIFY(userId > 0);
        QVERIFY(userId != existing);

        const Row row = userRow(userId);
        QCOMPARE(row.size(), 8);
        // The first seven columns in readTable's order: key, call name, login, password, level,
        // department, sixth argument.
        QCOMPARE(row.mid(0, 7), (Row{userId, callName, login, storedPassword, storedLevel, department, userId2}));
        // Every row version is 8 bytes, and two users never share one.
        QCOMPARE(row.at(7).toByteArray().size(), 8);
        QVERIFY(row.at(7) != userRow(existing).at(7));
    });
}

// A security level typed into an edit box may reach its small-integer
// parameter as text.
void BackendContractTest::levelAsText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QVariant>("stored");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        // Text of digits with surrounding spaces is trimmed, so " 2 " is stored as the number 2.
        QTest::addRow("%s: digits", qPrintable(backend)) << backend << str("4") << QVariant(4);
        QTest::addRow("%s: digits between spaces", qPrintable(backend)) << backend << str(" 2 ") << QVariant(2);
    }
}

void BackendContractTest::levelAsText()
{
    QFETCH(QString, level);
    QFETCH(QVariant, stored);
    guarded([&] {
        // smallInt is handed a QString, as an edit box would give it.
        const QList<Row> output = call(str("usp_i_UserTable"), {text(str("Clerk")), text(str("clerk")), text(str("pw")),
                                                                smallInt(level), text(str("Office")), integer(1)});
        // Column 4 is the stored level.
        QCOMPARE(userRow(output.at(0).at(0).toInt()).value(4), stored);
    });
}

void BackendContractTest::levelNotANumberIsRefused_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("level");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: word", qPrintable(backend)) << backend << str("two");
        // 40000 is above 32767, the largest signed 16-bit value, so it has to be refused and not
        // wrapped or cut.
        QTest::addRow("%s: beyond 16 bits", qPrintable(backend)) << backend << str("40000");
    }
}

// A level that is not a number in range must never be stored as some other
// level (a silent 0 would rank above every user).
void BackendContractTest::levelNotANumberIsRefused()
{
    QFETCH(QString, level);
    guarded([&] {
        const qsizetype usersBefore = m_vault->readTable(VaultTable::UserTable).size();
        const QString message = failureOf([&] {
            call(str("usp_i_UserTable"), {text(str("Clerk")), text(str("clerk")), text(str("pw")), smallInt(level),
                                          text(str("Office")), integer(1)});
        });
        // The refusal must quote the text that was given, e.g. "two".
        QVERIFY2(message.contains(level), qPrintable(message));
        // Nothing was added: the user table has as many rows as before.
        QCOMPARE(m_vault->readTable(VaultTable::UserTable).size(), usersBefore);
    });
}

void BackendContractTest::updateUser()
{
    guarded([&] {
        const int userId = addUser(QStringLiteral("ada"), QStringLiteral("Ada"), 2);
        const QByteArray before = userRow(userId).at(7).toByteArray();
        // usp_u_UserTable takes the key first, then the five insert fields, the sixth integer, and
        // last the row version read just before.
        const QList<Row> output =
            call(str("usp_u_UserTable"), {integer(userId), text(QStringLiteral("Ada Lovelace")),
                                          text(QStringLiteral("ada.l")), text(QStringLiteral(u"nëw")), smallInt(1),
                                          text(QStringLiteral("Analytics")), integer(userId), bytes(before)});
        // The key comes back in the input-output position.
        QCOMPARE(output, QList<Row>{Row{userId}});
        const Row row = userRow(userId);
        // The password comes back as the bytes of the UTF-8 text "nëw".
        QCOMPARE(row.mid(0, 7), (Row{userId, str("Ada Lovelace"), str("ada.l"), QStringLiteral(u"nëw").toUtf8(), 1,
                                     str("Analytics"), userId}));
        QCOMPARE(row.at(7).toByteArray().size(), 8);
        // Every successful update replaces the row version.
        QVERIFY(row.at(7).toByteArray() != before);
    });
}

void BackendContractTest::duplicateLogin_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected");
    // Only a login taken by another user is refused. Renaming carol to "carol" keeps its own
    // login, and "Bob" differs from "bob" only in letter case and is accepted.
    const QString taken = messages::loginInUse(QStringLiteral("bob"));
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: adding a taken login", qPrintable(backend)) << backend << false << str("bob") << taken;
        QTest::addRow("%s: renaming to a taken login", qPrintable(backend)) << backend << true << str("bob") << taken;
        QTest::addRow("%s: keeping its own login", qPrintable(backend)) << backend << true << str("carol") << QString();
        QTest::addRow("%s: adding a login that differs in letter case", qPrintable(backend))
            << backend << false << str("Bob") << QString();
    }
}

void BackendContractTest::duplicateLogin()
{
    QFETCH(bool, update);
    QFETCH(QString, login);
    QFETCH(QString, expected);
    guarded([&] {
        addUser(QStringLiteral("bob"), QStringLiteral("Bob"));
        const int carol = addUser(QStringLiteral("carol"), QStringLiteral("Carol"));
        const int usersBefore = int(m_vault->readTable(VaultTable::UserTable).size());
        const QString failure = failureOf([&] {
            // The update sends a null row version, so only the login check can refuse it.
            if (update)
                call(str("usp_u_UserTable"),
                     {integer(carol), text(QStringLiteral("Carol")), text(login), text(QStringLiteral("pw")),
                      smallInt(1), text(QStringLiteral("Office")), integer(1), bytes({})});
            else
                addUser(login, QStringLiteral("Another"));
        });
        QCOMPARE(failure, expected);
        // Only adding an accepted login adds a row. For example, "Bob" gives one more user, while
        // every refused or update row gives none.
        const int added = !update && expected.isEmpty() ? 1 : 0;
        QCOMPARE(int(m_vault->readTable(VaultTable::UserTable).size()), usersBefore + added);
        // A refused rename leaves carol's login, column 2, as it was.
        if (update && !expected.isEmpty())
            QCOMPARE(userRow(carol).at(2).toString(), QStringLiteral("carol"));
    });
}

// Categories --------------------------------------------------------------------

void BackendContractTest::category_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("ownerCallName"); // null: the category names no user
    QTest::addColumn<QVariant>("userName");
    // Forty characters, of which the owner's name column is expected to keep the first 25.
    const QString fortyCharacters = QStringLiteral("Maximiliane Theodora Wilhelmine Schöneck");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: short display name", qPrintable(backend))
            << backend << QVariant(str("Ann")) << QVariant(str("Ann"));
        QTest::addRow("%s: display name cut to 25 characters", qPrintable(backend))
            << backend << QVariant(fortyCharacters) << QVariant(fortyCharacters.left(25));
        QTest::addRow("%s: no user", qPrintable(backend)) << backend << QVariant() << QVariant();
    }
}

void BackendContractTest::category()
{
    QFETCH(QVariant, ownerCallName);
    QFETCH(QVariant, userName);
    guarded([&] {
        // The owner is either a new user's key or null. A null owner means no user and no user
        // name.
        const QVariant owner =
            ownerCallName.isNull() ? QVariant() : QVariant(addUser(QStringLiteral("owner"), ownerCallName.toString()));
        const int categoryNo = addCategory(QStringLiteral("Contracts"), 3, owner);
        QVERIFY(categoryNo > 0);
        Row row = categoryRow(categoryNo);
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.mid(0, 4), (Row{categoryNo, str("Contracts"), 3, owner}));
        // Column 4 is the category's row version, always 8 bytes.
        QCOMPARE(row.at(4).toByteArray().size(), 8);
        // Column 5 is the owner's call name, already cut to 25 characters.
        QCOMPARE(row.at(5), userName);

        const QByteArray version = row.at(4).toByteArray();
        // The level arrives as text, "5", and must be stored as the number 5.
        const QList<Row> output =
            call(str("usp_u_Category"), {integer(categoryNo), text(QStringLiteral("Letters")),
                                         smallInt(QStringLiteral("5")), integer(owner), bytes(version)});
        // The update returns the key in its one row.
        QCOMPARE(output, QList<Row>{Row{categoryNo}});
        row = categoryRow(categoryNo);
        QCOMPARE(row.mid(0, 4), (Row{categoryNo, str("Letters"), 5, owner}));
        QVERIFY(row.at(4).toByteArray() != version);
        // The owner's name column stays the same across the update.
        QCOMPARE(row.at(5), userName);
    });
}

// Row versions ----------------------------------------------------------------------

void BackendContractTest::rowVersionRefusal_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("version"); // "stale", "current", "null" or "missing row"
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        // 4 entities × 4 kinds of version × 2 backends gives 32 rows.
        for (const char* entity : {"User", "Category", "Document check-out", "Document check-in"}) {
            for (const char* version : {"stale", "current", "null", "missing row"})
                QTest::addRow("%s: %s, %s", qPrintable(backend), entity, version)
                    << backend << str(entity) << str(version);
        }
    }
}

void BackendContractTest::rowVersionRefusal()
{
    QFETCH(QString, entity);
    QFETCH(QString, version);
    guarded([&] {
        // Each entity starts with the marker "v0": the user's call name, the category's
        // description, and the document's content.
        const int userId = addUser(QStringLiteral("u"), QStringLiteral("v0"));
        const int categoryNo = addCategory(QStringLiteral("v0"), 1);
        const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("v0"));

        // Each entity: how to change it to a marker value, read that value
        // back, and read its row version.
        std::function<void(int, const QString&, const QVariant&)> change;
        std::function<QVariant()> marker;
        std::function<QByteArray()> rowVersion;
        // key is the row that change aims at, and refusedEntity is the name that the missing-row
        // message must use.
        int key = 0;
        QString refusedEntity;
        if (entity == QLatin1String("User")) {
            key = userId;
            refusedEntity = QStringLiteral("User");
            change = [&](int k, const QString& value, const QVariant& v) {
                // Any key other than the real user gets the login "ghost", so the missing-row case
                // cannot be refused for a login already taken by user "u".
                const QString login = k == userId ? QStringLiteral("u") : QStringLiteral("ghost");
                call(str("usp_u_UserTable"), {integer(k), text(value), text(login), text(QStringLiteral("pw")),
                                              smallInt(1), text({}), integer({}), bytes(v)});
            };
            marker = [&] { return userRow(userId).at(1); };
            rowVersion = [&] { return userRow(userId).at(7).toByteArray(); };
        } else if (entity == QLatin1String("Category")) {
            key = categoryNo;
            refusedEntity = QStringLiteral("Category");
            change = [&](int k, const QString& value, const QVariant& v) {
                call(str("usp_u_Category"), {integer(k), text(value), smallInt(1), integer({}), bytes(v)});
            };
            marker = [&] { return categoryRow(categoryNo).at(1); };
            rowVersion = [&] { return categoryRow(categoryNo).at(4).toByteArray(); };
        } else {
            key = documentNo;
            refusedEntity = QStringLiteral("Document");
            if (entity == QLatin1String("Document check-out")) {
                change = [&](int k, const QString& value, const QVariant& v) {
                    // A check-out puts the marker in the status column and sends no content, so no
                    // content is stored.
                    call(str("usp_u_Document"), {integer(k), text(value), blob({}), text({}), integer(1), bytes(v)});
                };
                // The status text is turned into Latin-1 bytes so it compares with markerValue's
                // QByteArray.
                marker = [&] { return QVariant(documentRow(categoryNo, documentNo).at(1).toString().toLatin1()); };
                // The status column holds the marker: at most 3 characters.
            } else {
                // A check-in carries the marker as the content. "2 Bytes" fits every marker, since
                // "v1" and "v2" are two bytes each.
                change = [&](int k, const QString& value, const QVariant& v) {
                    call(str("usp_u_Document"), {integer(k), text(QStringLiteral("IN")), blob(value.toUtf8()),
                                                 text(QStringLiteral("2 Bytes")), integer(1), bytes(v)});
                };
                marker = [&] { return documentContent(documentNo); };
            }
            // Both document entities read the row version from column 4 of the administration
            // query.
            rowVersion = [&] { return documentRow(categoryNo, documentNo).at(4).toByteArray(); };
        }
        // Document markers are compared as bytes and the others as text, matching how marker reads
        // each one back.
        const auto markerValue = [&](const char* value) {
            return entity == QLatin1String("Document check-in") || entity == QLatin1String("Document check-out")
                       ? QVariant(QByteArray(value))
                       : QVariant(str(value));
        };

        const QByteArray first = rowVersion();
        // A first change with the version just read must succeed and give a new version. The
        // remaining checks depend on that.
        change(key, QStringLiteral("v1"), first);
        const QByteArray second = rowVersion();
        QVERIFY(second != first);
        QCOMPARE(marker(), markerValue("v1"));
        // Counted here so the stale case can show that a refused check-in stored no content.
        const qint64 containers = containerCount();

        if (version == QLatin1String("stale")) {
            // Sending the version from before the first change is refused with rowChanged. The
            // marker, the version and the stored contents all stay as they were after v1.
            QCOMPARE(failureOf([&] { change(key, QStringLiteral("v2"), first); }), messages::rowChanged());
            QCOMPARE(marker(), markerValue("v1"));
            QCOMPARE(rowVersion(), second);
            QCOMPARE(containerCount(), containers);
        } else if (version == QLatin1String("current")) {
            // The version read after the first change is current, so the change goes through.
            change(key, QStringLiteral("v2"), second);
            QCOMPARE(marker(), markerValue("v2"));
        } else if (version == QLatin1String("null")) {
            // A null version skips the comparison, and the change goes through.
            change(key, QStringLiteral("v2"), QVariant());
            QCOMPARE(marker(), markerValue("v2"));
        } else {
            // key + 1000 names no row, e.g. user 2 becomes 1002. The message names the entity and
            // that number.
            QCOMPARE(failureOf([&] { change(key + 1000, QStringLiteral("v2"), QVariant()); }),
                     messages::doesNotExist(refusedEntity, key + 1000));
            QCOMPARE(marker(), markerValue("v1"));
        }
    });
}

// Text lengths --------------------------------------------------------------------------

void BackendContractTest::tooLongText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("argument");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("overLimit");

    // argument is the zero-based position in that procedure's argument list. maxLength is counted
    // in characters.
    struct Field {
        const char* procedure;
        int argument;
        const char* column;
        int maxLength;
    };
    // 19 fields × 2 lengths × 2 backends gives 76 rows.
    const Field fields[] = {
        {"usp_i_UserTable", 0, "User_Call_Name", 50},       {"usp_i_UserTable", 1, "User_Name", 25},
        {"usp_i_UserTable", 2, "User_Password", 50},        {"usp_i_UserTable", 4, "User_Department", 25},
        {"usp_u_UserTable", 1, "User_Call_Name", 50},       {"usp_u_UserTable", 2, "User_Name", 25},
        {"usp_u_UserTable", 3, "User_Password", 50},        {"usp_u_UserTable", 5, "User_Department", 25},
        {"usp_i_Category", 0, "Category_Description", 25},  {"usp_u_Category", 1, "Category_Description", 25},
        {"usp_i_Document", 1, "Document_Filename", 255},    {"usp_i_Document", 2, "Document_Status", 3},
        {"usp_i_Document", 4, "Document_File_Size", 20},    {"usp_u_Document", 1, "Document_Status", 3},
        {"usp_u_Document", 3, "Document_File_Size", 20},    {"usp_i_LogTable", 1, "Log_Description", 255},
        {"usp_i_LogTable", 2, "Document_File_Size", 20},    {"usp_i_LogTable", 5, "Status", 3},
        {"usp_i_ImportDocList", 0, "ImportList_Path", 255},
    };
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        for (const Field& field : fields) {
            for (const bool over : {true, false})
                QTest::addRow("%s: %s %s %s", qPrintable(backend), field.procedure, field.column,
                              over ? "one character over" : "at the limit")
                    << backend << str(field.procedure) << field.argument << str(field.column) << field.maxLength
                    << over;
        }
    }
}

void BackendContractTest::tooLongText()
{
    QFETCH(QString, procedure);
    QFETCH(int, argument);
    QFETCH(QString, column);
    QFETCH(int, maxLength);
    QFETCH(bool, overLimit);
    guarded([&] {
        const int userId = addUser(QStringLiteral("u"));
        const int categoryNo = addCategory(QStringLiteral("c"), 1, userId);
        const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("x"));
        const auto t = [](const char* value) { return text(str(value)); };
        // Each procedure's argument list succeeds on its own. The case replaces only the one
        // argument under test.
        const QHash<QString, QList<Argument>> valid = {
            {str("usp_i_UserTable"), {t("n"), t("login2"), t("pw"), smallInt(1), t("d"), integer(userId)}},
            {str("usp_u_UserTable"),
             {integer(userId), t("n"), t("u"), t("pw"), smallInt(1), t("d"), integer(userId), bytes({})}},
            {str("usp_i_Category"), {t("c2"), smallInt(1), integer(userId)}},
            {str("usp_u_Category"), {integer(categoryNo), t("c"), smallInt(1), integer(userId), bytes({})}},
            {str("usp_i_Document"),
             {integer(categoryNo), t("b.txt"), t("NEW"), blob(QByteArray("y")), t("1 Bytes"), integer(userId)}},
            {str("usp_u_Document"),
             {integer(documentNo), t("OUT"), blob({}), t("1 Bytes"), integer(userId), bytes({})}},
            {str("usp_i_LogTable"),
             {integer(documentNo), t("OUT:a.txt"), t("1 Bytes"), integer(userId), integer(categoryNo), t("OUT")}},
            {str("usp_i_ImportDocList"), {t("/tmp/a.txt"), integer(categoryNo), integer(userId), integer(documentNo)}},
        };
        // An unknown procedure name gives an empty list, which the check below turns into a
        // failure.
        QList<Argument> arguments = valid.value(procedure);
        QVERIFY(argument < arguments.size());
        // Characters, not bytes, are counted: each "é" takes two in UTF-8.
        const QString value = overLimit ? QString(maxLength + 1, QLatin1Char('x')) : QString(maxLength, QChar(0xE9));
        // Only the value is replaced. The argument keeps its FieldKind.
        arguments[argument].value = value;
        const QString failure = failureOf([&] { call(procedure, arguments); });
        // The refusal names the column and its limit. An argument at the limit gives no failure at
        // all.
        QCOMPARE(failure, overLimit ? messages::tooLong(column, maxLength) : QString());
    });
}

void BackendContractTest::nullWhereColumnAllows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("entity");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        // Each entity sends nulls wherever the procedure and its columns accept them.
        for (const char* entity : {"category", "document", "check-out", "log entry", "check-in logged without category",
                                   "documents of no category", "import entry"})
            QTest::addRow("%s: %s", qPrintable(backend), entity) << backend << str(entity);
    }
}

void BackendContractTest::nullWhereColumnAllows()
{
    QFETCH(QString, entity);
    guarded([&] {
        const int categoryNo = addCategory(QStringLiteral("c"), 1);
        const QVariant none;
        if (entity == QLatin1String("category")) {
            // Description, level and owner all null. The row must keep all three as nulls.
            const int added =
                call(str("usp_i_Category"), {text(none), smallInt(none), integer(none)}).at(0).at(0).toInt();
            QCOMPARE(categoryRow(added).mid(0, 4), (Row{added, none, none, none}));
            QCOMPARE(categoryRow(added).at(5), none);
        } else if (entity == QLatin1String("document")) {
            const int documentNo = call(str("usp_i_Document"), {integer(categoryNo), text(none), text(none), blob(none),
                                                                text(none), integer(none)})
                                       .at(0)
                                       .at(0)
                                       .toInt();
            const Row row = documentRow(categoryNo, documentNo);
            QCOMPARE(row.size(), 8);
            // Columns 2 (changed time) and 4 (row version) are left out, because the vault fills
            // them itself. Every other column but the document number must be null.
            QCOMPARE((Row{row[0], row[1], row[3], row[5], row[6], row[7]}),
                     (Row{none, none, none, documentNo, none, none}));
            // A null content stores no content at all: no content row, and no stored container.
            QCOMPARE(call(str("usp_q_Document_Container"), {integer(documentNo)}), QList<Row>{});
            QCOMPARE(containerCount(), 0);
        } else if (entity == QLatin1String("check-out")) {
            const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("abc"));
            // A null row version skips the comparison. The file name and the stored size "3 Bytes"
            // stay, while status and user become null.
            call(str("usp_u_Document"),
                 {integer(documentNo), text(none), blob(none), text(none), integer(none), bytes(none)});
            const Row row = documentRow(categoryNo, documentNo);
            QCOMPARE((Row{row[0], row[1], row[6], row[7]}), (Row{str("a.txt"), none, str("3 Bytes"), none}));
            // A null content leaves the document's content as it was.
            QCOMPARE(documentContent(documentNo), QVariant(QByteArray("abc")));
        } else if (entity == QLatin1String("log entry")) {
            const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("abc"));
            // Every argument except the document is null.
            const int logNo = call(str("usp_i_LogTable"), {integer(documentNo), text(none), text(none), integer(none),
                                                           integer(none), text(none)})
                                  .at(0)
                                  .at(0)
                                  .toInt();
            QVERIFY(logNo > 0);
            const QList<Row> log = call(str("usp_q_Document_Log"), {integer(documentNo)});
            QCOMPARE(log.size(), 1);
            // Log columns checked: 0 document, 1 description, 3 user name, 4 size. Column 2 is the
            // time the vault records.
            QCOMPARE((Row{log[0][0], log[0][1], log[0][3], log[0][4]}), (Row{documentNo, none, none, none}));
            // A null description matches no prefix that keeps a version, so the document has no
            // history.
            QCOMPARE(call(str("usp_q_Document_Container_History"), {integer(documentNo)}), QList<Row>{});
        } else if (entity == QLatin1String("check-in logged without category")) {
            // A user who sees no category still checks in; the entry keeps its version.
            const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("abc"));
            const int logNo =
                call(str("usp_i_LogTable"), {integer(documentNo), text(str("IN:a.txt")), text(str("3 Bytes")),
                                             integer(1), integer(none), text(str("IN"))})
                    .at(0)
                    .at(0)
                    .toInt();
            // coalesce turns a null into the text "null", because valueBehindTheBack returns text
            // and could not tell a null from an empty value.
            QCOMPARE(valueBehindTheBack("SELECT coalesce(Category_No, 'null') FROM LogTable",
                                        "SELECT coalesce(category_no::text, 'null') FROM logtable"),
                     str("null"));
            QCOMPARE(versionContent(logNo), QVariant(QByteArray("abc")));
        } else if (entity == QLatin1String("documents of no category")) {
            addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("abc"));
            // A null category number lists no document, not every document.
            QCOMPARE(call(str("usp_q_Document_Administration"), {integer(none)}), QList<Row>{});
        } else {
            const int userId = addUser(QStringLiteral("u"));
            // Only the user is given. Path, category and document are null.
            const int entryNo =
                call(str("usp_i_ImportDocList"), {text(none), integer(none), integer(userId), integer(none)})
                    .at(0)
                    .at(0)
                    .toInt();
            // The row is the entry number followed by path, category, category description and
            // document, all four null.
            QCOMPARE(call(str("usp_q_ImportDocList"), {integer(userId)}),
                     (QList<Row>{Row{entryNo, none, none, none, none}}));
        }
    });
}

// Contents ---------------------------------------------------------------------------------

void BackendContractTest::containerRoundTrip_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<qsizetype>("size");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: 0 bytes", qPrintable(backend)) << backend << qsizetype(0);
        QTest::addRow("%s: 1 byte", qPrintable(backend)) << backend << qsizetype(1);
        // 50 × 1024 × 1024 = 52 428 800 bytes.
        QTest::addRow("%s: 50 MB", qPrintable(backend)) << backend << qsizetype(50) * 1024 * 1024;
    }
}

void BackendContractTest::containerRoundTrip()
{
    QFETCH(qsizetype, size);
    guarded([&] {
        const int categoryNo = addCategory(QStringLiteral("c"), 1);
        // Seed 1 for the first content and seed 2 for the check-in, so the two versions cannot be
        // mistaken for each other.
        const QByteArray added = noise(size, 1);
        const int documentNo = addDocument(categoryNo, QStringLiteral("big.bin"), added);
        // A "New File:" entry keeps the added content as its version.
        const int logNo = addLog(documentNo, QStringLiteral("New File:big.bin"));

        QVariant read = documentContent(documentNo);
        // Content comes back as a QByteArray even when it is empty, the 0-byte row included.
        QCOMPARE(read.typeId(), QMetaType::QByteArray);
        QCOMPARE(read.toByteArray().size(), size);
        QVERIFY(read.toByteArray() == added);
        QVERIFY(versionContent(logNo).toByteArray() == added);
        // Drops this reference to the first content before the second large one is built and read.
        read.clear();

        // Checked in inside a transaction, as the import does it.
        const QByteArray checkedIn = noise(size, 2);
        m_vault->beginTransaction();
        // A null row version skips the comparison inside the transaction.
        updateDocument(documentNo, QStringLiteral("IN"), checkedIn, QVariant());
        const int inLogNo = addLog(documentNo, QStringLiteral("IN:big.bin"));
        m_vault->commit();
        read = documentContent(documentNo);
        QCOMPARE(read.toByteArray().size(), size);
        QVERIFY(read.toByteArray() == checkedIn);
        QVERIFY(versionContent(inLogNo).toByteArray() == checkedIn);
        // The earlier entry still returns the content that was added, not the content checked in.
        QVERIFY(versionContent(logNo).toByteArray() == added);
    });
}

void BackendContractTest::logEntryKeepsVersion_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("description");
    QTest::addColumn<bool>("keepsVersion");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        // Only descriptions starting with "New File:" or "IN:" make an entry keep the document's
        // current content.
        QTest::addRow("%s: New File:", qPrintable(backend)) << backend << QVariant(str("New File:a.txt")) << true;
        QTest::addRow("%s: IN:", qPrintable(backend)) << backend << QVariant(str("IN:a.txt")) << true;
        QTest::addRow("%s: OUT:", qPrintable(backend)) << backend << QVariant(str("OUT:a.txt")) << false;
        QTest::addRow("%s: Exported from log table:", qPrintable(backend))
            << backend << QVariant(str("Exported from log table:a.txt")) << false;
        // The prefix has to be at the very start, so "x IN:a.txt" keeps nothing.
        QTest::addRow("%s: prefix not at the start", qPrintable(backend))
            << backend << QVariant(str("x IN:a.txt")) << false;
        QTest::addRow("%s: no description", qPrintable(backend)) << backend << QVariant() << false;
    }
}

void BackendContractTest::logEntryKeepsVersion()
{
    QFETCH(QVariant, description);
    QFETCH(bool, keepsVersion);
    guarded([&] {
        const int categoryNo = addCategory(QStringLiteral("c"), 1);
        const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("content"));
        const int logNo =
            call(str("usp_i_LogTable"), {integer(documentNo), text(description), text(QStringLiteral("7 Bytes")),
                                         integer(1), integer(categoryNo), text(QStringLiteral("NEW"))})
                .at(0)
                .at(0)
                .toInt();
        // The history lists only entries that keep a version, so it has one row or none.
        const QList<Row> history = call(str("usp_q_Document_Container_History"), {integer(documentNo)});
        QCOMPARE(history.size(), keepsVersion ? 1 : 0);
        // An entry that keeps no version gives no row, not a row holding null.
        const QList<Row> stored = call(str("usp_q_Log_Document_Container"), {integer(logNo)});
        QCOMPARE(stored, keepsVersion ? QList<Row>{Row{QByteArray("content")}} : QList<Row>{});
        // Shared with the document, never a copy.
        QCOMPARE(containerCount(), 1);
    });
}

void BackendContractTest::contentVersions()
{
    guarded([&] {
        const int userId = addUser(QStringLiteral("ann"), QStringLiteral("Ann"));
        const int categoryNo = addCategory(QStringLiteral("c"), 1, userId);
        const QByteArray first("first content");

        // Added: one stored content, shared by the document and its "New File:" entry.
        const int documentNo = addDocument(categoryNo, QStringLiteral("a.txt"), first, userId);
        const int added = addLog(documentNo, QStringLiteral("New File:a.txt"), userId, categoryNo);
        // The document and its "New File:" entry share the one stored content.
        QCOMPARE(containerCount(), 1);

        // Checked out: no new content.
        updateDocument(documentNo, QStringLiteral("OUT"), QVariant(), documentRow(categoryNo, documentNo).at(4));
        const int out = addLog(documentNo, QStringLiteral("OUT:a.txt"), userId, categoryNo);
        QCOMPARE(containerCount(), 1);
        QCOMPARE(documentContent(documentNo), QVariant(first));

        // Checked in: the entry keeps the content as it stands after the check-in.
        const QByteArray second("second content");
        // The new content is stored and kept by the "IN:" entry below, so there are 2 stored
        // contents.
        updateDocument(documentNo, QStringLiteral("IN"), second, QVariant());
        const int checkedIn = addLog(documentNo, QStringLiteral("IN:a.txt"), userId, categoryNo);
        QCOMPARE(containerCount(), 2);

        // A content that no entry keeps is dropped when the next one replaces it.
        updateDocument(documentNo, QStringLiteral("IN"), QByteArray("unlogged"), QVariant());
        QCOMPARE(containerCount(), 3);
        const QByteArray third("third content");
        // "third content" takes the place of "unlogged", so the count stays at 3: first, second,
        // third.
        updateDocument(documentNo, QStringLiteral("IN"), third, QVariant());
        QCOMPARE(containerCount(), 3);
        const int checkedInAgain = addLog(documentNo, QStringLiteral("IN:a.txt"), userId, categoryNo);

        QCOMPARE(documentContent(documentNo), QVariant(third));
        const QList<Row> history = call(str("usp_q_Document_Container_History"), {integer(documentNo)});
        // The three entries that keep contents, oldest first. The "OUT:" entry is not among them.
        QCOMPARE(history.size(), 3);
        QCOMPARE((QList<int>{history[0][0].toInt(), history[1][0].toInt(), history[2][0].toInt()}),
                 (QList<int>{added, checkedIn, checkedInAgain}));
        // Column 2 of the history is the entry's description.
        QCOMPARE(texts(history, 2), (QStringList{str("New File:a.txt"), str("IN:a.txt"), str("IN:a.txt")}));
        for (const Row& row : history) {
            QCOMPARE(row.size(), 6);
            QCOMPARE(row[1], QVariant(documentNo));
            // Column 4 is the size the entry was logged with, which addLog always sets to "1
            // Bytes".
            QCOMPARE(row[4], QVariant(str("1 Bytes")));
            // Column 5 is the user's call name, not the key.
            QCOMPARE(row[5], QVariant(str("Ann")));
        }
        QCOMPARE(versionContent(added), QVariant(first));
        QCOMPARE(versionContent(checkedIn), QVariant(second));
        QCOMPARE(versionContent(checkedInAgain), QVariant(third));
        // An entry that keeps no version, or a log number that does not exist, gives no row.
        QCOMPARE(call(str("usp_q_Log_Document_Container"), {integer(out)}), QList<Row>{});
        QCOMPARE(call(str("usp_q_Log_Document_Container"), {integer(checkedInAgain + 100)}), QList<Row>{});
    });
}

void BackendContractTest::documentQueries()
{
    guarded([&] {
        const int ann = addUser(QStringLiteral("ann"), QStringLiteral("Ann"));
        const int bob = addUser(QStringLiteral("bob"), QStringLiteral("Bob"));
        const int categoryNo = addCategory(QStringLiteral("c"), 1, ann);
        const int otherCategoryNo = addCategory(QStringLiteral("other"), 1, ann);
        // Times must fall within a minute either side of the test, which allows for clock drift
        // between this machine and a server.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);

        const int a = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("12345"), ann);
        const int b = addDocument(categoryNo, QStringLiteral("b.txt"), QByteArray("1"), ann);
        addDocument(otherCategoryNo, QStringLiteral("elsewhere.txt"), QByteArray("1"), ann);
        const QByteArray versionBefore = documentRow(categoryNo, a).at(4).toByteArray();
        // bob checks out a with the version read just before, so bob becomes its holder.
        call(str("usp_u_Document"),
             {integer(a), text(QStringLiteral("OUT")), blob({}), text({}), integer(bob), bytes(versionBefore)});
        addLog(a, QStringLiteral("New File:a.txt"), ann, categoryNo);
        addLog(a, QStringLiteral("OUT:a.txt"), bob, categoryNo);
        addLog(b, QStringLiteral("New File:b.txt"), ann, categoryNo);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(60);

        const QList<Row> documents = documentsOf(categoryNo);
        QCOMPARE(documents.size(), 2);
        // elsewhere.txt belongs to the other category and is not listed.
        QCOMPARE(texts(documents, 0), (QStringList{str("a.txt"), str("b.txt")}));
        const Row& row = documents[0];
        QCOMPARE(row.size(), 8);
        // The holder after a check-out is its user; the size stays the one stored.
        QCOMPARE((Row{row[0], row[1], row[3], row[5], row[6], row[7]}),
                 (Row{str("a.txt"), str("OUT"), str("Bob"), a, str("5 Bytes"), bob}));
        QCOMPARE(row[4].toByteArray().size(), 8);
        QVERIFY(row[4].toByteArray() != versionBefore);
        const QDateTime changed = row[2].toDateTime();
        // Times come back in UTC, with offset 0.
        QCOMPARE(changed.offsetFromUtc(), 0);
        QVERIFY2(changed >= before && changed <= after, qPrintable(changed.toString(Qt::ISODateWithMs)));
        // b was never checked out and keeps the status "NEW".
        QCOMPARE(documents[1][1], QVariant(str("NEW")));

        // Only a's entries, in the order they were added. Column 3 is the user's call name.
        const QList<Row> log = call(str("usp_q_Document_Log"), {integer(a)});
        QCOMPARE(log.size(), 2);
        QCOMPARE((Row{log[0][0], log[0][1], log[0][3], log[0][4]}),
                 (Row{a, str("New File:a.txt"), str("Ann"), str("1 Bytes")}));
        QCOMPARE((Row{log[1][0], log[1][1], log[1][3], log[1][4]}),
                 (Row{a, str("OUT:a.txt"), str("Bob"), str("1 Bytes")}));
        for (const Row& entry : log) {
            const QDateTime logged = entry[2].toDateTime();
            QCOMPARE(logged.offsetFromUtc(), 0);
            QVERIFY2(logged >= before && logged <= after, qPrintable(logged.toString(Qt::ISODateWithMs)));
        }
        // The first entry's time is never later than the second's.
        QVERIFY(log[0][2].toDateTime() <= log[1][2].toDateTime());

        // Queries for keys that do not exist return no rows. Adding a row that refers to a missing
        // document or category is refused with doesNotExist.
        QCOMPARE(documentsOf(otherCategoryNo + 100), QList<Row>{});
        QCOMPARE(call(str("usp_q_Document_Log"), {integer(b + 100)}), QList<Row>{});
        QCOMPARE(call(str("usp_q_Document_Container"), {integer(b + 100)}), QList<Row>{});
        QCOMPARE(failureOf([&] { addLog(b + 100, QStringLiteral("OUT:x")); }),
                 messages::doesNotExist(str("Document"), b + 100));
        QCOMPARE(failureOf([&] { addDocument(otherCategoryNo + 100, QStringLiteral("x"), QByteArray("x")); }),
                 messages::doesNotExist(str("Category"), otherCategoryNo + 100));
    });
}

// Search ---------------------------------------------------------------------------------------

void BackendContractTest::findDocument_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("searchText");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("found"); // "category/file name", in the order returned

    // Ordered by the bytes of the file names: the space in "Report 100%" (0x20) comes before "_"
    // (0x5F), which comes before the lower-case "b".
    const QStringList beta = {str("Beta/Report 100%.txt"), str("Beta/Report_2024.doc"), str("Beta/back\\slash.txt")};
    // Byte order of the UTF-8 names: upper case, then lower case, then "Ä".
    const QStringList gamma = {str("Gamma/Part12.txt"), str("Gamma/report.pdf"), QStringLiteral(u"Gamma/Ärger.TXT")};
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        const auto row = [&](const char* name, const QVariant& searchText, int level, const QStringList& found) {
            QTest::addRow("%s: %s", qPrintable(backend), name) << backend << searchText << level << found;
        };
        // A category is listed when its level is at least the level asked. Categories are Alpha 1,
        // Beta 3 and Gamma 5, so level 3 sees Beta and Gamma, level 5 sees only Gamma, and level 6
        // sees none.
        row("empty text lists every document at the level", QVariant(QString()), 3, beta + gamma);
        row("null text lists every document at the level", QVariant(), 5, gamma);
        // Results are grouped Alpha, Beta, Gamma, although Gamma is added first.
        row("level 1 sees every category", QVariant(QString()), 1,
            QStringList{str("Alpha/Secret plan.txt")} + beta + gamma);
        row("level above every category finds nothing", QVariant(QString()), 6, {});
        row("contains, letter case ignored", QVariant(str("REPORT")), 3,
            {str("Beta/Report 100%.txt"), str("Beta/Report_2024.doc"), str("Gamma/report.pdf")});
        // "plan" is only in Alpha, whose level 1 is below the level asked, 2.
        row("lower levels stay hidden", QVariant(str("plan")), 2, {});
        row("percent sign taken literally", QVariant(str("%")), 1, {str("Beta/Report 100%.txt")});
        row("underscore taken literally", QVariant(str("_")), 1, {str("Beta/Report_2024.doc")});
        // Were "_" a wildcard, "t_2" would also match "Part12.txt" through "t12".
        row("underscore stands for no other character", QVariant(str("t_2")), 1, {str("Beta/Report_2024.doc")});
        row("backslash taken literally", QVariant(str("\\")), 1, {str("Beta/back\\slash.txt")});
        // "äRG" must find "Ärger.TXT", so letter case is ignored for "Ä" too.
        row("letter case ignored beyond ASCII", QVariant(QStringLiteral(u"äRG")), 1,
            {QStringLiteral(u"Gamma/Ärger.TXT")});
        row("nothing matches", QVariant(str("zzz")), 1, {});
    }
}

void BackendContractTest::findDocument()
{
    QFETCH(QVariant, searchText);
    QFETCH(int, level);
    QFETCH(QStringList, found);
    guarded([&] {
        QHash<QString, int> categories;
        QHash<QString, int> documents;
        const auto add = [&](const QString& category, int categoryLevel, const QStringList& files) {
            const int categoryNo = addCategory(category, categoryLevel);
            categories.insert(category, categoryNo);
            for (const QString& file : files)
                documents.insert(category + QLatin1Char('/') + file, addDocument(categoryNo, file, QByteArray("x")));
        };
        // Added in an order unlike the expected one, so the order checked is the procedure's own.
        add(str("Gamma"), 5, {str("report.pdf"), QStringLiteral(u"Ärger.TXT"), str("Part12.txt")});
        add(str("Alpha"), 1, {str("Secret plan.txt")});
        add(str("Beta"), 3, {str("back\\slash.txt"), str("Report_2024.doc"), str("Report 100%.txt")});

        const QList<Row> rows = call(str("usp_q_Find_Document"), {text(searchText), smallInt(level)});
        QStringList names;
        for (const Row& row : rows) {
            // Result columns are 0 category description, 1 category number, 2 document number, 3
            // status and 4 file name.
            QCOMPARE(row.size(), 5);
            const QString name = row[0].toString() + QLatin1Char('/') + row[4].toString();
            names << name;
            // Keys agree with the other procedures.
            QCOMPARE(row[1].toInt(), categories.value(row[0].toString()));
            QCOMPARE(row[2].toInt(), documents.value(name));
            QCOMPARE(row[3], QVariant(str("NEW")));
        }
        QCOMPARE(names, found);
    });
}

// Import list ----------------------------------------------------------------------------------

void BackendContractTest::importListPerUser_data()
{
    QTest::addColumn<QString>("backend");
    // The index picks from the users list built in the case: ann, bob, cid.
    QTest::addColumn<int>("user"); // 0, 1 or 2: which of the fixture's users asks
    QTest::addColumn<QStringList>("paths");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: user with two entries", qPrintable(backend))
            << backend << 0 << QStringList{str("/home/ann/a.txt"), str("/home/ann/b.txt")};
        QTest::addRow("%s: user with one entry", qPrintable(backend))
            << backend << 1 << QStringList{str("/home/bob/a.txt")};
        QTest::addRow("%s: user without entries", qPrintable(backend)) << backend << 2 << QStringList{};
    }
}

void BackendContractTest::importListPerUser()
{
    QFETCH(int, user);
    QFETCH(QStringList, paths);
    guarded([&] {
        const QList<int> users = {addUser(QStringLiteral("ann")), addUser(QStringLiteral("bob")),
                                  addUser(QStringLiteral("cid"))};
        const int categoryNo = addCategory(QStringLiteral("Letters"), 1);
        const int a = addDocument(categoryNo, QStringLiteral("a.txt"), QByteArray("a"));
        const int b = addDocument(categoryNo, QStringLiteral("b.txt"), QByteArray("b"));
        // 100 past the only category, so no category holds that number.
        const int missingCategory = categoryNo + 100;
        QHash<QString, Row> expected;
        const auto addEntry = [&](const QString& path, int category, int userId, int documentNo,
                                  const QVariant& description) {
            const int entryNo =
                call(str("usp_i_ImportDocList"), {text(path), integer(category), integer(userId), integer(documentNo)})
                    .at(0)
                    .at(0)
                    .toInt();
            // An expected row holds entry number, path, category number, category description and
            // document number.
            expected.insert(path, Row{entryNo, path, category, description, documentNo});
        };
        addEntry(str("/home/ann/a.txt"), categoryNo, users[0], a, str("Letters"));
        addEntry(str("/home/bob/a.txt"), categoryNo, users[1], a, str("Letters"));
        // A category that no longer exists leaves its description empty.
        addEntry(str("/home/ann/b.txt"), missingCategory, users[0], b, QVariant());

        QList<Row> wanted;
        // Expected rows follow the order of paths, which is the order each user's entries were
        // added.
        for (const QString& path : paths)
            wanted << expected.value(path);
        QCOMPARE(call(str("usp_q_ImportDocList"), {integer(users[user])}), wanted);
    });
}

void BackendContractTest::deleteImportEntry()
{
    guarded([&] {
        const int userId = addUser(QStringLiteral("ann"));
        const auto add = [&](const char* path) {
            // Category 1 and document 1 are passed as plain numbers.
            return call(str("usp_i_ImportDocList"), {text(str(path)), integer(1), integer(userId), integer(1)})
                .at(0)
                .at(0)
                .toInt();
        };
        const int first = add("/a");
        const int second = add("/b");
        QVERIFY(first != second);
        // A successful delete returns one row with no fields.
        QCOMPARE(call(str("usp_d_ImportDocList"), {integer(first)}), QList<Row>{Row{}});
        QCOMPARE(texts(call(str("usp_q_ImportDocList"), {integer(userId)}), 1), QStringList{str("/b")});
        // Deleting the same entry again is refused with doesNotExist, and the other entry stays.
        QCOMPARE(failureOf([&] { call(str("usp_d_ImportDocList"), {integer(first)}); }),
                 messages::doesNotExist(str("Import list entry"), first));
        QCOMPARE(texts(call(str("usp_q_ImportDocList"), {integer(userId)}), 1), QStringList{str("/b")});
    });
}

// Transactions ---------------------------------------------------------------------------------

void BackendContractTest::transactionAsWhole_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("commit");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: commit keeps every call", qPrintable(backend)) << backend << true;
        QTest::addRow("%s: rollback undoes every call", qPrintable(backend)) << backend << false;
    }
}

void BackendContractTest::transactionAsWhole()
{
    QFETCH(bool, commit);
    guarded([&] {
        const int userId = addUser(QStringLiteral("ann"));
        const int categoryNo = addCategory(QStringLiteral("c"), 1, userId);
        const int kept = addDocument(categoryNo, QStringLiteral("kept.txt"), QByteArray("old"));
        const QByteArray keptVersion = documentRow(categoryNo, kept).at(4).toByteArray();

        QVERIFY(!m_vault->inTransaction());
        m_vault->beginTransaction();
        QVERIFY(m_vault->inTransaction());
        // Six calls inside the transaction: two documents' changes, two log entries, an import
        // entry and a category.
        const int added = addDocument(categoryNo, QStringLiteral("new.txt"), QByteArray("new"));
        addLog(added, QStringLiteral("New File:new.txt"), userId, categoryNo);
        updateDocument(kept, QStringLiteral("IN"), QByteArray("changed"), QVariant());
        addLog(kept, QStringLiteral("IN:kept.txt"), userId, categoryNo);
        call(str("usp_i_ImportDocList"),
             {text(QStringLiteral("/x")), integer(categoryNo), integer(userId), integer(added)});
        addCategory(QStringLiteral("second"), 2, userId);
        if (commit)
            m_vault->commit();
        else
            m_vault->rollback();
        QVERIFY(!m_vault->inTransaction());

        // Commit leaves kept.txt and new.txt. Rollback leaves kept.txt only.
        QCOMPARE(documentsOf(categoryNo).size(), commit ? 2 : 1);
        QCOMPARE(documentContent(kept), QVariant(QByteArray(commit ? "changed" : "old")));
        // The row version stays the same only when the check-in was rolled back.
        QCOMPARE(documentRow(categoryNo, kept).at(4).toByteArray() == keptVersion, !commit);
        // kept.txt had no log entry before the transaction, so the count is 1 or 0.
        QCOMPARE(call(str("usp_q_Document_Log"), {integer(kept)}).size(), commit ? 1 : 0);
        QCOMPARE(call(str("usp_q_ImportDocList"), {integer(userId)}).size(), commit ? 1 : 0);
        QCOMPARE(m_vault->readTable(VaultTable::Category).size(), commit ? 2 : 1);
        // After commit, "changed" and "new" are stored, and "old", which no entry keeps, is gone.
        // After rollback, only "old" is stored.
        QCOMPARE(containerCount(), commit ? 2 : 1);
    });
}

void BackendContractTest::refusedCallKeepsTransaction()
{
    guarded([&] {
        const int categoryNo = addCategory(QStringLiteral("c"), 1);
        m_vault->beginTransaction();
        const int before = addDocument(categoryNo, QStringLiteral("before.txt"), QByteArray("1"));
        // Refused after part of its work could have been done: the new content
        // is stored before the row version is compared.
        QCOMPARE(failureOf([&] {
                     call(str("usp_u_Document"),
                          {integer(before), text(QStringLiteral("IN")), blob(QByteArray("2")),
                           text(QStringLiteral("1 Bytes")), integer(1), bytes(QByteArray(8, '\xff'))});
                 }),
                 messages::rowChanged());
        // The refusal leaves the caller's transaction open, and later calls still belong to it.
        QVERIFY(m_vault->inTransaction());
        const int after = addDocument(categoryNo, QStringLiteral("after.txt"), QByteArray("3"));
        m_vault->commit();
        QCOMPARE(texts(documentsOf(categoryNo), 0), (QStringList{str("before.txt"), str("after.txt")}));
        // The refused content "2" does not replace the document's content.
        QCOMPARE(documentContent(before), QVariant(QByteArray("1")));
        QCOMPARE(documentContent(after), QVariant(QByteArray("3")));
        // Only "1" and "3" are stored. What the refused call stored before its check does not
        // survive the commit.
        QCOMPARE(containerCount(), 2);
    });
}

void BackendContractTest::transactionMisuse_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("misuse");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        for (const char* misuse : {"commit without a transaction", "rollback without a transaction", "begin twice"})
            QTest::addRow("%s: %s", qPrintable(backend), misuse) << backend << str(misuse);
    }
}

void BackendContractTest::transactionMisuse()
{
    QFETCH(QString, misuse);
    guarded([&] {
        if (misuse == QLatin1String("commit without a transaction")) {
            QVERIFY(!failureOf([&] { m_vault->commit(); }).isEmpty());
            QVERIFY(!m_vault->inTransaction());
        } else if (misuse == QLatin1String("rollback without a transaction")) {
            QVERIFY(!failureOf([&] { m_vault->rollback(); }).isEmpty());
            QVERIFY(!m_vault->inTransaction());
        } else {
            m_vault->beginTransaction();
            const int categoryNo = addCategory(QStringLiteral("c"), 1);
            // A second begin is refused while one is open.
            QVERIFY(!failureOf([&] { m_vault->beginTransaction(); }).isEmpty());
            // The open transaction is untouched by the refused begin.
            QVERIFY(m_vault->inTransaction());
            m_vault->rollback();
            // The rollback undid the category added before the refused begin, so no row is found.
            QCOMPARE(categoryRow(categoryNo), Row{});
        }
    });
}

void BackendContractTest::unknownProcedure_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("argumentCount");
    QTest::addColumn<QString>("expected");
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        QTest::addRow("%s: unknown name", qPrintable(backend))
            << backend << str("usp_q_Nothing") << 1 << str("The vault has no procedure usp_q_Nothing.");
        // A name carrying SQL is reported back word for word as an unknown procedure.
        QTest::addRow("%s: a name that is no identifier", qPrintable(backend))
            << backend << str("usp_d_ImportDocList(1); DROP TABLE category; --") << 0
            << str("The vault has no procedure usp_d_ImportDocList(1); DROP TABLE category; --.");
        QTest::addRow("%s: too few arguments", qPrintable(backend))
            << backend << str("usp_d_ImportDocList") << 0
            << str("The procedure usp_d_ImportDocList takes 1 arguments, not 0.");
        // The upper-case name is found, so procedure names are matched without regard to letter
        // case, and only the argument count is refused.
        QTest::addRow("%s: too many arguments", qPrintable(backend))
            << backend << str("USP_D_IMPORTDOCLIST") << 2
            << str("The procedure USP_D_IMPORTDOCLIST takes 1 arguments, not 2.");
    }
}

void BackendContractTest::unknownProcedure()
{
    QFETCH(QString, procedure);
    QFETCH(int, argumentCount);
    QFETCH(QString, expected);
    guarded([&] {
        const int categoryNo = addCategory(QStringLiteral("c"), 1);
        // argumentCount copies of the integer 1.
        const QList<Argument> arguments(argumentCount, integer(1));
        QCOMPARE(failureOf([&] { call(procedure, arguments); }), expected);
        // The category is still there, so nothing in the name ran as SQL.
        QCOMPARE(categoryRow(categoryNo).value(0), QVariant(categoryNo));
    });
}

// Only a server connection can be lost.
void BackendContractTest::lostConnection_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("inTransaction");
    // Both rows name PostgreSQL alone, so no SQLite row exists for this case.
    QTest::addRow("%s: outside a transaction", qPrintable(postgresBackend)) << postgresBackend << false;
    QTest::addRow("%s: inside a transaction", qPrintable(postgresBackend)) << postgresBackend << true;
}

void BackendContractTest::lostConnection()
{
    QFETCH(bool, inTransaction);
    guarded([&] {
        const int kept = addCategory(QStringLiteral("kept"), 1);
        if (inTransaction) {
            m_vault->beginTransaction();
            addCategory(QStringLiteral("lost"), 1);
        }
        QString terminated;
        // The admin session ends every session on this database whose application name is
        // "Tessivar", waiting up to 10000 ms for each one to end, and returns how many it ended.
        const QString error =
            runOnServer(m_admin.get(),
                        QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity"
                                       " WHERE datname = '%1' AND application_name = 'Tessivar'")
                            .arg(m_settings.database),
                        &terminated);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Exactly one session is ended: the connection of the backend under test.
        QCOMPARE(terminated, QStringLiteral("1"));

        // The first call after the loss fails with connectionLost.
        const QString lost = failureOf([&] { addCategory(QStringLiteral("after"), 1); });
        QCOMPARE(lost, data::messages::connectionLost());
        if (inTransaction) {
            // The rest of a lost transaction must not be saved on a new connection.
            QVERIFY(!failureOf([&] { addCategory(QStringLiteral("after"), 1); }).isEmpty());
            QVERIFY(!failureOf([&] { m_vault->commit(); }).isEmpty());
            QVERIFY(m_vault->inTransaction());
            m_vault->rollback();
            QVERIFY(!m_vault->inTransaction());
        }
        // The next call connects again.
        const int later = addCategory(QStringLiteral("later"), 1);
        QStringList names = texts(m_vault->readTable(VaultTable::Category), 1);
        // "lost" went with its transaction and "after" was never stored, so only "kept" and
        // "later" remain.
        QCOMPARE(names, (QStringList{str("kept"), str("later")}));
        QCOMPARE(categoryRow(kept).value(1), QVariant(str("kept")));
        // The new connection goes on numbering after the existing key.
        QVERIFY(later > kept);
    });
}

// Hostile text -----------------------------------------------------------------------------------

// Every text a user types reaches the vault as a parameter: quotes, comment
// marks, wildcards and statement separators come back exactly as given,
// never as SQL, and a NUL, which neither engine's text holds, is refused in
// words. Invalid UTF-8 read from a file reaches the program already decoded,
// its bad bytes as U+FFFD, and is kept as that.
void BackendContractTest::hostileText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // "@long" fills the field to its limit with the other rows' characters
    QTest::addColumn<bool>("refused");

    // Each value is tried in every field, so quotes, wildcards and separators each reach every
    // parameter.
    const QList<std::pair<const char*, QString>> values = {
        {"single quotes", str("O'Brien's ''file''")},
        {"double quotes", str("say \"hi\" \"\"")},
        {"statement injection", str("');DROP TABLE UserTable--")},
        {"comment marks", str("a -- b /* c */ # d")},
        {"semicolons", str(";;;")},
        {"percent", str("%")},
        {"underscore", str("_")},
        {"backslashes", str("\\' \\0 \\x00")},
        {"dollar quoting", str("$$; SELECT 1; $$ $t$")},
        {"format directives", str("%s %n %d %1")},
        {"control characters", str("tab\there\r\nnew line\x1b[31m")},
        {"invalid UTF-8 from a file", QString::fromUtf8("bad \xff\xfe\xc3( bytes")},
        {"beyond the basic plane", QStringLiteral(u"\U0001F4C4 \u00E9\u4E2D")},
        {"spaces only", str("   ")},
        {"very long", str("@long")},
    };
    const char* const fields[] = {"user call name", "login",       "password",        "department", "category",
                                  "file name",      "search text", "log description", "import path"};
    // (15 values + the NUL row) × 9 fields × 2 backends gives 288 rows.
    for (const QString& backend : {sqliteBackend, postgresBackend}) {
        for (const char* field : fields) {
            for (const auto& [name, value] : values)
                QTest::addRow("%s: %s: %s", qPrintable(backend), field, name)
                    << backend << str(field) << value << false;
            QTest::addRow("%s: %s: NUL refused", qPrintable(backend), field)
                << backend << str(field) << QStringLiteral(u"before\u0000after") << true;
        }
    }
}

void BackendContractTest::hostileText()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    guarded([&] {
        // Character limits of each field, the same ones tooLongText checks, used to build the
        // "@long" value.
        static const QHash<QString, int> limits = {
            {str("user call name"), 50}, {str("login"), 25},
            {str("password"), 50},       {str("department"), 25},
            {str("category"), 25},       {str("file name"), 255},
            {str("search text"), 255},   {str("log description"), 255},
            {str("import path"), 255},
        };
        if (value == QLatin1String("@long")) {
            // A 9-character pattern of quote, semicolon, two dashes, percent, underscore,
            // backslash, double quote and "é". For the login's 25 it repeats to 27 characters and
            // is cut back to 25.
            const QString pattern = QStringLiteral(u"';--%_\\\"\u00E9");
            value.clear();
            while (value.size() < limits.value(field))
                value += pattern;
            value.truncate(limits.value(field));
        }
        const int userId = addUser(QStringLiteral("owner"));
        const int categoryNo = addCategory(QStringLiteral("Plain"), 1, userId);
        // A neighbour that only a wildcard or injected condition would find.
        const int plainDocument = addDocument(categoryNo, QStringLiteral("plain.txt"), QByteArray("x"));
        const int usersBefore = m_vault->readTable(VaultTable::UserTable).size();

        QString stored;
        const QString failure = failureOf([&] {
            if (field == QLatin1String("user call name") || field == QLatin1String("login") ||
                field == QLatin1String("password") || field == QLatin1String("department")) {
                QList<Argument> arguments = {text(str("Name")), text(str("login2")), text(str("pw")),
                                             smallInt(1),       text(str("Office")), integer({})};
                // The field's position among usp_i_UserTable's arguments. The level at position 3
                // is skipped.
                const int index = field == QLatin1String("user call name") ? 0
                                  : field == QLatin1String("login")        ? 1
                                  : field == QLatin1String("password")     ? 2
                                                                           : 4;
                arguments[index].value = value;
                const int newUser = call(str("usp_i_UserTable"), arguments).at(0).at(0).toInt();
                // In readTable's row, call name, login and password sit one column after their
                // argument positions (1, 2, 3), and the department sits in column 5.
                stored = userRow(newUser).value(index == 4 ? 5 : index + 1).toString();
            } else if (field == QLatin1String("category")) {
                stored = categoryRow(addCategory(value, 1, userId)).value(1).toString();
            } else if (field == QLatin1String("file name") || field == QLatin1String("search text")) {
                // File name and search text share a path: the hostile value becomes a new file's
                // name and is then searched for.
                const int documentNo = addDocument(categoryNo, value, QByteArray("y"));
                // The search for the very text finds that document and no other.
                const QList<Row> found = call(str("usp_q_Find_Document"), {text(value), smallInt(1)});
                QList<int> numbers;
                for (const Row& row : found)
                    numbers << row.value(2).toInt();
                // plain.txt may be found only if the value really occurs in its name. No value
                // here does, so a wildcard or an injected condition that finds it fails the case.
                QVERIFY(!numbers.contains(plainDocument) ||
                        QStringLiteral("plain.txt").contains(value, Qt::CaseInsensitive));
                QVERIFY(numbers.contains(documentNo));
                for (const Row& row : found) {
                    if (row.value(2).toInt() == documentNo)
                        stored = row.value(4).toString();
                }
            } else if (field == QLatin1String("log description")) {
                addLog(plainDocument, value, userId, categoryNo);
                const QList<Row> log = call(str("usp_q_Document_Log"), {integer(plainDocument)});
                // The last entry of plainDocument's log is the one just added. Column 1 is its
                // description.
                stored = log.last().value(1).toString();
            } else if (field == QLatin1String("import path")) {
                call(str("usp_i_ImportDocList"),
                     {text(value), integer(categoryNo), integer(userId), integer(plainDocument)});
                // The last entry in the user's import list is the one just added. Column 1 is its
                // path.
                stored = call(str("usp_q_ImportDocList"), {integer(userId)}).last().value(1).toString();
            } else {
                QFAIL("unknown field");
            }
        });
        if (refused) {
            // A NUL is refused with the nulCharacter message before anything is stored.
            QCOMPARE(failure, messages::nulCharacter());
        } else {
            QCOMPARE(failure, QString());
            // Compared as UTF-8 bytes, so characters beyond the basic plane and U+FFFD must come
            // back exactly.
            QCOMPARE(stored.toUtf8(), value.toUtf8());
        }
        // Nothing ran as SQL: the tables stand, holding what was added.
        const bool userField = field == QLatin1String("user call name") || field == QLatin1String("login") ||
                               field == QLatin1String("password") || field == QLatin1String("department");
        // Only an accepted user field adds a user. Every other field and every refused value
        // leaves the count as it was.
        const int usersAdded = userField && !refused ? 1 : 0;
        QCOMPARE(m_vault->readTable(VaultTable::UserTable).size(), usersBefore + usersAdded);
    });
}

// Runs the tests under a QCoreApplication, without a GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(BackendContractTest)
#include "BackendContractTest.moc"
