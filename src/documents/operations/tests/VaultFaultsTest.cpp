// The vault failing under an operation: SQLite busy with another program's
// change, a PostgreSQL session that the server ends in the middle of a batch
// or an export. Each time the user reads one of the program's own messages,
// nothing half-done remains, and the next action works on the same
// connection object without a restart.

#include "OperationsFixture.h"

#include "data/VaultMessages.h"
#include "data/backends/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <thread>

using namespace documents;

namespace {

// The rows a failed operation must leave exactly as they were.
QList<QStringList> vaultState(VaultInspector& inspect)
{
    QList<QStringList> state;
    state << inspect.rows(QStringLiteral("SELECT document_no, document_status, document_file_size, user_id"
                                         " FROM document ORDER BY document_no"));
    state << inspect.rows(QStringLiteral("SELECT log_no, log_description, status FROM logtable ORDER BY log_no"));
    state << inspect.rows(
        QStringLiteral("SELECT importlist_no, importlist_path FROM importdoclist ORDER BY importlist_no"));
    return state;
}

// Another program in the middle of its change: holds the SQLite vault's
// write lock until released.
class SqliteWriter {
public:
    explicit SqliteWriter(const QString& path)
    {
        // Opens a second connection of its own to the vault file. BEGIN IMMEDIATE takes SQLite's
        // reserved lock at once rather than at the first write, so every other writer is refused
        // until release(). m_holding is true only when that BEGIN succeeded, and sqliteBusy checks
        // isHolding() before it relies on the lock.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_holding = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteWriter()
    {
        // Releasing before closing ends the lock exactly where the SqliteWriter's scope ends, so
        // the run after the block in sqliteBusy finds the vault free.
        release();
        sqlite3_close(m_db);
    }
    bool isHolding() const { return m_holding; }
    void release()
    {
        // std::exchange clears m_holding and returns its old value, so ROLLBACK runs at most once,
        // whether release() is called directly or from the destructor. The transaction changed
        // nothing, so rolling it back only gives up the lock.
        if (std::exchange(m_holding, false))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
    bool m_holding = false;
};

// A file system that turns read-only (or a disk that fails) under the
// program: an SQLite file layer over the usual one whose writes fail, while
// unwritable is set, as a write to a read-only file system fails (EROFS
// reaches SQLite as SQLITE_IOERR_WRITE).
namespace unwritableDisk {

// Shared by every file opened through the layer and read on each write, truncate and sync. Tests
// set it from progress callbacks, and cleanup() clears it so a test that stops early cannot leave
// the next one without a disk.
bool unwritable = false;
// The default file layer found at install time. Every call the layer makes is forwarded to it.
sqlite3_vfs* usual = nullptr;
// A copy of usual with its own name, file size and xOpen. Its other entries, such as delete and
// access, stay those of usual.
sqlite3_vfs layer;
// One forwarding table shared by all wrapped files. open() installs it on each file it opens.
sqlite3_io_methods methods;

// SQLite allocates szOsFile bytes for each open file. The wrapper's header comes first, and the
// real layer's file structure lives directly after it. That is why install() adds usual->szOsFile
// to sizeof(File).
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    // This cast holds because base is the first member, so the sqlite3_file pointer SQLite passes
    // in is the File's own address.
    return reinterpret_cast<File*>(file)->real;
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // Points real at the storage just past the header, then opens the file through the usual
    // layer. The forwarding table is set only when the real open set pMethods; a null pMethods
    // tells SQLite not to call xClose on that file.
    auto* wrapper = reinterpret_cast<File*>(file);
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    const int rc = usual->xOpen(usual, name, wrapper->real, flags, outFlags);
    wrapper->base.pMethods = wrapper->real->pMethods ? &methods : nullptr;
    return rc;
}

void install()
{
    // Must run before any fixture opens the vault, since only files opened after registration go
    // through the layer. It is called once per run, from initTestCase().
    usual = sqlite3_vfs_find(nullptr);
    layer = *usual;
    layer.zName = "tessivar-unwritable-disk";
    layer.szOsFile = int(sizeof(File)) + usual->szOsFile;
    layer.xOpen = &open;
    methods = sqlite3_io_methods{};
    // Version 3 makes SQLite use the shared-memory and memory-map entries too, and every one of
    // them is forwarded below.
    methods.iVersion = 3;
    methods.xClose = [](sqlite3_file* f) {
        sqlite3_file* real = realOf(f);
        return real->pMethods->xClose(real);
    };
    methods.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
    };
    methods.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        // Only xWrite, xTruncate and xSync consult the flag. Reads, locks and shared memory keep
        // working, so only changing the file fails, with the I/O error code SQLite gets from a
        // real failed write, truncate or sync.
        return unwritable ? SQLITE_IOERR_WRITE : realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return unwritable ? SQLITE_IOERR_TRUNCATE : realOf(f)->pMethods->xTruncate(realOf(f), size);
    };
    methods.xSync = [](sqlite3_file* f, int flags) {
        return unwritable ? SQLITE_IOERR_FSYNC : realOf(f)->pMethods->xSync(realOf(f), flags);
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return realOf(f)->pMethods->xFileSize(realOf(f), size);
    };
    methods.xLock = [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); };
    methods.xUnlock = [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
    };
    methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
    };
    methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    };
    // xShmBarrier returns nothing, so unlike the other entries this lambda has no return.
    methods.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
        return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
    };
    methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
    };
    methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
    };
    // Registering the layer as the default means connections opened without naming a file layer
    // use it, the fixture's included.
    sqlite3_vfs_register(&layer, /*makeDflt=*/1);
}

} // namespace unwritableDisk

