// A whole folder of real files added to a vault in one batch, and every
// document exported again one check-out at a time. Not a test: it prints
// figures for scripts/bench.sh, which sets them beside cp and git.
//
//   corpus_bench add      sqlite|postgresql <folder>   the program's add, one batch
//   corpus_bench original sqlite|postgresql <folder>   the original writer: each file read whole,
//                                                      zlib level 9 on one thread, the same procedures,
//                                                      one transaction
//   corpus_bench export   sqlite|postgresql <folder>   adds (untimed), then exports every document
//
// PostgreSQL needs TESSIVAR_TEST_PG. Prints "seconds <s>", "peak_mb <MB>"
// (the process's peak resident memory), "stall_ms <ms>" (the longest the
// event loop, where a window would paint, went without running; the add and
// the export), "files <n>" and "bytes <n>".
#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "data/LogTexts.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include "ProcessMemory.h"
#include "StallMeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>

using namespace documents;

namespace {

QStringList filesUnder(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

// What the program did before this one: the whole file in memory, then
// zlib's best level on one thread.
QByteArray zlibLevel9(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(QStringLiteral("Cannot open file %1").arg(path));
    const QByteArray content = file.readAll();
    uLongf size = compressBound(uLong(content.size()));
    QByteArray container(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(container.data()), &size,
                  reinterpret_cast<const Bytef*>(content.constData()), uLong(content.size()), 9) != Z_OK)
        throw platform::Failure(QStringLiteral("zlib failed on %1").arg(path));
    container.truncate(qsizetype(size));
    return container;
}

int run(const QString& mode, const QString& backend, const QString& folder)
{
    const data::Provider provider =
        backend == QLatin1String("postgresql") ? data::Provider::PostgreSQL : data::Provider::SQLite;
    if (provider == data::Provider::PostgreSQL && !data::testing::TestVault::postgresConfigured())
        throw platform::Failure(QStringLiteral("TESSIVAR_TEST_PG is not set"));
    const QStringList paths = filesUnder(folder);
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();

    data::testing::TestVault vault(provider);
    data::TDataModule1 dm;
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();
    DocumentOperations operations(dm);
    const int userId = data::testing::addUser(dm, QStringLiteral("Bench"), QStringLiteral("bench"));
    const int categoryNo = data::testing::addCategory(dm, QStringLiteral("Bench"), 1, userId);
    const Session session{userId, 1, categoryNo};

    QElapsedTimer timer;
    double seconds = 0;
    double stallMs = 0;
    if (mode == QLatin1String("original")) {
        timer.start();
        DocumentProcedures steps = operations.procedures(session);
        data::Transaction transaction(dm.adoConKorrimad);
        for (const QString& path : paths) {
            const NewDocument document = steps.AddNewDocument(path, zlibLevel9(path));
            steps.WriteActivityLog(document.documentNo, document.sizeText,
                                   data::logTexts::newFile + LocalFileName(path), QStringLiteral("NEW"));
        }
        transaction.commit();
        seconds = timer.nsecsElapsed() / 1e9;
    } else {
        timer.start();
        StallMeter stalls;
        operations.beginNewDocuments(session).add(paths);
        seconds = timer.nsecsElapsed() / 1e9;
        stallMs = stalls.stop();
    }
    if (mode == QLatin1String("export")) {
        QTemporaryDir out(QDir::tempPath() + QStringLiteral("/corpus-export-XXXXXX"));
        QList<ExportRequest> requests;
        data::StoredProcedure& list = dm.usp_q_Document_Administration;
        list.close();
        list.setParam(data::params::usp_q_Document_Administration::ii_Category_No, categoryNo);
        list.open();
        for (list.first(); !list.eof(); list.next())
            requests << ExportRequest::fromDocumentRow(list, out.path());
        list.close();
        timer.start();
        StallMeter stalls;
        for (const ExportRequest& request : std::as_const(requests))
            operations.exportDocument(session, request);
        seconds = timer.nsecsElapsed() / 1e9;
        stallMs = stalls.stop();
    }
    std::printf("seconds %.3f\npeak_mb %.1f\nfiles %lld\nbytes %lld\n", seconds, peakMiB(), qint64(paths.size()),
                bytes);
    if (mode != QLatin1String("original"))
        std::printf("stall_ms %.0f\n", stallMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4 ||
        !QStringList{QStringLiteral("add"), QStringLiteral("original"), QStringLiteral("export")}.contains(
            arguments[1])) {
        std::fprintf(stderr, "usage: corpus_bench add|original|export sqlite|postgresql <folder>\n");
        return 2;
    }
    try {
        return run(arguments[1], arguments[2], arguments[3]);
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "corpus_bench: %s\n", failure.what());
        return 1;
    }
}
