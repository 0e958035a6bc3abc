// One check-out's database work on a vault the size of a busy office's:
// 100,000 documents and 1,000,000 log rows. Not a test: it prints figures.
//
//   checkout_bench [documents] [log rows] [check-outs]
//
// Runs on SQLite and, when TESSIVAR_TEST_PG names a server, on PostgreSQL
// with whatever durability that server has (printed with the figures).
// Each check-out is the five steps of an export (status "OUT", content
// read, "OUT:" log entry and the file written, the export's record, the
// import-list entry) in one transaction; the time before the commit and
// the commit are taken apart, as the commit's flush to disk is the disk's
// time, not the program's. Every other check-out goes through the whole
// exportDocument operation instead, to show that the steps are its steps.
#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/operations/DocumentOperations.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

using namespace documents;

namespace {

// The number of categories that measure creates and that fill spreads the generated documents over
// by i % CategoryCount; with 100, generated document 250 lands in the lowest category number plus
// 50.
constexpr int CategoryCount = 100;

// The sizes used when main gets no argument for them; main replaces each one it is given and stops
// with exit code 2 if any ends below 1.
struct Sizes {
    int documents = 100000;
    int logRows = 1000000;
    int checkOuts = 2000;
};

// Opens its own connection to the vault file, runs the whole script in one sqlite3_exec call, then
// closes the connection, so the bench's data module sees the rows only through the database.
void runSqlite(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw platform::Failure(QStringLiteral("cannot open %1").arg(file));
    // The name index's triggers call the program's case folding; the bench's
    // names are plain ASCII, for which lower() is the same.
    sqlite3_create_function_v2(
        db, "tessivar_fold_case", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** values) {
            // sqlite3_value_text gives UTF-8, so the text is decoded, lowered by Qt and encoded
            // again; folded dies when the lambda returns, which is why SQLITE_TRANSIENT makes
            // SQLite take a copy.
            const QByteArray folded =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0]))).toLower().toUtf8();
            sqlite3_result_text64(context, folded.constData(), sqlite3_uint64(folded.size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8);
        },
        nullptr, nullptr, nullptr);
    // The error text is copied into a QString before sqlite3_free and the close, so the Failure
    // thrown afterwards still carries it once the handle is gone.
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw platform::Failure(message);
}

// Each call makes its own server connection and runs one statement; value receives what
// runOnServer reads, which is how the SHOW results reach the durability text.
QString runPostgres(const data::ConnectionSettings& settings, const QString& sql)
{
    data::testing::PgConnection server = data::testing::connectToServer(settings);
    QString value;
    const QString error = data::testing::runOnServer(server.get(), sql, &value);
    if (!error.isEmpty())
        throw platform::Failure(error);
    return value;
}