// The data rows' names. The test slots compare the fetched operation string against these to pick
// a branch.
const char* const addBatch = "add batch";
const char* const checkInBatch = "check-in batch";
const char* const exportOne = "export";
const char* const versionExport = "version export";

} // namespace

// Each test slot builds its own OperationsFixture in f. cleanup() clears the unwritable flag and
// then destroys the fixture.
class VaultFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    // Cleared by init(). Tests that call twoEditedCheckOuts set it first, because the exports go
    // there.
    QString exportFolder;

    // Two documents, both checked out by Ada and edited on disk.
    QList<ImportListItem> twoEditedCheckOuts()
    {
        // Adds one.txt and two.txt, then exports each so it is checked out, and appends " edited"
        // so the files read "one edited" and "two edited". It returns the user's import-list
        // entries as number and path. If a file cannot be opened for append, it returns an empty
        // list, which fails callers that compare its size with 2.
        const QList<int> numbers = f->addDocuments(
            {f->writeFile(QStringLiteral("in/one.txt"), "one"), f->writeFile(QStringLiteral("in/two.txt"), "two")});
        for (int number : numbers) {
            const QString path = f->operations.exportDocument(f->session(), f->documentRow(number, exportFolder));
            QFile file(path);
            if (!file.open(QIODevice::Append))
                return {};
            file.write(" edited");
        }
        // The procedure must be reopened before it is read, or its rows would not include the
        // entries the exports just made.
        f->operations.procedures(f->session()).OpenImportList();
        data::StoredProcedure& list = f->dm.usp_q_ImportDocList;
        QList<ImportListItem> rows;
        for (list.first(); !list.eof(); list.next())
            rows << ImportListItem{list.text(QStringLiteral("ImportList_No")),
                                   list.text(QStringLiteral("ImportList_Path"))};
        return rows;
    }

    // Ends the data module's session on the server, as a server restart or
    // an administrator would.
    void endSessionOnServer()
    {
        // Uses a separate admin connection and ends every program session except its own.
        // pg_terminate_backend waits up to 10000 ms for each session to go. A count of "1" proves
        // exactly one program session existed and was ended.
        data::testing::PgConnection admin = data::testing::connectToServer(f->vault.settings());
        QString ended;
        const QString error = data::testing::runOnServer(
            admin.get(),
            QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity"
                           " WHERE datname = current_database() AND application_name = 'Tessivar'"
                           " AND pid <> pg_backend_pid()"),
            &ended);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ended, QStringLiteral("1"));
    }

