// Throughput and peak memory of the document operations, each beside `cp`
// of the same files and the codec alone on them. Not a test: it prints
// figures.
//
//   operations_bench [folder]
//
// Writes 1,000 files of 10 KB and one of 200 MB under folder (default: a
// throwaway folder in /tmp), then measures on SQLite and, when
// TESSIVAR_TEST_PG names a server, on PostgreSQL: adding the small files in
// one batch, adding the large file, and checking the large file out and in.
// Each case runs in a child process of its own, so that its peak memory
// (VmHWM, reset before the operation) is its own; each takes the best of a
// few rounds, the three measures in turns, so that other load on the machine
// hits them alike.
#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/operations/DocumentOperations.h"
#include "platform/Failure.h"

#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace documents;

namespace {

// The sizes are shared by the parent, which writes the files, and by each child, which rebuilds
// the same paths from the folder alone.
constexpr int SmallCount = 1000;
constexpr int SmallSize = 10 * 1024;
// 200 << 20 is 209,715,200 bytes; dividing by MiB gives the 200 MB shown in the report.
constexpr qint64 LargeSize = qint64(200) << 20;
constexpr double MiB = 1024.0 * 1024.0;

// Office documents are partly text, partly already-compressed or binary
// parts: runs of words alternate with runs of noise.
QByteArray documentLikeBytes(qint64 size, quint32 seed)
{
    static const char* const words[] = {"Invoice ", "2024-03-05 ", "category ",  "export; ", "import ",   "the ",
                                        "of ",      "a ",          "container ", "log\r\n",  "user=ana ", "total: "};
    // Seeded, so a seed always gives the same bytes: orchestrate seeds each small file with its
    // index and the large file with one fixed seed.
    QRandomGenerator random(seed);
    QByteArray bytes;
    // Word runs grow the array by appends, so reserving the full size up front avoids repeated
    // reallocation for the 200 MB file.
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Each run is 4,096 to 64,095 bytes long, cut at size; for a 10,240-byte file a first run
        // ending at 7,096 leaves a second run that ends at 10,240.
        const qint64 end = std::min(size, bytes.size() + 4096 + random.bounded(60000));
        // A coin toss picks text or noise for each run, so both kinds appear in roughly equal
        // share over a large file.
        if (random.bounded(2) == 0) {
            while (bytes.size() < end)
                bytes += words[random.bounded(int(std::size(words)))];
        } else {
            const qint64 start = bytes.size();
            // Noise runs grow the array in one step and fill it in place; char() keeps the low
            // byte of each 32-bit random value.
            bytes.resize(end);
            for (qint64 i = start; i < end; ++i)
                bytes[i] = char(random.generate());
        }
    }
    // A word run stops only once it reaches its end, so the last word can overshoot size; this
    // cuts the result back to exactly size bytes.
    bytes.truncate(size);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open or a short write throws; main turns the Failure into a message and exit status
    // 1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw platform::Failure(QStringLiteral("cannot write %1").arg(path));
}