// Documents spread over the categories, all sharing the first document's
// small content; log rows spread over the documents, one in ten keeping a
// content version.
void fill(data::Provider provider, const data::ConnectionSettings& settings, const Sizes& sizes, int userId)
{
    // One fewer than asked: the document that measure adds before fill already counts as the
    // first, and the log row count is cut by one in the same way.
    const QString documents = QString::number(sizes.documents - 1);
    const QString logs = QString::number(sizes.logRows - 1);
    if (provider == data::Provider::SQLite) {
        // The recursive CTE counts i from 1 to the limit. QString::arg replaces only numbered
        // markers, so strftime's %Y, %m and %f pass through unchanged. %1 and %2 are the limits,
        // %3 the category count, %4 the user and %5 the full document count. With 100,000
        // documents, log row 100,000 gets Document_No 1 + 0 = 1. Each row reuses document 1's
        // Container_ID, and only every tenth log row keeps container 1 (CASE gives NULL
        // otherwise). ANALYZE runs after COMMIT so the planner sees the filled tables.
        runSqlite(
            settings.dataSource,
            QStringLiteral("BEGIN;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Document (Category_No, Document_Filename, Document_Status, Container_ID, "
                           "Document_File_Size, User_ID, Last_Changed, \"Timestamp\") "
                           "SELECT (SELECT min(Category_No) FROM Category) + i % %3, 'doc' || i || '.txt', 'NEW', "
                           "(SELECT Container_ID FROM Document WHERE Document_No = 1), '42 Bytes', %4, "
                           "strftime('%Y-%m-%d %H:%M:%f', 'now'), randomblob(8) FROM n;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO LogTable (Document_No, Log_Description, Document_File_Size, User_ID, "
                           "Category_No, Status, Logged_At, Container_ID) "
                           "SELECT 1 + i % %5, 'OUT:doc.txt', '42 Bytes', %4, 1, 'OUT', "
                           "strftime('%Y-%m-%d %H:%M:%f', 'now'), CASE WHEN i % 10 = 0 THEN 1 END FROM n;"
                           "COMMIT; ANALYZE;")
                .arg(documents, logs)
                .arg(CategoryCount)
                .arg(userId)
                .arg(sizes.documents));
        // Stops here so the PostgreSQL statements below never run on a SQLite vault.
        return;
    }
    // Here generate_series produces i, with the same arithmetic as the SQLite script.
    runPostgres(settings,
                QStringLiteral("INSERT INTO document (category_no, document_filename, document_status, "
                               "container_id, document_file_size, user_id) "
                               "SELECT (SELECT min(category_no) FROM category) + i % %3, 'doc' || i || '.txt', "
                               "'NEW', (SELECT container_id FROM document WHERE document_no = 1), '42 Bytes', %4 "
                               "FROM generate_series(1, %1) AS i")
                    .arg(documents)
                    .arg(CategoryCount)
                    .arg(userId));
    runPostgres(settings,
                QStringLiteral("INSERT INTO logtable (document_no, log_description, document_file_size, user_id, "
                               "category_no, status, container_id) "
                               "SELECT 1 + i % %2, 'OUT:doc.txt', '42 Bytes', %3, 1, 'OUT', "
                               "CASE WHEN i % 10 = 0 THEN 1 END FROM generate_series(1, %1) AS i")
                    .arg(logs)
                    .arg(sizes.documents)
                    .arg(userId));
    // Sent as a call of its own, since PostgreSQL refuses VACUUM inside a transaction block.
    runPostgres(settings, QStringLiteral("VACUUM ANALYZE"));
}

