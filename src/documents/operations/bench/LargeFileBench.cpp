// One large file through the document operations on both backends, beside
// the codec alone on the same file: the time of each operation, its share of
// the codec's own throughput, and the peak memory of the client and of the
// PostgreSQL server process that served it. Not a test: it prints figures.
//
//   operations_large_file_bench [megabytes] [folder] [compressible|incompressible]
//
// Writes a compressible file (runs of words and noise, like office files)
// and an incompressible one of the size given (default 1024 MB) under folder
// (default: a throwaway folder in /tmp), then adds each to a fresh vault,
// checks it out, checks an edited copy in and exports the first version.
// PostgreSQL is measured when TESSIVAR_TEST_PG names a server. Peak memory is
// VmHWM, reset before each operation through clear_refs; reading the
// server's needs the rights of its process owner (root will do). The
// server's VmHWM counts the shared buffers it touched; "server own" is its
// private memory (RssAnon), sampled while the operation runs. "GUI stall"
// is the longest the calling thread's event loop, where a window would
// paint, went without running during the operation.
#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/operations/DocumentOperations.h"
#include "platform/Failure.h"

#include "ProcessMemory.h"
#include "StallMeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <functional>
#include <memory>

using namespace documents;

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr qint64 PoolSize = qint64(64) << 20;

// Office documents are partly text, partly already-compressed parts.
QByteArray documentLikePool(quint32 seed)
{
    static const char* const words[] = {"Invoice ", "2024-03-05 ", "category ",  "export; ", "import ",   "the ",
                                        "of ",      "a ",          "container ", "log\r\n",  "user=ana ", "total: "};
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(PoolSize + 65536);
    while (bytes.size() < PoolSize) {
        const qint64 end = std::min(PoolSize, bytes.size() + 4096 + random.bounded(60000));
        if (random.bounded(3) != 0) {
            while (bytes.size() < end)
                bytes += words[random.bounded(int(std::size(words)))];
        } else {
            const qint64 start = bytes.size();
            bytes.resize(end);
            for (qint64 i = start; i < end; ++i)
                bytes[i] = char(random.generate());
        }
    }
    bytes.truncate(PoolSize);
    return bytes;
}

QByteArray noisePool(quint32 seed)
{
    QByteArray bytes(PoolSize, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), PoolSize / 4);
    return bytes;
}

// The pool over and over; deflate's 32 KiB window never sees the repeats.
void writeLargeFile(const QString& path, const QByteArray& pool, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::Failure(QStringLiteral("cannot write ") + path);
    for (qint64 written = 0; written < size;) {
        const qint64 length = std::min<qint64>(pool.size(), size - written);
        if (file.write(pool.constData(), length) != length)
            throw platform::Failure(QStringLiteral("cannot write ") + path);
        written += length;
    }
}