private Q_SLOTS:
    // Installed once for the whole run, before any fixture connects.
    void initTestCase() { unwritableDisk::install(); }

    void init() { exportFolder.clear(); }

    void cleanup()
    {
        // The flag is cleared before the fixture is destroyed, so teardown can still write through
        // the layer.
        unwritableDisk::unwritable = false;
        f.reset();
    }

    // Another program holds the write lock longer than the wait: the
    // operation says the vault is busy, keeps nothing, and works once the
    // other program has finished.
    void sqliteBusy_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {addBatch, checkInBatch, exportOne, versionExport})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    // Runs each operation twice on one fixture: first while another connection holds the write
    // lock, then after it lets go.
    void sqliteBusy()
    {
        QFETCH(QString, operation);
        f = std::make_unique<OperationsFixture>(data::Provider::SQLite);
        exportFolder = f->work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(exportFolder));
        const QString newFile = f->writeFile(QStringLiteral("in/new.txt"), "new content");
        // existing.txt ("existing", 8 bytes) gives the document used by the export rows and the
        // log entry used by the version row.
        const int existing = f->addDocuments({f->writeFile(QStringLiteral("in/existing.txt"), "existing")}).first();
        QList<ImportListItem> checkIns;
        if (operation == QLatin1String(checkInBatch))
            checkIns = twoEditedCheckOuts();
        const ExportRequest exportRow = f->documentRow(existing, exportFolder);
        f->operations.procedures(f->session()).OpenImportList();
        // The smallest log number is the entry made when existing.txt was added, which is why the
        // version row below carries "New File:existing.txt" and "8 Bytes".
        const int firstLog = f->inspect.scalar(QStringLiteral("SELECT min(log_no) FROM logtable")).toInt();
        const VersionRequest version{firstLog, existing, QStringLiteral("New File:existing.txt"),
                                     QStringLiteral("8 Bytes"), f->work.filePath(QStringLiteral("versions"))};
        QVERIFY(QDir().mkpath(version.folder));
        // A 200 ms busy timeout makes the operation give up quickly while the other writer keeps
        // its lock. The cast cannot fail here, because the fixture was built for SQLite.
        dynamic_cast<data::SqliteBackend&>(f->dm.adoConKorrimad.backend()).setBusyTimeout(200);
        // Taken after all preparation, including the check-outs and the reopened import list, so
        // only the operation itself can change it.
        const QList<QStringList> before = vaultState(f->inspect);

        // The operation once; its failure, or an empty text.
        const auto run = [&]() -> QString {
            if (operation == QLatin1String(addBatch)) {
                return failureOf([&] {
                    auto batch = f->operations.beginNewDocuments(f->session());
                    batch.add({newFile});
                });
            }
            if (operation == QLatin1String(checkInBatch)) {
                // Reopened on each run, so the second run sees the import list as the first run
                // left it.
                f->operations.procedures(f->session()).OpenImportList();
                RecordingSink sink;
                f->operations.checkInEntries(f->session(), checkIns, false, &sink);
                for (const QString& event : std::as_const(sink.events)) {
                    if (event.startsWith(QLatin1String("failed: ")))
                        return event.mid(8);
                }
                return {};
            }
            if (operation == QLatin1String(exportOne))
                return failureOf([&] { f->operations.exportDocument(f->session(), exportRow); });
            return failureOf([&] { f->operations.exportVersion(f->session(), version); });
        };

        {
            // The block limits the lock's lifetime. While it lasts, the operation must fail with
            // the program's busy message, leave every vault row alone and leave the new source
            // file unread or unchanged.
            SqliteWriter other(f->vault.settings().dataSource);
            QVERIFY(other.isHolding());
            QCOMPARE(run(), data::messages::vaultBusy());
            QCOMPARE(vaultState(f->inspect), before);
            QCOMPARE(readAll(newFile), QByteArray("new content"));
        }
        // The second run on the same fixture and connection succeeds, and the changed state shows
        // it really stored or exported something.
        QCOMPARE(run(), QString());
        QVERIFY(vaultState(f->inspect) != before);
    }

    // The vault's disk stops taking writes in the middle of an operation:
    // the user reads that the file cannot be written, the transaction left
    // nothing behind, the file is sound, and once the disk is back the next
    // action works on the same connection.
    void sqliteFileBecomesUnwritable_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {addBatch, checkInBatch, exportOne})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    // One vault fault per data row. After each, the file must pass SQLite's integrity check and
    // the same connection must carry on.
    void sqliteFileBecomesUnwritable()
    {
        QFETCH(QString, operation);
        f = std::make_unique<OperationsFixture>(data::Provider::SQLite);
        exportFolder = f->work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(exportFolder));
        const auto soundFile = [&] {
            return f->inspect.scalar(QStringLiteral("PRAGMA integrity_check")) == QLatin1String("ok");
        };

        if (operation == QLatin1String(addBatch)) {
            // A batch of three files, two of them 300000 bytes. Turning the disk off at "2 of 3"
            // leaves the first file stored in the batch's open transaction when the later writes
            // start failing.
            const QStringList files = {f->writeFile(QStringLiteral("in/a.txt"), sampleBytes(300000, 1)),
                                       f->writeFile(QStringLiteral("in/b.txt"), sampleBytes(300000, 2)),
                                       f->writeFile(QStringLiteral("in/c.txt"), "c")};
            const QList<QStringList> before = vaultState(f->inspect);
            RecordingSink sink;
            sink.onAdvanced = [&] {
                if (sink.events.last() == QLatin1String("2 of 3"))
                    unwritableDisk::unwritable = true;
            };
            const QString failure = failureOf([&] {
                auto batch = f->operations.beginNewDocuments(f->session());
                batch.add(files, &sink);
            });
            unwritableDisk::unwritable = false;
            QCOMPARE(failure, data::messages::vaultFileFault());
            QCOMPARE(vaultState(f->inspect), before);
            QVERIFY(soundFile());
            // The source files are still in place after the failure. Adding them again yields
            // exactly three documents, and the newest holds "c", so the failed batch left no rows
            // behind.
            QCOMPARE(f->addDocuments(files).size(), 3);
            QCOMPARE(f->inspect.count(QStringLiteral("Document")), 3);
            QCOMPARE(
                f->storedContent(f->inspect.scalar(QStringLiteral("SELECT max(Document_No) FROM Document")).toInt()),
                QByteArray("c"));
            return;
        }

        if (operation == QLatin1String(checkInBatch)) {
            const QList<ImportListItem> rows = twoEditedCheckOuts();
            QCOMPARE(rows.size(), 2);
            // The import list's fourth column is the document number. Row 1 is the entry for
            // two.txt.
            const int second = f->inspect.importList().at(1).at(3).toInt();
            const QStringList secondBefore = f->inspect.document(second);
            const QList<QStringList> secondLogBefore = f->inspect.log(second);
            RecordingSink sink;
            sink.onAdvanced = [&] {
                // Turning the disk off at "1 of 2" lets the first check-in through and fails the
                // second, as summary.checkedIn of 1 confirms.
                if (sink.events.last() == QLatin1String("1 of 2"))
                    unwritableDisk::unwritable = true;
            };
            f->operations.procedures(f->session()).OpenImportList();
            // Here the third argument is true, so imported files are deleted. Only the first file,
            // whose check-in committed, is removed; the second stays on disk and in the import
            // list.
            const CheckInSummary summary = f->operations.checkInEntries(f->session(), rows, true, &sink);
            unwritableDisk::unwritable = false;
            QCOMPARE(summary.checkedIn, 1);
            QVERIFY2(sink.events.contains(QStringLiteral("failed: ") + data::messages::vaultFileFault()),
                     qPrintable(sink.events.join(QLatin1Char('\n'))));
            QCOMPARE(f->inspect.document(second), secondBefore);
            QCOMPARE(f->inspect.log(second), secondLogBefore);
            QCOMPARE(f->inspect.importList().size(), 1);
            QVERIFY(soundFile());
            // Deleting on import spared the file whose check-in was lost.
            QVERIFY(!QFile::exists(rows[0].path));
            QCOMPARE(readAll(rows[1].path), QByteArray("two edited"));
            f->operations.procedures(f->session()).OpenImportList();
            // Retried with deletion off, on the same connection, once writes work again.
            QCOMPARE(f->operations.checkInEntries(f->session(), {rows[1]}, false).checkedIn, 1);
            QCOMPARE(f->storedContent(second), QByteArray("two edited"));
            return;
        }

        const int number = f->addDocuments({f->writeFile(QStringLiteral("in/report.doc"), "report")}).first();
        const ExportRequest row = f->documentRow(number, exportFolder);
        const QList<QStringList> before = vaultState(f->inspect);
        // The callback gets the written file's path inside the transaction and turns the disk off
        // there, so the writes that record the check-out fail. The document keeps its old status.
        const QString failure = failureOf([&] {
            f->operations.openDocumentDirectly(f->session(), row, nullptr,
                                               [&](const QString&) { unwritableDisk::unwritable = true; });
        });
        unwritableDisk::unwritable = false;
        QCOMPARE(failure, data::messages::vaultFileFault());
        QCOMPARE(vaultState(f->inspect), before);
        QVERIFY(soundFile());
        // A plain export afterwards succeeds, writes report.doc into the export folder and sets
        // the status column to "OUT".
        QCOMPARE(f->operations.exportDocument(f->session(), row), exportFolder + QStringLiteral("/report.doc"));
        QCOMPARE(f->inspect.document(number).at(1), QStringLiteral("OUT"));
    }

    // The server ends the program's session in the middle of an operation:
    // the user reads that the connection was lost, the unfinished transaction
    // left nothing behind, and the next action connects again.
    void serverGoesAway_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {addBatch, checkInBatch, exportOne})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    void serverGoesAway()
    {
        QFETCH(QString, operation);
        // Runs only when a PostgreSQL test server is configured; otherwise the data row is
        // skipped.
        if (!data::testing::TestVault::postgresConfigured())
            QSKIP("TESSIVAR_TEST_PG is not set");
        f = std::make_unique<OperationsFixture>(data::Provider::PostgreSQL);
        exportFolder = f->work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(exportFolder));

        if (operation == QLatin1String(addBatch)) {
            const QStringList files = {f->writeFile(QStringLiteral("in/a.txt"), "a"),
                                       f->writeFile(QStringLiteral("in/b.txt"), "b"),
                                       f->writeFile(QStringLiteral("in/c.txt"), "c")};
            const QList<QStringList> before = vaultState(f->inspect);
            RecordingSink sink;
            // The first file is stored, in the open transaction, when the
            // session ends.
            sink.onAdvanced = [&] {
                if (sink.events.last() == QLatin1String("2 of 3"))
                    endSessionOnServer();
            };
            const QString failure = failureOf([&] {
                auto batch = f->operations.beginNewDocuments(f->session());
                batch.add(files, &sink);
            });
            QCOMPARE(failure, data::messages::connectionLost());
            QCOMPARE(vaultState(f->inspect), before);
            // Even after the failure, the sink's last event is "finished".
            QCOMPARE(sink.events.last(), QStringLiteral("finished"));
            // Adding the same three files again works on the same connection object, and the count
            // of 3 shows none of the first attempt's rows survived.
            QCOMPARE(f->addDocuments(files).size(), 3);
            QCOMPARE(f->inspect.count(QStringLiteral("document")), 3);
            return;
        }

        if (operation == QLatin1String(checkInBatch)) {
            const QList<ImportListItem> rows = twoEditedCheckOuts();
            QCOMPARE(rows.size(), 2);
            const int second = f->inspect.importList().at(1).at(3).toInt();
            const QStringList secondBefore = f->inspect.document(second);
            const QList<QStringList> secondLogBefore = f->inspect.log(second);
            // The second check-in waits for a row lock inside its transaction
            // when its session is ended, between its container and its log.
            data::testing::PgConnection locker = data::testing::connectToServer(f->vault.settings());
            std::thread ender;
            RecordingSink sink;
            sink.onAdvanced = [&] {
                if (sink.events.last() != QLatin1String("1 of 2"))
                    return;
                QCOMPARE(data::testing::runOnServer(locker.get(), QStringLiteral("BEGIN")), QString());
                QCOMPARE(data::testing::runOnServer(
                             locker.get(),
                             QStringLiteral("SELECT 1 FROM document WHERE document_no = %1 FOR UPDATE").arg(second)),
                         QString());
                ender = std::thread([settings = f->vault.settings()] {
                    data::testing::PgConnection admin = data::testing::connectToServer(settings);
                    for (int i = 0; i < 500; ++i) {
                        QString ended;
                        data::testing::runOnServer(
                            admin.get(),
                            QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity"
                                           " WHERE datname = current_database() AND application_name = 'Tessivar'"
                                           " AND wait_event_type = 'Lock'"),
                            &ended);
                        if (ended == QLatin1String("1"))
                            return;
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                });
            };
            f->operations.procedures(f->session()).OpenImportList();
            const CheckInSummary summary = f->operations.checkInEntries(f->session(), rows, false, &sink);
            // The thread is joined before the locker rolls back, so the row lock is held until the
            // waiting session has been ended.
            if (ender.joinable())
                ender.join();
            QCOMPARE(data::testing::runOnServer(locker.get(), QStringLiteral("ROLLBACK")), QString());
            QCOMPARE(summary.checkedIn, 1);
            QVERIFY2(sink.events.contains(QStringLiteral("failed: ") + data::messages::connectionLost()),
                     qPrintable(sink.events.join(QLatin1Char('\n'))));
            QCOMPARE(f->inspect.document(second), secondBefore);
            QCOMPARE(f->inspect.log(second), secondLogBefore);
            QCOMPARE(f->inspect.importList().size(), 1);
            // Deletion was off, so the edited second file is still there for the retry.
            QVERIFY(QFile::exists(rows[1].path));
            // The next action connects again and checks the file in.
            f->operations.procedures(f->session()).OpenImportList();
            QCOMPARE(f->operations.checkInEntries(f->session(), {rows[1]}, false).checkedIn, 1);
            QCOMPARE(f->inspect.document(second).at(1), QStringLiteral("IN"));
            QVERIFY(f->inspect.importList().isEmpty());
            return;
        }

        const int number = f->addDocuments({f->writeFile(QStringLiteral("in/report.doc"), "report")}).first();
        const ExportRequest row = f->documentRow(number, exportFolder);
        const QList<QStringList> before = vaultState(f->inspect);
        // Direct open hands the written file over inside the transaction; the
        // session ends then, before the commit.
        const QString failure = failureOf([&] {
            f->operations.openDocumentDirectly(f->session(), row, nullptr,
                                               [&](const QString&) { endSessionOnServer(); });
        });
        // The direct-open path has its own message for a session lost while saving, distinct from
        // connectionLost().
        QCOMPARE(failure, data::messages::connectionLostWhileSaving());
        QCOMPARE(vaultState(f->inspect), before);
        // The next export, from the same list row, connects again and works.
        QCOMPARE(f->operations.exportDocument(f->session(), row), exportFolder + QStringLiteral("/report.doc"));
        QCOMPARE(f->inspect.document(number).at(1), QStringLiteral("OUT"));
    }

    // After a server restart with nothing running, the next action does not
    // fail: the ended session is noticed and replaced when a transaction
    // begins.
    void idleSessionEndedIsReplacedQuietly()
    {
        if (!data::testing::TestVault::postgresConfigured())
            QSKIP("TESSIVAR_TEST_PG is not set");
        f = std::make_unique<OperationsFixture>(data::Provider::PostgreSQL);
        // Ends the session while nothing is running. The next add must succeed without reporting
        // any failure.
        endSessionOnServer();
        QCOMPARE(f->addDocuments({f->writeFile(QStringLiteral("in/after.txt"), "after")}).size(), 1);
        QCOMPARE(f->inspect.count(QStringLiteral("document")), 1);
    }
};

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(VaultFaultsTest)
#include "VaultFaultsTest.moc"