// Takes values by copy, so sorting leaves the caller's order untouched. The index is floor(share ×
// n), capped at n − 1: with 1000 values, 0.9 picks index 900. No values give 0, as whole does when
// only one check-out runs.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Builds a fresh vault, adds the first document through the program's own add, fills the rest in
// bulk, gathers export requests from the document list, and times a shuffled subset of check-outs.
void measure(data::Provider provider, const Sizes& sizes)
{
    data::testing::TestVault vault(provider);
    data::TDataModule1 dm;
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();
    DocumentOperations operations(dm);
    const int userId = data::testing::addUser(dm, QStringLiteral("Bench"), QStringLiteral("bench"));
    std::vector<int> categories;
    for (int i = 0; i < CategoryCount; ++i)
        categories.push_back(data::testing::addCategory(dm, QStringLiteral("Category %1").arg(i), 1, userId));
    // The folder and every exported file in it are removed when measure returns.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/checkout-bench-XXXXXX"));
    const QString first = folder.filePath(QStringLiteral("first.txt"));
    data::testing::writeTestFile(first, QByteArrayLiteral("The content every document of the bench shares."));
    Session session{userId, 1, categories.front()};
    // This must come before fill, because fill copies the Container_ID of document 1 into every
    // generated row.
    operations.beginNewDocuments(session).add({first});

    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(provider, vault.settings(), sizes, userId);
    const double fillSeconds = fillTimer.nsecsElapsed() / 1e9;

    // The SQLite text is fixed. PostgreSQL's settings are asked of the server, since its
    // durability is whatever the server is configured with.
    QString durability = QStringLiteral("WAL, synchronous NORMAL");
    if (provider == data::Provider::PostgreSQL)
        durability = QStringLiteral("fsync %1, synchronous_commit %2")
                         .arg(runPostgres(vault.settings(), QStringLiteral("SHOW fsync")),
                              runPostgres(vault.settings(), QStringLiteral("SHOW synchronous_commit")));

    // The row versions, as the document list hands them to an export.
    std::map<int, ExportRequest> requests;
    // Exports need an existing target folder.
    const QString out = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    data::StoredProcedure& list = dm.usp_q_Document_Administration;
    // The list procedure is closed before its parameter changes and is reopened for each category.
    // The map, keyed by document number, keeps one request per document.
    for (const int categoryNo : categories) {
        list.close();
        list.setParam(data::params::usp_q_Document_Administration::ii_Category_No, categoryNo);
        list.open();
        for (list.first(); !list.eof(); list.next()) {
            ExportRequest request = ExportRequest::fromDocumentRow(list, out);
            requests.emplace(request.documentNo, request);
        }
        list.close();
    }
    std::vector<int> numbers;
    for (const auto& [number, request] : requests)
        numbers.push_back(number);
    // The shuffle spreads check-outs over categories and table positions. The resize keeps at most
    // checkOuts numbers, and all of them when there are fewer documents.
    std::shuffle(numbers.begin(), numbers.end(), *QRandomGenerator::global());
    numbers.resize(std::min<size_t>(numbers.size(), size_t(sizes.checkOuts)));

    std::vector<double> work, commit, whole;
    // Odd positions run the whole operation and even ones the five steps, so 2000 check-outs give
    // 1000 of each. A single check-out fills only work.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const ExportRequest& request = requests.at(numbers[i]);
        QElapsedTimer timer;
        if (i % 2 == 1) {
            timer.start();
            operations.exportDocument(session, request);
            whole.push_back(timer.nsecsElapsed() / 1e6);
            continue;
        }
        // The procedures and the target path are made before the timer starts, so their cost stays
        // out of the work figure.
        DocumentProcedures steps = operations.procedures(session);
        const QString target = out + QLatin1Char('/') + request.fileName;
        timer.start();
        data::Transaction transaction(dm.adoConKorrimad);
        steps.MarkDocumentOut(request.documentNo, request.rowVersion);
        steps.OpenDocumentContainer(request.documentNo);
        const QString written = steps.ExportDocumentContainer(request.documentNo, target, request.sizeText,
                                                              QStringLiteral("OUT:") + request.fileName);
        steps.RecordExportBase(request.documentNo, target, written, std::nullopt);
        steps.AddImportListEntry(target, request.documentNo);
        // Taken just before the commit, so the commit's time is the difference from the total read
        // after it.
        const double before = timer.nsecsElapsed() / 1e6;
        transaction.commit();
        work.push_back(before);
        commit.push_back(timer.nsecsElapsed() / 1e6 - before);
    }
    // The columns are: fill seconds, the count of check-outs, the median and 90th percentile of
    // work, the median commit and the median whole export, all in milliseconds.
    std::printf("%-10s %-38s %9.1f s %8zu %9.3f ms %9.3f ms %9.3f ms %9.3f ms\n",
                provider == data::Provider::SQLite ? "sqlite" : "postgresql", qPrintable(durability), fillSeconds,
                numbers.size(), percentile(work, 0.5), percentile(work, 0.9), percentile(commit, 0.5),
                percentile(whole, 0.5));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    Sizes sizes;
    // toInt gives 0 for text that is not a number, so the check below rejects it along with
    // negative values.
    if (arguments.size() > 1)
        sizes.documents = arguments[1].toInt();
    if (arguments.size() > 2)
        sizes.logRows = arguments[2].toInt();
    if (arguments.size() > 3)
        sizes.checkOuts = arguments[3].toInt();
    if (sizes.documents < 1 || sizes.logRows < 1 || sizes.checkOuts < 1) {
        std::fprintf(stderr, "usage: checkout_bench [documents] [log rows] [check-outs]\n");
        return 2;
    }
    std::printf("One check-out on a vault of %d documents and %d log rows; %d check-outs each, half as the five "
                "steps, half as the whole export.\n",
                sizes.documents, sizes.logRows, sizes.checkOuts);
    std::printf("%-10s %-38s %11s %8s %12s %12s %12s %12s\n", "backend", "durability", "fill", "count", "work p50",
                "work p90", "commit p50", "whole p50");
    // A Failure from either backend ends the run with exit code 1, after the error is printed to
    // stderr. Rows already printed remain.
    try {
        measure(data::Provider::SQLite, sizes);
        // PostgreSQL is measured only when a server is configured; otherwise a line says it was
        // left out.
        if (data::testing::TestVault::postgresConfigured())
            measure(data::Provider::PostgreSQL, sizes);
        else
            std::printf("TESSIVAR_TEST_PG is not set: PostgreSQL is left out.\n");
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "checkout_bench: %s\n", failure.what());
        return 1;
    }
    std::printf("\n\"work\" is the five steps before the commit (the file written included); \"commit\" its "
                "flush;\n\"whole\" the exportDocument operation, commit included.\n");
    return 0;
}
