// Stores a 50 MB document container in a vault and reads it back, through the
// data module (usp_i_Document, usp_q_Document_Container) and through the raw
// driver (sqlite3 C API, libpq) on the same bytes in the same run, and prints
// the times. PostgreSQL is measured when TESSIVAR_TEST_PG (or
// TESSIVAR_BENCH_PG) names a server where databases may be created.
//
//   vault_blob_bench [megabytes] [rounds]

#include "data/ConnectionString.h"
#include "data/DataModule.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace data;

namespace {

struct Timing {
    // Seconds for the insert including its commit, and for the query including extraction of the
    // bytes.
    double storeSeconds = 0;
    double readSeconds = 0;
};

// The best of several rounds, each a store followed by a read.
Timing best(int rounds, const std::function<Timing()>& round)
{
    // Starts far above any real time, so the first round sets both minimums. Store and read are
    // minimized separately and may come from different rounds.
    Timing result{1e9, 1e9};
    for (int i = 0; i < rounds; ++i) {
        const Timing t = round();
        result.storeSeconds = std::min(result.storeSeconds, t.storeSeconds);
        result.readSeconds = std::min(result.readSeconds, t.readSeconds);
    }
    return result;
}

double seconds(QElapsedTimer& timer)
{
    // Reads the elapsed time without stopping the timer. Callers restart it between the store and
    // read phases.
    return double(timer.nsecsElapsed()) / 1e9;
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "vault_blob_bench: %s\n", what);
        // std::exit ends the process without unwinding the stack, so main's catch never sees these
        // failures and the exit code is 1.
        std::exit(1);
    }
}

// Through the data module, as the document windows call it.
Timing dataModuleRound(TDataModule1& dm, const QByteArray& container, int categoryNo)
{
    QElapsedTimer timer;
    timer.start();
    {
        // The inner scope ends the Transaction before the store time is read, so the time includes
        // the commit.
        Transaction transaction(dm.adoConKorrimad);
        StoredProcedure& insert = dm.usp_i_Document;
        insert.close();
        insert.setParam(1, categoryNo);
        insert.setParam(2, QStringLiteral("big.bin"));
        insert.setParam(3, QStringLiteral("NEW"));
        // The container is bound by name while the other parameters are bound by position.
        insert.setParamByName(QStringLiteral("@iim_Document_Container"), container);
        insert.setParam(5, QStringLiteral("50.00 MB"));
        insert.setParam(6, 1);
        insert.execProc();
        transaction.commit();
    }
    const double store = seconds(timer);
    // After execProc, parameter 7 holds the number of the new document, which is used to read the
    // same container back.
    const int documentNo = dm.usp_i_Document.param(7).toInt();

    timer.restart();
    StoredProcedure& read = dm.usp_q_Document_Container;
    read.close();
    read.setParam(1, documentNo);
    read.open();
    const QByteArray back = read.value(QStringLiteral("Document_Container")).toByteArray();
    read.close();
    const double readBack = seconds(timer);
    // The comparison happens after the read time is taken, so checking 50 MB is not counted.
    require(back == container, "the data module read back other bytes");
    return {store, readBack};
}

Timing rawSqliteRound(sqlite3* db, const QByteArray& container)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* insert = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The statement is prepared inside the timed region, so the raw store time, like the data
    // module path, includes preparation.
    sqlite3_prepare_v2(db, "INSERT INTO blobs (content) VALUES (?)", -1, &insert, nullptr);
    // SQLITE_STATIC is sufficient because container outlives the statement, which is finalized
    // before the function returns.
    sqlite3_bind_blob64(insert, 1, container.constData(), sqlite3_uint64(container.size()), SQLITE_STATIC);
    require(sqlite3_step(insert) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    const double store = seconds(timer);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);

    timer.restart();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT content FROM blobs WHERE id = ?", -1, &select, nullptr);
    sqlite3_bind_int64(select, 1, id);
    require(sqlite3_step(select) == SQLITE_ROW, sqlite3_errmsg(db));
    // The blob pointer is valid only until the statement is finalized, so the bytes are copied
    // into back first.
    const QByteArray back(static_cast<const char*>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
    sqlite3_finalize(select);
    const double readBack = seconds(timer);
    require(back == container, "raw SQLite read back other bytes");
    return {store, readBack};
}

PGconn* connectRaw(const ConnectionSettings& settings)
{
    const QByteArray host = settings.dataSource.toUtf8(), port = QByteArray::number(settings.port),
                     dbname = settings.database.toUtf8(), user = settings.user.toUtf8(),
                     password = settings.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {host.constData(), port.constData(),     dbname.constData(),
                            user.constData(), password.constData(), nullptr};
    // Uses the vault's own settings, so the raw table and the data module's rows live in the same
    // database.
    PGconn* connection = PQconnectdbParams(keys, values, 0);
    require(PQstatus(connection) == CONNECTION_OK, PQerrorMessage(connection));
    return connection;
}