// The largest private (anonymous) resident memory of a process seen while
// it runs, sampled every 5 ms: for the server, its own memory without the
// shared buffers that every server process maps.
class PrivatePeak {
public:
    explicit PrivatePeak(QString pid) : m_pid(std::move(pid))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max(m_peak.load(), statusMiB(m_pid, "RssAnon:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return std::max(m_peak.load(), statusMiB(m_pid, "RssAnon:"));
    }

private:
    QString m_pid;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

struct Measure {
    double seconds = 0;
    double clientMiB = 0;
    double serverMiB = -1;
    double serverPrivateMiB = -1;
    double longestStallMs = 0; // the longest the event loop went without running
};

Measure measure(const QString& serverPid, const std::function<void()>& work)
{
    resetPeak(QStringLiteral("self"));
    if (!serverPid.isEmpty())
        resetPeak(serverPid);
    std::unique_ptr<PrivatePeak> serverPrivate;
    if (!serverPid.isEmpty())
        serverPrivate = std::make_unique<PrivatePeak>(serverPid);
    QElapsedTimer timer;
    timer.start();
    StallMeter stalls;
    work();
    Measure m;
    m.longestStallMs = stalls.stop();
    m.seconds = double(timer.nsecsElapsed()) / 1e9;
    m.clientMiB = peakMiB(QStringLiteral("self"));
    if (serverPrivate) {
        m.serverPrivateMiB = serverPrivate->stop();
        m.serverMiB = peakMiB(serverPid);
    }
    return m;
}

// Counts the container's bytes and drops them.
class CountingSink : public ContainerSink {
public:
    qint64 bytes = 0;
    void write(const char*, std::size_t size) override { bytes += qint64(size); }
};

class FileSink : public ContainerSink {
public:
    explicit FileSink(QFile& file) : m_file(file) {}
    void write(const char* bytes, std::size_t size) override
    {
        if (m_file.write(bytes, qint64(size)) != qint64(size))
            throw platform::Failure(QStringLiteral("cannot write the container"));
    }

private:
    QFile& m_file;
};

class FileSource : public ContainerSource {
public:
    explicit FileSource(QFile& file) : m_file(file) {}
    QByteArray next() override { return m_file.read(qint64(4) << 20); }

private:
    QFile& m_file;
};

// The server process that serves the data module's connection: the one
// session of the program in the vault's database.
QString serverPidOf(const data::ConnectionSettings& settings)
{
    const QByteArray host = settings.dataSource.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const char* const keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
    const char* const values[] = {host.constData(),     port.constData(),         database.constData(),
                                  user.constData(),     password.constData(),     "large_file_bench",
                                  nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 0);
    QString pid;
    if (PQstatus(connection) == CONNECTION_OK) {
        PGresult* result = PQexec(connection, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                              "AND application_name = 'Tessivar'");
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            pid = QString::fromLatin1(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(connection);
    return pid;
}

void printRow(const char* backend, const char* kind, const char* operation, double megabytes, const Measure& m,
              double codecSeconds)
{
    const QByteArray server = m.serverMiB < 0 ? QByteArray("-") : QByteArray::number(m.serverMiB, 'f', 0);
    const QByteArray serverPrivate =
        m.serverPrivateMiB < 0 ? QByteArray("-") : QByteArray::number(m.serverPrivateMiB, 'f', 0);
    std::printf("%-10s %-14s %-15s %8.1f s %8.0f MB/s %6.0f %% %9.0f MiB %9s MiB %9s MiB %9.0f ms\n", backend, kind,
                operation, m.seconds, megabytes / m.seconds, 100.0 * codecSeconds / m.seconds, m.clientMiB,
                server.constData(), serverPrivate.constData(), m.longestStallMs);
    std::fflush(stdout);
}

struct CodecTimes {
    double compress = 0;
    double expand = 0;
    double durableCopy = 0;
    qint64 containerBytes = 0;
};

// cp and fsync: the least that storing the file's bytes once, durably, takes.
double durableCopySeconds(const QString& file, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/copy.bin");
    const double seconds = measure({}, [&] {
                               QFile::remove(copy);
                               if (!QFile::copy(file, copy))
                                   throw platform::Failure(QStringLiteral("cannot copy ") + file);
                               QFile written(copy);
                               written.open(QIODevice::ReadWrite);
                               ::fsync(written.handle());
                           }).seconds;
    QFile::remove(copy);
    return seconds;
}

CodecTimes codecAlone(const QString& file, const QString& folder)
{
    CodecTimes times;
    const QString containerPath = folder + QStringLiteral("/container.z");
    {
        CountingSink sink;
        const Measure m = measure({}, [&] { CompressFileToContainer(file, sink); });
        times.compress = m.seconds;
        times.containerBytes = sink.bytes;
    }
    {
        QFile container(containerPath);
        container.open(QIODevice::WriteOnly | QIODevice::Truncate);
        FileSink sink(container);
        CompressFileToContainer(file, sink);
    }
    {
        QFile container(containerPath);
        container.open(QIODevice::ReadOnly);
        FileSource source(container);
        const QString target = folder + QStringLiteral("/codec-expanded.bin");
        times.expand = measure({}, [&] { ExpandContainerToFile(target, source); }).seconds;
        QFile::remove(target);
    }
    QFile::remove(containerPath);
    times.durableCopy = durableCopySeconds(file, folder);
    return times;
}

void runBackend(data::Provider provider, const char* backendName, const char* kind, const QString& file,
                double megabytes, const CodecTimes& codec, const QString& folder)
{
    data::testing::TestVault vault(provider);
    data::TDataModule1 dm;
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();
    const int user = data::testing::addUser(dm, QStringLiteral("Ada Admin"), QStringLiteral("ada"));
    const int category = data::testing::addCategory(dm, QStringLiteral("Large"), 5, user);
    const QString serverPid = provider == data::Provider::PostgreSQL ? serverPidOf(vault.settings()) : QString();
    DocumentOperations operations(dm);
    const Session session{user, 1, category};

    int documentNo = 0;
    Measure m = measure(serverPid, [&] {
        auto batch = operations.beginNewDocuments(session);
        documentNo = batch.add({file}).first().documentNo;
    });
    printRow(backendName, kind, "add", megabytes, m, codec.compress);

    const QString out = folder + QStringLiteral("/out");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    data::StoredProcedure& list = dm.usp_q_Document_Administration;
    list.close();
    list.setParam(1, category);
    list.open();
    list.locate(QStringLiteral("Document_No"), documentNo);
    const ExportRequest request = ExportRequest::fromDocumentRow(list, out);
    QString exported;
    m = measure(serverPid, [&] { exported = operations.exportDocument(session, request); });
    printRow(backendName, kind, "check-out", megabytes, m, codec.expand);

    // An edit, so that the check-in stores new content.
    {
        QFile edit(exported);
        edit.open(QIODevice::ReadWrite);
        edit.write("edited");
    }
    data::StoredProcedure& importList = dm.usp_q_ImportDocList;
    importList.close();
    importList.setParam(1, user);
    importList.open();
    importList.first();
    const ImportListItem item{importList.text(QStringLiteral("ImportList_No")), exported};
    m = measure(serverPid, [&] {
        if (operations.checkInEntries(session, {item}, false).checkedIn != 1)
            throw platform::Failure(QStringLiteral("the check-in did not happen"));
    });
    printRow(backendName, kind, "check-in", megabytes, m, codec.compress);
    QFile::remove(exported);

    data::StoredProcedure& history = dm.usp_q_Document_Container_History;
    history.close();
    history.setParam(1, documentNo);
    history.open();
    history.first();
    const VersionRequest version = VersionRequest::fromVersionRow(history, out);
    QString written;
    m = measure(serverPid, [&] { written = operations.exportVersion(session, version); });
    printRow(backendName, kind, "version export", megabytes, m, codec.expand);
    QFile::remove(written);
    QDir(out).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qint64 megabytes = arguments.size() > 1 ? arguments.at(1).toLongLong() : 1024;
    std::unique_ptr<QTemporaryDir> throwaway;
    QString folder = arguments.size() > 2 ? arguments.at(2) : QString();
    if (folder.isEmpty()) {
        throwaway = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessivar-large-XXXXXX"));
        folder = throwaway->path();
    }
    QDir().mkpath(folder);
    const qint64 size = megabytes * 1000 * 1000;
    try {
        std::printf("%lld MB file; %% of codec: the codec's own time (compress to nothing, or expand a container "
                    "file to a file) over the operation's\n",
                    static_cast<long long>(megabytes));
        std::printf("%-10s %-14s %-15s %10s %13s %8s %13s %13s %13s %12s\n", "backend", "file", "operation", "time",
                    "throughput", "codec", "client peak", "server peak", "server own", "GUI stall");
        const struct {
            const char* name;
            QByteArray (*pool)(quint32);
        } kinds[] = {{"compressible", &documentLikePool}, {"incompressible", &noisePool}};
        const QString only = arguments.size() > 3 ? arguments.at(3) : QString();
        for (const auto& kind : kinds) {
            if (!only.isEmpty() && only != QLatin1String(kind.name))
                continue;
            const QString file = folder + QStringLiteral("/large-%1.bin").arg(QString::fromLatin1(kind.name));
            writeLargeFile(file, kind.pool(1), size);
            const CodecTimes codec = codecAlone(file, folder);
            const double mb = double(size) / 1e6;
            std::printf("%-10s %-14s %-15s %8.1f s %8.0f MB/s  (container %.0f%% of the file)\n", "codec", kind.name,
                        "compress", codec.compress, mb / codec.compress,
                        100.0 * double(codec.containerBytes) / double(size));
            std::printf("%-10s %-14s %-15s %8.1f s %8.0f MB/s\n", "codec", kind.name, "expand", codec.expand,
                        mb / codec.expand);
            std::printf("%-10s %-14s %-15s %8.1f s %8.0f MB/s\n", "cp+fsync", kind.name, "copy", codec.durableCopy,
                        mb / codec.durableCopy);
            runBackend(data::Provider::SQLite, "SQLite", kind.name, file, mb, codec, folder);
            if (data::testing::TestVault::postgresConfigured())
                runBackend(data::Provider::PostgreSQL, "PostgreSQL", kind.name, file, mb, codec, folder);
            QFile::remove(file);
        }
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "operations_large_file_bench: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
