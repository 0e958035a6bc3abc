// Statements stay prepared for the connection's life. What must hold: a
// call after a schema change, made by this connection or by another one,
// sees the new schema; a reconnect prepares again; a statement that is
// still running when the same text is needed again is not handed out twice.

#include "data/Backend.h"
#include "data/backends/PostgresBackend.h"
#include "data/backends/SqliteBackend.h"
#include "data/backends/SqliteStatement.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

using data::Argument;
using data::Backend;
using data::FieldKind;
using data::Provider;
using data::Row;
using data::testing::TestVault;

namespace {

Argument integer(const QVariant& value)
{
    return Argument{FieldKind::Integer, value};
}
Argument text(const QString& value)
{
    return Argument{FieldKind::Text, value};
}

int keptStatements(Backend& backend)
{
    if (auto* sqlite = dynamic_cast<data::SqliteBackend*>(&backend))
        return sqlite->keptStatementCount();
    return dynamic_cast<data::PostgresBackend&>(backend).preparedStatementCount();
}

void addEntry(Backend& backend, const QString& path)
{
    backend.callProcedure(QStringLiteral("usp_i_ImportDocList"),
                          {text(path), integer(QVariant()), integer(7), integer(QVariant())});
}

// The paths on user 7's import list, in list order.
QStringList pathsOfUser(Backend& backend)
{
    QStringList paths;
    for (const Row& row : backend.callProcedure(QStringLiteral("usp_q_ImportDocList"), {integer(7)}))
        paths << row.at(1).toString();
    return paths;
}

// usp_q_importdoclist with one more result column, paths "moved:".
QString replacedFunction()
{
    return QStringLiteral(
        "DROP FUNCTION usp_q_importdoclist(int);"
        "CREATE FUNCTION usp_q_importdoclist(p_user_id int)"
        " RETURNS TABLE (importlist_no int, importlist_path text, category_no int, category_description text,"
        " document_no int, moved boolean)"
        " LANGUAGE sql STABLE AS $$"
        " SELECT i.importlist_no, 'moved:' || i.importlist_path, i.category_no, NULL::text, i.document_no, true"
        " FROM importdoclist AS i WHERE i.user_id = p_user_id ORDER BY i.importlist_no $$;");
}

// A step that moves every path into a new column holding "moved:" and the
// old path: a statement still compiled for the old table would read the
// old column, and a server function of another result type replaces the
// old one.
QString movingStep(Provider provider)
{
    if (provider == Provider::SQLite)
        return QStringLiteral("ALTER TABLE ImportDocList RENAME COLUMN ImportList_Path TO Old_Path;"
                              "ALTER TABLE ImportDocList ADD COLUMN ImportList_Path TEXT;"
                              "UPDATE ImportDocList SET ImportList_Path = 'moved:' || Old_Path;"
                              "UPDATE vault_info SET schema_version = schema_version + 1;");
    return replacedFunction() + QStringLiteral("UPDATE vault_info SET schema_version = schema_version + 1;");
}

} // namespace

class StatementCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
    }

    void repeatedCallsReuseTheirStatements()
    {
        QFETCH_GLOBAL(int, provider);
        TestVault vault{Provider(provider)};
        const std::unique_ptr<Backend> backend = vault.connect();
        const auto addInTransaction = [&](const QString& path) {
            backend->beginTransaction();
            addEntry(*backend, path);
            backend->commit();
        };
        addInTransaction(QStringLiteral("/a"));
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("/a")});
        const int kept = keptStatements(*backend);
        QVERIFY(kept > 0);
        addInTransaction(QStringLiteral("/b"));
        QCOMPARE(pathsOfUser(*backend), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        QCOMPARE(keptStatements(*backend), kept);
    }

    void aSchemaStepOfThisConnectionIsSeen()
    {
        QFETCH_GLOBAL(int, provider);
        TestVault vault{Provider(provider)};
        const std::unique_ptr<Backend> backend = vault.connect();
        addEntry(*backend, QStringLiteral("/a"));
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("/a")});
        backend->applySchemaStep(backend->schemaVersion() + 1, movingStep(Provider(provider)));
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("moved:/a")});
    }

    void aSchemaChangeOfAnotherConnectionIsSeen_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("outside a transaction") << false;
        QTest::newRow("inside a transaction") << true;
    }
    void aSchemaChangeOfAnotherConnectionIsSeen()
    {
        QFETCH_GLOBAL(int, provider);
        QFETCH(bool, inTransaction);
        TestVault vault{Provider(provider)};
        const std::unique_ptr<Backend> backend = vault.connect();
        addEntry(*backend, QStringLiteral("/a"));
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("/a")});
        {
            const std::unique_ptr<Backend> other = vault.connect();
            other->applySchemaStep(other->schemaVersion() + 1, movingStep(Provider(provider)));
        }
        if (inTransaction)
            backend->beginTransaction();
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("moved:/a")});
        if (inTransaction) {
            addEntry(*backend, QStringLiteral("/b"));
            backend->commit();
            QCOMPARE(pathsOfUser(*backend).size(), 2);
        }
    }

    void aReconnectPreparesAgain()
    {
        QFETCH_GLOBAL(int, provider);
        if (Provider(provider) != Provider::PostgreSQL)
            QSKIP("an SQLite connection is its own file handle; it has no session to lose");
        TestVault vault{Provider(provider)};
        const std::unique_ptr<Backend> backend = vault.connect();
        addEntry(*backend, QStringLiteral("/a"));
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("/a")});
        data::testing::PgConnection admin = data::testing::connectToServer(vault.settings());
        QString terminated;
        const QString error =
            data::testing::runOnServer(admin.get(),
                                       QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) FROM "
                                                      "pg_stat_activity WHERE datname = current_database() "
                                                      "AND application_name = 'Tessivar'"),
                                       &terminated);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(terminated, QStringLiteral("1"));
        // The first call learns that the session is gone; the next one runs
        // in a new session, whose statements are prepared anew.
        try {
            pathsOfUser(*backend);
        } catch (const platform::Failure&) {
        }
        QCOMPARE(pathsOfUser(*backend), QStringList{QStringLiteral("/a")});
        addEntry(*backend, QStringLiteral("/b"));
        QCOMPARE(pathsOfUser(*backend).size(), 2);
    }

    // A statement is lent to one user at a time: the same text asked for
    // while the first is still stepping gets a statement of its own.
    void theSameTextTwiceAtOnce()
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        {
            data::SqliteStatementCache cache(db);
            data::SqliteStatement(cache, "CREATE TABLE t (v INTEGER)").run();
            data::SqliteStatement(cache, "INSERT INTO t VALUES (1), (2)").run();
            const char* const select = "SELECT v FROM t ORDER BY v";
            data::SqliteStatement outer(cache, select);
            QVERIFY(outer.step());
            QCOMPARE(outer.column(0, FieldKind::Integer).toInt(), 1);
            {
                data::SqliteStatement inner(cache, select);
                QVERIFY(inner.step());
                QCOMPARE(inner.column(0, FieldKind::Integer).toInt(), 1);
            }
            QVERIFY(outer.step());
            QCOMPARE(outer.column(0, FieldKind::Integer).toInt(), 2);
            QVERIFY(!outer.step());
            const int kept = cache.size();
            cache.clear();
            QCOMPARE(cache.size(), 0);
            QVERIFY(kept >= 3);
        }
        QCOMPARE(sqlite3_close(db), SQLITE_OK); // nothing left unfinalized
    }
};

QTEST_GUILESS_MAIN(StatementCacheTest)
#include "StatementCacheTest.moc"