void report(const char* key, double value)
{
    // One "key value" line with three decimals; runChild splits each line on a single space, so
    // keys must not contain spaces.
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

QStringList smallFiles(const QString& folder)
{
    QStringList paths;
    for (int i = 0; i < SmallCount; ++i)
        paths << folder + QStringLiteral("/small/%1.doc").arg(i, 4, 10, QLatin1Char('0'));
    return paths;
}

QString largeFile(const QString& folder)
{
    return folder + QStringLiteral("/large.doc");
}

// A connected data module on a fresh vault, with one user and one category.
struct Vault {
    // The members are built in declaration order: the test vault first, then dm, then operations,
    // which is constructed from dm.
    data::testing::TestVault vault;
    data::TDataModule1 dm;
    DocumentOperations operations;
    Session session;

    explicit Vault(data::Provider provider) : vault(provider), operations(dm)
    {
        // The connection is opened before the user and category are added, since both are written
        // through dm.
        dm.adoConKorrimad.setConnectionString(vault.connectionString());
        dm.adoConKorrimad.open();
        const int userId = data::testing::addUser(dm, QStringLiteral("Bench"), QStringLiteral("bench"));
        const int categoryNo = data::testing::addCategory(dm, QStringLiteral("Bench"), 1, userId);
        session = Session{userId, 1, categoryNo};
    }

    // All paths go into a single batch, so add-small measures one batch of 1,000 files.
    QList<NewDocument> add(const QStringList& paths)
    {
        auto batch = operations.beginNewDocuments(session);
        return batch.add(paths);
    }

    ExportRequest row(int documentNo, const QString& folder)
    {
        // The administration list is reopened filtered by the session's category, then positioned
        // on the document so the request is built from that row.
        data::StoredProcedure& list = dm.usp_q_Document_Administration;
        list.close();
        list.setParam(data::params::usp_q_Document_Administration::ii_Category_No, session.categoryNo());
        list.open();
        list.locate(QStringLiteral("Document_No"), documentNo);
        ExportRequest request = ExportRequest::fromDocumentRow(list, folder);
        // The request is built before the list is closed, so closing it leaves the returned
        // request usable.
        list.close();
        return request;
    }
};

data::Provider providerNamed(const QString& name)
{
    // Any name other than "postgresql" selects SQLite.
    return name == QLatin1String("postgresql") ? data::Provider::PostgreSQL : data::Provider::SQLite;
}

double secondsOf(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    // Nanoseconds turned into seconds as a double.
    return timer.nsecsElapsed() / 1e9;
}

double copySeconds(const QStringList& paths, const QString& folder)
{
    // cp needs the target folder to exist; it is removed again afterwards, so every round copies
    // into an empty folder.
    QDir().mkpath(folder);
    const double seconds = secondsOf([&] {
        // One cp process receives all paths, so the 1,000 small files cost a single process start.
        if (QProcess::execute(QStringLiteral("cp"), QStringList(paths) << folder) != 0)
            throw platform::Failure(QStringLiteral("cp failed"));
    });
    QDir(folder).removeRecursively();
    return seconds;
}

double compressSeconds(const QStringList& paths)
{
    return secondsOf([&] {
        for (const QString& path : paths) {
            // The container is created anew for each file, so at most one is held in memory at a
            // time.
            QByteArray container;
            CompressFileToContainer(path, container);
        }
    });
}

// The best of a few rounds of each measure, taken in turns, so that load
// from other programs on the machine hits all of them alike. Each line
// printed: "<measure> <seconds>", and "peak_mb <MB>" for the operation.
struct Best {
    // Keyed by measure name; std::map also fixes the print order alphabetically.
    std::map<std::string, double> seconds;
    // Peak memory is the largest across rounds, while times keep the smallest.
    double peak = 0;

    void take(const char* measure, double value)
    {
        // The first value of a measure is stored as it is; later ones replace it only when
        // smaller.
        auto [place, added] = seconds.emplace(measure, value);
        if (!added)
            place->second = std::min(place->second, value);
    }
    // Reads VmHWM of this process in MiB.
    void takePeak() { peak = std::max(peak, peakMiB()); }
    void print() const
    {
        for (const auto& [measure, value] : seconds)
            report(measure.c_str(), value);
        report("peak_mb", peak);
    }
};

constexpr int Rounds = 3;

// One case, in this process.
void runCase(const QString& name, const QString& backend, const QString& folder)
{
    const data::Provider provider = providerNamed(backend);
    // cp copies land in a separate scratch folder per backend.
    const QString scratch = folder + QStringLiteral("/scratch-") + backend;
    Best best;
    if (name == QLatin1String("add-small") || name == QLatin1String("add-large")) {
        const QStringList paths =
            name == QLatin1String("add-small") ? smallFiles(folder) : QStringList{largeFile(folder)};
        for (int round = 0; round < Rounds; ++round) {
            // cp and the codec run before the vault is made, so their work happens outside the
            // span that resetPeak starts.
            best.take("cp", copySeconds(paths, scratch));
            best.take("codec", compressSeconds(paths));
            // A fresh vault each round, so each add goes into an empty vault; its setup happens
            // before resetPeak, so only the add itself counts toward the peak.
            Vault vault(provider);
            resetPeak();
            best.take("operation", secondsOf([&] { vault.add(paths); }));
            best.takePeak();
        }
    } else if (name == QLatin1String("checkout") || name == QLatin1String("checkin")) {
        // A single vault for all rounds: the large file is added once, and each round checks it
        // out and back in.
        Vault vault(provider);
        // add returns one entry per path; the only one here gives the document number.
        const int number = vault.add({largeFile(folder)}).first().documentNo;
        // Kept on disk between rounds, so that it does not count towards the
        // operation's peak memory.
        const QString containerFile = folder + QStringLiteral("/large.container");
        {
            QByteArray container;
            CompressFileToContainer(largeFile(folder), container);
            writeFile(containerFile, container);
        }
        // Exports go to a separate folder per backend, removed at the end of the case.
        const QString out = folder + QStringLiteral("/out-") + backend;
        QDir().mkpath(out);
        for (int round = 0; round < Rounds; ++round) {
            best.take("cp", copySeconds({largeFile(folder)}, scratch));
            // The row is read again each round, since the document's state changes with every
            // check-out and check-in.
            const ExportRequest request = vault.row(number, out);
            if (name == QLatin1String("checkout")) {
                QFile stored(containerFile);
                if (!stored.open(QIODevice::ReadOnly))
                    throw platform::Failure(QStringLiteral("cannot read %1").arg(containerFile));
                // The container is read from disk only for the codec measure and released with
                // clear and squeeze before the peak is reset, so its 200 MB do not count toward
                // the operation.
                QByteArray container = stored.readAll();
                best.take("codec",
                          secondsOf([&] { ExpandContainerToFile(out + QStringLiteral("/alone.doc"), container); }));
                container.clear();
                container.squeeze();
                QFile::remove(out + QStringLiteral("/alone.doc"));
                resetPeak();
            }
            QString target;
            // The export runs in both cases: in the checkin case it makes the document checked
            // out, so the check-in that follows has something to take back.
            const double checkout =
                secondsOf([&] { target = vault.operations.exportDocument(vault.session, request); });
            if (name == QLatin1String("checkout")) {
                best.take("operation", checkout);
                best.takePeak();
            }

            // An edit, so that the check-in stores new content: an unchanged
            // file is checked in without any. Each round's edit differs from
            // the last round's, which the export has just written back.
            {
                QFile edit(target);
                if (!edit.open(QIODevice::Append) || edit.write(" edited") != 7)
                    throw platform::Failure(QStringLiteral("cannot edit %1").arg(target));
            }
            // Opening the import list is expected to show the entry the export just made; the
            // first row is taken as that entry and paired with the exported file.
            vault.operations.procedures(vault.session).OpenImportList();
            data::StoredProcedure& list = vault.dm.usp_q_ImportDocList;
            list.first();
            const QList<ImportListItem> rows{{list.text(QStringLiteral("ImportList_No")), target}};
            if (name == QLatin1String("checkin")) {
                // The codec measure compresses the edited file, the same bytes the check-in is
                // about to store.
                best.take("codec", compressSeconds({target}));
                resetPeak();
            }
            CheckInSummary summary;
            const double checkin =
                secondsOf([&] { summary = vault.operations.checkInEntries(vault.session, rows, true); });
            // Failures throw, so the child exits with status 1 and the parent reports the whole
            // case as failed.
            if (summary.checkedIn != 1)
                throw platform::Failure(QStringLiteral("the check-in did not commit"));
            if (!summary.unchanged.isEmpty())
                throw platform::Failure(QStringLiteral("the check-in stored no new content"));
            if (name == QLatin1String("checkin")) {
                best.take("operation", checkin);
                best.takePeak();
            }
        }
        // The large file itself stays on disk for the other cases; only this case's output and
        // container file go.
        QDir(out).removeRecursively();
        QFile::remove(containerFile);
    }
    best.print();
}

std::map<QString, double> runChild(const QString& name, const QString& backend, const QString& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The bench starts itself again with "--case", which main routes to runCase; stderr passes
    // straight through to the terminal.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), name, backend, folder});
    // No timeout: the 200 MB cases may take a long time; a child that exits with a non-zero status
    // fails the whole run.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw platform::Failure(QStringLiteral("case %1 %2 failed").arg(name, backend));
    std::map<QString, double> values;
    // Only lines of exactly two space-separated parts are kept, so blank lines and any other
    // output are skipped.
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return values;
}

QString loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    // An empty string when /proc/loadavg cannot be read, so the header is still printed.
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll().trimmed()) : QString();
}