Timing rawPostgresRound(PGconn* connection, const QByteArray& container)
{
    QElapsedTimer timer;
    timer.start();
    const Oid types[] = {17};
    // One parameter in binary format, with its length given, so the bytes go unescaped and any
    // zero bytes in them are kept.
    const char* values[] = {container.constData()};
    const int lengths[] = {int(container.size())};
    const int formats[] = {1};
    PGresult* inserted = PQexecParams(connection, "INSERT INTO blobs (content) VALUES ($1) RETURNING id", 1, types,
                                      values, lengths, formats, 0);
    require(PQresultStatus(inserted) == PGRES_TUPLES_OK, PQerrorMessage(connection));
    // The id comes back as text and is passed back as a text parameter, cast to int in the query.
    const QByteArray id = PQgetvalue(inserted, 0, 0);
    PQclear(inserted);
    const double store = seconds(timer);

    timer.restart();
    const char* idValue[] = {id.constData()};
    // The final 1 asks for binary results, so the content arrives as raw bytes. PQgetlength gives
    // their size, because zero bytes inside them rule out reading to a terminator.
    PGresult* selected = PQexecParams(connection, "SELECT content FROM blobs WHERE id = $1::int", 1, nullptr, idValue,
                                      nullptr, nullptr, 1);
    require(PQresultStatus(selected) == PGRES_TUPLES_OK, PQerrorMessage(connection));
    const QByteArray back(PQgetvalue(selected, 0, 0), PQgetlength(selected, 0, 0));
    PQclear(selected);
    const double readBack = seconds(timer);
    require(back == container, "raw libpq read back other bytes");
    return {store, readBack};
}

void report(const char* backend, const Timing& layer, const Timing& raw, double megabytes)
{
    const auto row = [&](const char* path, const Timing& t) {
        // Throughput is megabytes divided by seconds: 50 MB stored in 0.25 s prints 200.0 MB/s.
        std::printf("%-11s %-12s %9.3f s %8.1f MB/s %9.3f s %8.1f MB/s\n", backend, path, t.storeSeconds,
                    megabytes / t.storeSeconds, t.readSeconds, megabytes / t.readSeconds);
    };
    row("data module", layer);
    row("raw driver", raw);
    // Overhead is the data module time relative to the raw time: 0.30 s against 0.25 s prints
    // +20.0 %.
    std::printf("%-11s %-12s %+9.1f %%               %+9.1f %%\n", backend, "overhead",
                100.0 * (layer.storeSeconds / raw.storeSeconds - 1), 100.0 * (layer.readSeconds / raw.readSeconds - 1));
}

// Adds one category and returns the number that usp_i_Category leaves in parameter 4. Every data
// module round files its document under that category.
int categoryFor(TDataModule1& dm)
{
    dm.usp_i_Category.close();
    dm.usp_i_Category.setParam(1, QStringLiteral("Bench"));
    dm.usp_i_Category.setParam(2, 1);
    dm.usp_i_Category.setParam(3, 1);
    dm.usp_i_Category.execProc();
    return dm.usp_i_Category.param(4).toInt();
}

void measure(Provider provider, const QByteArray& container, int rounds)
{
    const double megabytes = double(container.size()) / 1e6;
    // Unlike search_bench, the vault is created with the default contents of TestVault.
    testing::TestVault vault(provider);
    TDataModule1 dm;
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();
    const int categoryNo = categoryFor(dm);

    if (provider == Provider::SQLite) {
        // The raw table lives in a file of its own with the vault's settings.
        QTemporaryDir folder;
        sqlite3* db = nullptr;
        require(sqlite3_open(folder.filePath(QStringLiteral("raw.db")).toUtf8().constData(), &db) == SQLITE_OK,
                "cannot open the raw SQLite file");
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE blobs (id INTEGER PRIMARY KEY, content BLOB NOT NULL)",
                     nullptr, nullptr, nullptr);
        // All raw rounds run before any data module round. Each round inserts another row, so both
        // tables grow by one container per round.
        const Timing raw = best(rounds, [&] { return rawSqliteRound(db, container); });
        const Timing layer = best(rounds, [&] { return dataModuleRound(dm, container, categoryNo); });
        // Closed before folder leaves scope, so the directory is removed while no connection holds
        // the file open.
        sqlite3_close(db);
        report("SQLite", layer, raw, megabytes);
    } else {
        PGconn* connection = connectRaw(vault.settings());
        // The table is created in the vault's database next to the vault's own tables.
        PQclear(PQexec(connection, "CREATE TABLE blobs (id serial PRIMARY KEY, content bytea NOT NULL)"));
        const Timing raw = best(rounds, [&] { return rawPostgresRound(connection, container); });
        const Timing layer = best(rounds, [&] { return dataModuleRound(dm, container, categoryNo); });
        PQfinish(connection);
        report("PostgreSQL", layer, raw, megabytes);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt gives 0 for text that is not a number, which the require below rejects along with
    // negative values.
    const int megabytes = args.size() > 1 ? args[1].toInt() : 50;
    const int rounds = args.size() > 2 ? args[2].toInt() : 5;
    require(megabytes > 0 && rounds > 0, "usage: vault_blob_bench [megabytes] [rounds]");

    // Compressed content looks random to the database.
    QByteArray container(qsizetype(megabytes) * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // Fills size / 4 whole 32-bit words. Whole megabytes are multiples of 4 bytes, so every byte
    // is written.
    generator.fillRange(reinterpret_cast<quint32*>(container.data()), container.size() / 4);

    std::printf("%d MB container, best of %d rounds\n", megabytes, rounds);
    std::printf("%-11s %-12s %11s %13s %11s %13s\n", "backend", "path", "store", "", "read back", "");
    try {
        measure(Provider::SQLite, container, rounds);
        // Here TESSIVAR_BENCH_PG overrides TESSIVAR_TEST_PG whenever it is set, and it is copied
        // only after SQLite has been measured.
        if (!qEnvironmentVariableIsEmpty("TESSIVAR_BENCH_PG"))
            qputenv("TESSIVAR_TEST_PG", qgetenv("TESSIVAR_BENCH_PG"));
        if (testing::TestVault::postgresConfigured())
            measure(Provider::PostgreSQL, container, rounds);
        else
            std::printf("PostgreSQL  (not measured: set TESSIVAR_TEST_PG or TESSIVAR_BENCH_PG)\n");
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "vault_blob_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
