// Times usp_q_Find_Document on a large vault, without and with the document
// name index, in one run: the vault is laid at schema version 1 (no index)
// and filled, searched, then upgraded to the current version, which builds
// the index, and searched again with the same fragments. The same names go
// into both backends. PostgreSQL is measured when TESSIVAR_TEST_PG (or
// TESSIVAR_BENCH_PG) names a server where databases may be created.
//
//   search_bench [documents] [rounds]      (1000000 and 5 unless given)

#include "data/Backend.h"
#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace data;

namespace {

// Documents are spread over the categories in turn: with 1,000,000 documents, each of the 50
// categories gets 20,000.
constexpr int categoryCount = 50;
// The searching user's level: categories of levels 1 and 2 stay hidden.
constexpr int searchLevel = 3;

// A search to time: a label for the printed table and the text passed to usp_q_Find_Document.
struct Fragment {
    const char* label;
    QString text;
};

// Planted fragments, each into this many names, in mixed letter case.
const struct {
    // Kept as Latin-1 text because makeNames reads it with QString::fromLatin1.
    const char* text;
    int count;
} planted[] = {{"kvrtz", 300}, {"Quorbl", 500}};

// The same list is searched before and after the upgrade, and the two result rows are matched up
// by position, so both loops in run must walk it in this order.
const QList<Fragment> fragments = {
    {"3 letters", QStringLiteral("qwz")},
    {"5 letters, planted", QStringLiteral("KVRTZ")},
    {"6 letters, planted", QStringLiteral("quorbl")},
    {"4 letters", QStringLiteral("jixu")},
    {"6 letters, no match", QStringLiteral("zqxjvw")},
    {"2 letters (no index)", QStringLiteral("zq")},
};

// The length is drawn from minLength to maxLength inclusive: for 4 and 8, bounded(5) gives 0 to 4,
// so 4 to 8 characters.
QString randomWord(QRandomGenerator& random, int minLength, int maxLength)
{
    // The 62 usable characters exclude the terminating zero, which is why the index below is
    // bounded by sizeof letters minus one.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    QString word;
    for (int i = 0; i < length; ++i)
        word += QLatin1Char(letters[random.bounded(int(sizeof letters) - 1)]);
    return word;
}

// Names like "Xk3pa_9QwRtb 1234.pdf", the planted fragments in some of them.
std::vector<QString> makeNames(int count)
{
    // A fixed seed makes the same names on every run, so timings from separate runs search
    // identical data.
    QRandomGenerator random(20261212);
    static const char* const extensions[] = {"pdf", "doc", "txt", "xls", "jpg"};
    std::vector<QString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.push_back(randomWord(random, 4, 8) + QLatin1Char('_') + randomWord(random, 4, 8) + QLatin1Char(' ') +
                        QString::number(random.bounded(10000)) + QLatin1Char('.') +
                        QLatin1String(extensions[random.bounded(5)]));
    // Plants go into randomly chosen names, so one name can receive several fragments, and some
    // names may get none.
    for (const auto& [text, plantCount] : planted) {
        for (int i = 0; i < plantCount; ++i) {
            QString& name = names[random.bounded(count)];
            QString fragment = QString::fromLatin1(text);
            // Odd-numbered plants are upper-cased, so half of each count is lower or mixed case
            // and half is upper case: 150 "kvrtz" and 150 "KVRTZ".
            if (i % 2)
                fragment = fragment.toUpper();
            // The position runs from 0 to size minus one, so a fragment goes before any existing
            // character and never after the last one.
            name.insert(int(random.bounded(int(name.size()))), fragment);
        }
    }
    return names;
}

// Reads the version 1 script from the Qt resources, so the vault starts without the index that
// later schema steps add.
QString firstSchemaScript(Provider provider)
{
    QFile file(provider == Provider::SQLite ? QStringLiteral(":/tessivar/schema/sqlite/001_initial.sql")
                                            : QStringLiteral(":/tessivar/schema/postgresql/001_initial.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(QStringLiteral("The first schema script is missing."));
    return QString::fromUtf8(file.readAll());
}

void addCategories(Backend& backend)
{
    // Levels cycle through 1 to 5 (i = 0 gives 1, i = 5 gives 1 again), so 20 of the 50 categories
    // are at levels 1 and 2.
    for (int i = 0; i < categoryCount; ++i)
        backend.callProcedure(QStringLiteral("usp_i_Category"),
                              {Argument{FieldKind::Text, QStringLiteral("Category %1").arg(i + 1)},
                               Argument{FieldKind::SmallInt, 1 + i % 5}, Argument{FieldKind::Integer, {}}});
}

// Opens the vault file directly with the sqlite3 C API instead of going through Backend, and
// inserts the names in a single prepared, reused statement.
void fillSqlite(const ConnectionSettings& settings, const std::vector<QString>& names)
{
    sqlite3* db = nullptr;
    const QByteArray file = settings.dataSource.toUtf8();
    if (sqlite3_open(file.constData(), &db) != SQLITE_OK)
        throw platform::Failure(QStringLiteral("Cannot open the benchmark vault."));
    // One transaction around all inserts, so the rows are committed together rather than one
    // commit per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Document (Category_No, Document_Filename, Document_Status, Document_File_Size, "
                       "User_ID, Last_Changed, \"Timestamp\") VALUES (?, ?, 'NEW', '1 Bytes', 1, "
                       "'2026-01-01 00:00:00.000', x'0000000000000001')",
                       -1, &insert, nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray name = names[i].toUtf8();
        sqlite3_bind_int(insert, 1, int(1 + i % categoryCount));
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because name is destroyed
        // at the end of each iteration.
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw platform::Failure(QString::fromUtf8(sqlite3_errmsg(db)));
        // Reset returns the statement to its start so the next iteration can bind and step it
        // again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Opens a separate libpq connection with the vault's settings and streams every name through COPY.
// The unique_ptr runs PQfinish on every path, including each throw.
void fillPostgres(const ConnectionSettings& settings, const std::vector<QString>& names)
{
    const QByteArray host = settings.dataSource.toUtf8(), port = QByteArray::number(settings.port),
                     dbname = settings.database.toUtf8(), user = settings.user.toUtf8(),
                     password = settings.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {host.constData(), port.constData(),     dbname.constData(),
                            user.constData(), password.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keys, values, 0), &PQfinish);
    // Clears each result before checking its status, so no PGresult is left over when a step
    // fails.
    const auto check = [&](PGresult* result, ExecStatusType expected) {
        const bool ok = PQresultStatus(result) == expected;
        PQclear(result);
        if (!ok)
            throw platform::Failure(QString::fromUtf8(PQerrorMessage(connection.get())));
    };
    check(PQexec(connection.get(), "COPY document (category_no, document_filename, document_status, "
                                   "document_file_size, user_id, \"timestamp\") FROM STDIN"),
          PGRES_COPY_IN);
    QByteArray chunk;
    for (size_t i = 0; i < names.size(); ++i) {
        // Random names hold no tab, newline or backslash, which COPY would need escaped.
        chunk += QByteArray::number(int(1 + i % categoryCount)) + '\t' + names[i].toUtf8() +
                 "\tNEW\t1 Bytes\t1\t\\\\x0000000000000001\n";
        // Data is sent in pieces of a little over 1 MiB, and the last piece is sent at the final
        // name, whatever its size. An input of a single name is therefore sent at once.
        if (chunk.size() > (1 << 20) || i + 1 == names.size()) {
            if (PQputCopyData(connection.get(), chunk.constData(), int(chunk.size())) != 1)
                throw platform::Failure(QString::fromUtf8(PQerrorMessage(connection.get())));
            chunk.clear();
        }
    }
    if (PQputCopyEnd(connection.get(), nullptr) != 1)
        throw platform::Failure(QString::fromUtf8(PQerrorMessage(connection.get())));
    // After PQputCopyEnd, PQgetResult returns the outcome of the whole COPY. A rejected row shows
    // up here.
    check(PQgetResult(connection.get()), PGRES_COMMAND_OK);
    // Refreshes the planner statistics after the bulk load, so the timed searches are planned with
    // the table's real size.
    check(PQexec(connection.get(), "ANALYZE"), PGRES_COMMAND_OK);
}

struct Measured {
    double milliseconds = 0; // median of the rounds
    // The row count of the last round. The rounds run the same search and return the same count.
    qsizetype rows = 0;
};

Measured timeSearch(Backend& backend, const QString& text, int rounds)
{
    std::vector<double> times;
    qsizetype rows = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        rows = backend
                   .callProcedure(QStringLiteral("usp_q_Find_Document"),
                                  {Argument{FieldKind::Text, text}, Argument{FieldKind::SmallInt, searchLevel}})
                   .size();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The median is the element at size / 2 after sorting. With 5 rounds that is the third time;
    // with 4 it is the upper of the two middle times. main ensures at least one round, so times is
    // never empty.
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], rows};
}

void run(Provider provider, const std::vector<QString>& names, int rounds)
{
    const char* backendName = provider == Provider::SQLite ? "SQLite" : "PostgreSQL";
    // The database starts empty, and schema step 1 is applied by hand below, which keeps the index
    // out until upgradeVault runs.
    testing::TestVault vault(provider, testing::TestVault::Contents::EmptyDatabase);
    std::unique_ptr<Backend> backend = connectBackend(vault.settings(), OpenMode::NewVault);
    backend->applySchemaStep(1, firstSchemaScript(provider));
    addCategories(*backend);
    // The timer starts after the categories are added, so the printed fill time covers only the
    // documents.
    QElapsedTimer timer;
    timer.start();
    if (provider == Provider::SQLite)
        fillSqlite(vault.settings(), names);
    else
        fillPostgres(vault.settings(), names);
    std::printf("\n%s: %zu documents in %d categories filled in %.1f s; searching at level %d "
                "(levels 1 and 2 hidden), median of %d rounds\n",
                backendName, names.size(), categoryCount, double(timer.elapsed()) / 1000, searchLevel, rounds);

    // All fragments are timed before the upgrade and stored, because the index cannot be removed
    // afterwards to measure them again.
    QList<Measured> plain;
    for (const Fragment& fragment : fragments)
        plain << timeSearch(*backend, fragment.text, rounds);

    timer.restart();
    // The same timer, restarted, measures the whole upgrade, including building the index over the
    // filled table.
    upgradeVault(*backend, provider);
    std::printf("  upgrade to schema version %d (builds the index): %.1f s\n", backend->schemaVersion(),
                double(timer.elapsed()) / 1000);

    std::printf("  %-22s %-8s %6s %14s %14s\n", "fragment", "text", "rows", "without index", "with index");
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const Measured indexed = timeSearch(*backend, fragments[i].text, rounds);
        std::printf("  %-22s %-8s %6lld %11.1f ms %11.1f ms%s\n", fragments[i].label,
                    fragments[i].text.toUtf8().constData(), static_cast<long long>(indexed.rows), plain[i].milliseconds,
                    indexed.milliseconds, indexed.rows == plain[i].rows ? "" : "  ROW COUNTS DIFFER");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // toInt gives 0 for text that is not a number. The max in the makeNames call below then raises
    // any count below 1000 to 1000, so "10" still gives 1000 names.
    const int documents = arguments.size() > 1 ? arguments[1].toInt() : 1000000;
    const int rounds = arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 5;
    // TESSIVAR_BENCH_PG is copied only when TESSIVAR_TEST_PG is empty, so an existing
    // TESSIVAR_TEST_PG takes priority.
    if (qEnvironmentVariableIsEmpty("TESSIVAR_TEST_PG") && !qEnvironmentVariableIsEmpty("TESSIVAR_BENCH_PG"))
        qputenv("TESSIVAR_TEST_PG", qgetenv("TESSIVAR_BENCH_PG"));
    try {
        // Names are built once and passed to both backends, so they search identical data.
        const std::vector<QString> names = makeNames(std::max(documents, 1000));
        run(Provider::SQLite, names, rounds);
        if (testing::TestVault::postgresConfigured())
            run(Provider::PostgreSQL, names, rounds);
        else
            std::printf("\nPostgreSQL: not measured (set TESSIVAR_TEST_PG or TESSIVAR_BENCH_PG)\n");
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "search_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