int orchestrate(const QString& requestedFolder)
{
    // Created even when a folder is given; QTemporaryDir removes its own folder when orchestrate
    // returns, taking the generated files with it when no folder was given.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/operations-bench-XXXXXX"));
    const QString folder = requestedFolder.isEmpty() ? temporary.path() : requestedFolder;
    QDir().mkpath(folder + QStringLiteral("/small"));
    std::printf("Preparing %d files of %d KB and one of %lld MB in %s\n", SmallCount, SmallSize / 1024, LargeSize >> 20,
                qPrintable(folder));
    std::fflush(stdout);
    const QStringList small = smallFiles(folder);
    // Seeding by index gives each small file different content.
    for (int i = 0; i < SmallCount; ++i)
        writeFile(small[i], documentLikeBytes(SmallSize, quint32(i)));
    writeFile(largeFile(folder), documentLikeBytes(LargeSize, 4242));
    {
        // One compression of the large file up front, printed as a ratio: a container of 40 MB
        // against 200 MB would print 19.1%, since LargeSize is 209,715,200 bytes.
        QByteArray container;
        CompressFileToContainer(largeFile(folder), container);
        std::printf("The large file's container holds %.1f%% of its bytes.\n", 100.0 * container.size() / LargeSize);
    }

    QStringList backends{QStringLiteral("sqlite")};
    // SQLite is always measured; PostgreSQL is measured only when the test vault reports a
    // configured server.
    if (data::testing::TestVault::postgresConfigured())
        backends << QStringLiteral("postgresql");
    else
        std::printf("TESSIVAR_TEST_PG is not set: PostgreSQL is left out.\n");

    // 1,000 × 10,240 bytes comes to about 9.8 MiB, the figure the MB/s column divides by.
    const double smallMb = SmallCount * double(SmallSize) / MiB;
    const double largeMb = LargeSize / MiB;
    struct Case {
        const char* name;
        const char* title;
        const char* codec;
        double megabytes;
    };
    // The codec word names what the codec-alone column measured: expanding for check-out,
    // compressing otherwise.
    const Case cases[] = {{"add-small", "add 1,000 x 10 KB, one batch", "compress", smallMb},
                          {"add-large", "add 200 MB", "compress", largeMb},
                          {"checkout", "check out 200 MB", "expand", largeMb},
                          {"checkin", "check in 200 MB", "compress", largeMb}};
    std::printf("\nBest of %d rounds each; files in the page cache; load average at start: %s\n", Rounds,
                qPrintable(loadAverage()));
    std::printf("%-11s %-29s %8s %14s %9s %10s %10s %9s\n", "backend", "operation", "cp", "codec alone", "operation",
                "MB/s", "database", "peak");
    for (const QString& backend : backends) {
        for (const Case& c : cases) {
            const auto values = runChild(QString::fromLatin1(c.name), backend, folder);
            // at() requires every key to be present, so each case must report cp, codec, operation
            // and peak_mb.
            const double cp = values.at(QStringLiteral("cp")), codec = values.at(QStringLiteral("codec")),
                         operation = values.at(QStringLiteral("operation"));
            // The database share is the part of the operation not explained by the codec: an
            // operation of 2.0 s with the codec alone at 1.5 s prints 25%, and 200 MB in 2.0 s
            // prints 100.0 MB/s.
            std::printf("%-11s %-29s %6.2f s %7.2f s %-6s%7.2f s %10.1f %9.0f%% %6.0f MB\n", qPrintable(backend),
                        c.title, cp, codec, c.codec, operation, c.megabytes / operation,
                        100 * (operation - codec) / operation, values.at(QStringLiteral("peak_mb")));
            std::fflush(stdout);
        }
    }
    std::printf("\n\"database\" is the share of the operation's time not spent in the codec alone.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        // Program, "--case", case name, backend and folder: five arguments mark a child run.
        if (arguments.size() == 5 && arguments[1] == QLatin1String("--case")) {
            runCase(arguments[2], arguments[3], arguments[4]);
            return 0;
        }
        // value(1) is empty when no folder is given, which selects the temporary folder.
        return orchestrate(arguments.value(1));
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "operations_bench: %s\n", failure.what());
        return 1;
    }
}
