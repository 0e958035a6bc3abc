// Kill harness: runs the document operations in a child process and kills it
// with SIGKILL at a random moment, again and again, then checks the vault:
// the vault check (VaultCheck, which on SQLite includes PRAGMA
// integrity_check) and, for the operation that was cut, that it happened
// wholly or not at all. Prints the counts of runs, kills and faults.
//
//   kill_harness [--backend sqlite|postgresql] [--kills N] [--seed S]
//
// PostgreSQL runs on the server that TESSIVAR_TEST_PG names, in a database of
// its own that is dropped at the end. Not a test: it runs for minutes.

#include "data/DataModule.h"
#include "data/Vault.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "data/testing/VaultInspector.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/operations/VaultCheck.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using data::Provider;

namespace {

// The child: one operation, then exit. "ready" on standard output once
// connected, so that the parent's clock starts at the operation itself.
//   --child <op> <cs> <user> <category> <folder> <args...>
int runChild(const QStringList& args)
{
    // Arguments after "--child": operation, connection string, user, category, folder, then the
    // operation's own values.
    const QString op = args.value(0);
    data::TDataModule1 dm;
    dm.adoConKorrimad.setConnectionString(args.value(1));
    dm.adoConKorrimad.open();
    // The user and category ids are the ones the parent created in its vault.
    const documents::Session session{args.value(2).toInt(), 1, args.value(3).toInt()};
    const QString folder = args.value(4);
    const QStringList rest = args.mid(5);
    documents::DocumentOperations operations(dm);
    // Printed after the connection and the operations object exist, so connecting is not part of
    // the window in which the parent may kill.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    // Reopens the administration list for the category and builds the export request from the
    // document's row; a document that is not found throws, which the catch below counts as a
    // refusal.
    const auto documentRow = [&](int documentNo) {
        data::StoredProcedure& list = dm.usp_q_Document_Administration;
        list.close();
        list.setParam(1, session.categoryNo());
        list.open();
        if (!list.locate(QStringLiteral("Document_No"), documentNo))
            throw platform::Failure(QStringLiteral("no document %1").arg(documentNo));
        return documents::ExportRequest::fromDocumentRow(list, folder);
    };
    try {
        if (op == QLatin1String("add")) {
            // Every path after the folder goes into one batch.
            operations.beginNewDocuments(session).add(rest);
        } else if (op == QLatin1String("export")) {
            operations.exportDocument(session, documentRow(rest.value(0).toInt()));
        } else if (op == QLatin1String("open")) {
            // The two null-like arguments leave no window and ignore the opened path; only the
            // vault side of opening is exercised.
            operations.openDocumentDirectly(session, documentRow(rest.value(0).toInt()), nullptr,
                                            [](const QString&) {});
        } else if (op == QLatin1String("checkin")) {
            operations.procedures(session).OpenImportList();
            QList<documents::ImportListItem> rows;
            data::StoredProcedure& list = dm.usp_q_ImportDocList;
            // Takes at most the requested count of entries in list order, so with 3 entries and a
            // count of 4 all three go.
            for (list.first(); !list.eof() && rows.size() < rest.value(0).toInt(); list.next())
                rows.append({list.text(QStringLiteral("ImportList_No")), list.text(QStringLiteral("ImportList_Path"))});
            // The whole selection goes to one call, so a kill can land between two of its
            // check-ins.
            operations.checkInEntries(session, rows, false);
        } else if (op == QLatin1String("version")) {
            data::StoredProcedure& history = dm.usp_q_Document_Container_History;
            history.close();
            history.setParam(1, rest.value(0).toInt());
            history.open();
            // A document without history exits with 0 and no "done"; the parent then counts it as
            // finished but keeps its time estimate unchanged.
            if (history.isEmpty())
                return 0;
            // The parent's number is folded into the history's range: 7 with three versions picks
            // the second (index 1).
            history.moveTo(rest.value(1).toInt() % history.recordCount());
            operations.exportVersion(session, documents::VersionRequest::fromVersionRow(history, folder));
        }
        // "done" marks the end of the operation itself; the parent times runs to this line, not to
        // the process exit.
        std::fputs("done\n", stdout);
        std::fflush(stdout);
    } catch (const platform::Failure& failure) {
        // Refusals (a stale row, a missing file) are part of the game; the
        // parent checks the vault either way.
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        // Status 3 is the parent's sign of a refusal; other exceptions are not caught here and
        // reach the parent as a status other than 0 or 3, which it counts as a fault.
        return 3;
    }
    return 0;
}

// A child process on a pipe, by fork and exec, so that its end is seen by
// waitpid at once and a kill lands exactly when asked.
class ChildProcess {
public:
    ChildProcess(const QString& program, const QStringList& arguments)
    {
        // Both ends close on exec; dup2 in the child gives the copy on standard output no
        // close-on-exec flag, so only that one survives into the new program.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // The argument array is built before fork, so the child only has to call execv; its
        // pointers stay valid while texts lives.
        QList<QByteArray> texts{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            texts << argument.toUtf8();
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            // Standard error is discarded, so refusal messages do not clutter the harness's
            // output.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent keeps only the read end; with the write end closed here, reads return end of
        // file once the child is gone.
        m_output = fds[0];
        ::fcntl(m_output, F_SETFL, O_NONBLOCK);
    }
    // An unreaped child is killed and waited for, so no run leaves a running or zombie process
    // behind.
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when pipe2 failed, since m_pid then stays -1.
    bool started() const { return m_pid > 0; }

    // Drains the pipe first, then polls waitpid without blocking; once reaped it keeps returning
    // true.
    bool exited()
    {
        readOutput();
        if (m_reaped)
            return true;
        // waitpid returns the pid only when the child has ended; 0 means it still runs.
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return m_reaped;
    }
    void kill() { ::kill(m_pid, SIGKILL); }
    void wait()
    {
        if (!m_reaped) {
            // waitpid is repeated when a signal interrupts it.
            while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
            }
            m_reaped = true;
        }
        // Read after reaping, so lines written just before the exit are still collected from the
        // pipe.
        readOutput();
    }
    void pause()
    {
        // Waits at most 1 ms, returning early when output arrives: a short sleep for the polling
        // loops.
        pollfd fd{m_output, POLLIN, 0};
        ::poll(&fd, 1, 1);
    }
    // Matches whole lines only; a line without its newline stays pending and does not count yet.
    bool hasLine(const char* line) { return m_lines.contains(QByteArray(line)); }
    void waitForLine(const char* line, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        // Stops at the line, at the child's end or after the time limit, whichever comes first.
        while (!hasLine(line) && !exited() && clock.elapsed() < milliseconds)
            pause();
    }
    // True only for a reaped child that SIGKILL ended; a child that exited before the kill landed
    // counts as finished.
    bool killedBySignal() const { return m_reaped && WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL; }
    // -1 unless the child was reaped and exited normally.
    int exitCode() const { return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

private:
    void readOutput()
    {
        char buffer[256];
        ssize_t got;
        // The read end is non-blocking, so the loop ends at -1 when the pipe is empty or at 0 when
        // the child has gone.
        while ((got = ::read(m_output, buffer, sizeof buffer)) > 0)
            m_pending.append(buffer, got);
        qsizetype end;
        // Complete lines move to m_lines without their newline; the rest waits in m_pending for
        // more bytes.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines << m_pending.left(end);
            m_pending.remove(0, end + 1);
        }
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = 0;
    bool m_reaped = false;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
};

class Harness {
public:
    // Members are built in declaration order, so m_vault exists before m_inspect reads it.
    Harness(Provider provider, int kills, quint64 seed)
        : m_provider(provider),
          m_kills(kills),
          m_random(seed),
          m_vault(provider),
          m_inspect(m_vault)
    {
        // A temporary data module creates the user and category and is dropped with its connection
        // at the end of the constructor.
        data::TDataModule1 dm;
        dm.adoConKorrimad.setConnectionString(m_vault.connectionString());
        dm.adoConKorrimad.open();
        m_user = data::testing::addUser(dm, QStringLiteral("Kim Killer"), QStringLiteral("kim"));
        m_category = data::testing::addCategory(dm, QStringLiteral("Cuts"), 1, m_user);
        // Input files, exports and version exports each get their own folder under the work
        // folder.
        for (const char* name : {"in", "out", "versions"})
            QDir(m_work.path()).mkpath(QString::fromLatin1(name));
    }

    int run()
    {
        QElapsedTimer clock;
        clock.start();
        // Only runs cut by SIGKILL count toward the target, so runs that finish or are refused add
        // runs but never end the loop; with 0 kills no run happens.
        while (m_killed < m_kills) {
            const QString op = pickOperation();
            runOnce(op);
        }
        std::printf("%s: %d runs, %d killed mid-operation, %d finished before the kill; "
                    "%d refused with a message; %d vault checks%s; %d faults; %.0f s\n",
                    m_provider == Provider::SQLite ? "sqlite" : "postgresql", m_runs, m_killed, m_finished,
                    m_refused, m_checks,
                    m_provider == Provider::SQLite
                        ? qPrintable(QStringLiteral(", %1 with PRAGMA integrity_check ok").arg(m_integrityOk))
                        : "",
                    m_faults, double(clock.elapsed()) / 1000.0);
        // QMap keeps operations sorted by name; an operation never measured uncut shows 0 ms.
        for (auto it = m_perOperation.cbegin(); it != m_perOperation.cend(); ++it)
            std::printf("  %-8s %3d killed: %3d left no trace, %3d had committed (runs take about %lld ms)\n",
                        qPrintable(it.key()), it.value(), m_killedBeforeCommit.value(it.key()),
                        m_killedAfterCommit.value(it.key()), m_estimate.value(it.key()));
        // The exit status is 1 on any fault; main uses 2 when the harness itself throws.
        return m_faults == 0 ? 0 : 1;
    }

private:
    int count(const QString& text) { return m_inspect.scalar(text).toInt(); }

    QString pickOperation()
    {
        // Counts are read from the vault each time, so the choice follows what earlier runs left
        // behind.
        const int documents = count(QStringLiteral("SELECT count(*) FROM Document"));
        const int entries = count(QStringLiteral("SELECT count(*) FROM ImportDocList"));
        // Fewer than three documents always means another add.
        if (documents < 3)
            return QStringLiteral("add");
        const int roll = int(m_random.bounded(100));
        // With fewer than 60 documents, rolls 0–19 add; at 60 or more those rolls fall through to
        // export, which then takes 0–44.
        if (roll < 20 && documents < 60)
            return QStringLiteral("add");
        if (roll < 45)
            return QStringLiteral("export");
        if (roll < 60)
            return QStringLiteral("open");
        // Without import entries, rolls 60–84 fall through to a version export.
        if (roll < 85 && entries > 0)
            return QStringLiteral("checkin");
        return QStringLiteral("version");
    }

    QByteArray content()
    {
        static const int sizes[] = {0, 700, 5000, 200000, 1500000, 4000000};
        // One of six sizes, from an empty file up to 4,000,000 bytes.
        const int size = sizes[m_random.bounded(6)];
        QByteArray bytes(size, Qt::Uninitialized);
        // Half noise, half text: both the stored and the compressed paths.
        for (int i = 0; i < size; ++i)
            bytes[i] = i < size / 2 ? char(m_random.bounded(256)) : char('a' + (i / 7) % 26);
        // For 700 bytes, 350 random bytes are followed by 350 letters, each letter repeated seven
        // times.
        return bytes;
    }

    QString writeFile(const QString& path, const QByteArray& bytes)
    {
        // The returned path is what is passed to the child, so the child reads the file exactly as
        // written.
        return data::testing::writeTestFile(path, bytes);
    }

    struct Before {
        QList<QStringList> documents; // no, status, user, container, size
        int logs = 0;
        QList<QStringList> entries; // no, document
        int exports = 0;
    };

    // One snapshot of the vault: on PostgreSQL a killed client's commit may
    // still land while the tables are read, and reads taken apart would show
    // half of it.
    Before snapshot()
    {
        // Plain BEGIN on SQLite; on PostgreSQL a repeatable-read transaction keeps every read in
        // one snapshot.
        m_inspect.execute(m_provider == Provider::PostgreSQL ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                                             : QStringLiteral("BEGIN"));
        // The guard commits when snapshot returns or throws, so no read transaction stays open
        // into the next run.
        struct End {
            VaultInspector& inspect;
            ~End()
            {
                try {
                    inspect.execute(QStringLiteral("COMMIT"));
                } catch (const std::exception&) {
                    // A read-only transaction; the next BEGIN reports a lost connection.
                }
            }
        } end{m_inspect};
        Before before;
        before.documents = m_inspect.rows(QStringLiteral(
            "SELECT Document_No, Document_Status, User_ID, Container_ID, Document_File_Size FROM Document "
            "ORDER BY Document_No"));
        before.logs = count(QStringLiteral("SELECT count(*) FROM LogTable"));
        before.entries =
            m_inspect.rows(QStringLiteral("SELECT ImportList_No, Document_No FROM ImportDocList ORDER BY ImportList_No"));
        before.exports = count(QStringLiteral("SELECT count(*) FROM Export_Base"));
        return before;
    }

    // Counts the fault and prints it at once, tagged with the run number and operation.
    void fault(const QString& what)
    {
        ++m_faults;
        std::printf("FAULT run %d (%s): %s\n", m_runs, qPrintable(m_lastOp), qPrintable(what));
        std::fflush(stdout);
    }

    void runOnce(const QString& op)
    {
        // The snapshot below is taken before the child starts, so every change since then belongs
        // to this run.
        ++m_runs;
        m_lastOp = op;
        QStringList args{QStringLiteral("--child"), op, m_vault.connectionString(), QString::number(m_user),
                         QString::number(m_category)};
        QString batch;
        int documentNo = 0;
        const Before before = snapshot();
        if (op == QLatin1String("add")) {
            // Batch prefixes are unique per run, such as "b5-", so file names identify the batch
            // in the Document table and on disk.
            batch = QStringLiteral("b%1-").arg(m_runs);
            args << m_work.filePath(QStringLiteral("in"));
            // One to four files per batch, named like "b5-0.bin".
            const int files = 1 + int(m_random.bounded(4));
            for (int i = 0; i < files; ++i)
                args << writeFile(m_work.filePath(QStringLiteral("in/%1%2.bin").arg(batch).arg(i)), content());
        } else if (op == QLatin1String("export") || op == QLatin1String("open")) {
            const QList<QStringList> free = m_inspect.rows(
                QStringLiteral("SELECT Document_No FROM Document WHERE Document_Status <> 'OUT' ORDER BY Document_No"));
            // With every document checked out there is nothing to export; the run is not counted
            // and no child starts.
            if (free.isEmpty()) {
                --m_runs;
                return;
            }
            documentNo = free[int(m_random.bounded(int(free.size())))].first().toInt();
            args << m_work.filePath(QStringLiteral("out")) << QString::number(documentNo);
        } else if (op == QLatin1String("checkin")) {
            // The user's edits: new bytes in some of the files on the list.
            for (const QStringList& row : m_inspect.rows(QStringLiteral("SELECT ImportList_Path FROM ImportDocList"))) {
                // About half of the listed files get new bytes, so a batch mixes changed and
                // unchanged files.
                if (m_random.bounded(2) == 0)
                    writeFile(row.first(), content());
            }
            // The child checks in one to four of the listed entries.
            args << m_work.filePath(QStringLiteral("out")) << QString::number(1 + m_random.bounded(4));
        } else {
            const QList<QStringList> all = m_inspect.rows(QStringLiteral("SELECT Document_No FROM Document"));
            // Any document, checked out or not; the history index is chosen later in the child
            // modulo the number of versions.
            documentNo = all[int(m_random.bounded(int(all.size())))].first().toInt();
            args << m_work.filePath(QStringLiteral("versions")) << QString::number(documentNo)
                 << QString::number(m_random.bounded(10));
        }

        // The harness starts itself again with "--child", which main routes to runChild.
        ChildProcess child(QCoreApplication::applicationFilePath(), args);
        if (!child.started()) {
            fault(QStringLiteral("the child did not start"));
            return;
        }
        // Wait for "ready", then kill somewhere within the time the operation
        // took when it last ran uncut (a little beyond, to hit commits).
        child.waitForLine("ready", 60000);
        // Every eighth run of an operation goes uncut, to measure how long it
        // takes on this machine now.
        const bool measure = m_started[op]++ % 8 == 0;
        // 300 ms until the operation has been measured uncut once.
        const qint64 estimate = m_estimate.value(op, 300);
        // An uncut run waits forever; otherwise the kill falls uniformly before 1.1 times the
        // estimate, for 200 ms anywhere from 0 to 219 ms.
        const qint64 delay = measure ? std::numeric_limits<qint64>::max()
                                     : qint64(m_random.bounded(double(estimate) * 1.1));
        QElapsedTimer clock;
        clock.start();
        // Stays -1 until "done" is seen, and is set at exit when no "done" ever came.
        qint64 took = -1; // until "done": the operation without the program's exit
        bool killed = false;
        while (!child.exited()) {
            if (took < 0 && child.hasLine("done"))
                took = clock.elapsed();
            // The kill is checked after each pause of at most 1 ms, so it lands within about a
            // millisecond of the delay.
            if (clock.elapsed() >= delay) {
                child.kill();
                killed = true;
                break;
            }
            child.pause();
        }
        // Reaps the child and collects its last output whether it ended or was killed.
        child.wait();
        // A kill that landed after the child had already exited counts as finished.
        if (killed && child.killedBySignal()) {
            ++m_killed;
            ++m_perOperation[op];
        } else {
            ++m_finished;
            // Without "done" the time runs to the exit instead.
            if (took < 0)
                took = clock.elapsed();
            if (measure && child.hasLine("done"))
                m_estimate[op] = qMax<qint64>(5, (m_estimate.value(op, took) + took) / 2);
            if (child.exitCode() == 3)
                ++m_refused;
            // Exit status 127 from a failed execv, or -1 from a child not ended normally, lands
            // here as a fault.
            if (child.exitCode() != 0 && child.exitCode() != 3)
                fault(QStringLiteral("the child failed on its own (status %1)").arg(child.exitCode()));
        }
        // The check runs for every run, killed or finished, so finished operations must also leave
        // a whole result.
        const bool happened = checkOperation(op, before, batch, documentNo);
        if (killed && child.killedBySignal())
            ++(happened ? m_killedAfterCommit : m_killedBeforeCommit)[op];
        // Every run ends with the full vault check, whatever the operation did.
        checkVault();
    }

    // The cut operation happened wholly or not at all; returns whether it
    // happened (for a check-in batch: whether any check-in of it did).
    bool checkOperation(const QString& op, const Before& before, const QString& batch, int documentNo)
    {
        // Compared with the snapshot taken before the child started.
        const Before after = snapshot();
        if (op == QLatin1String("add")) {
            // Documents whose file name starts with the batch prefix, such as "b5-".
            const int added = count(QStringLiteral("SELECT count(*) FROM Document WHERE Document_Filename LIKE '%1%'")
                                        .arg(batch));
            const int files = int(after.documents.size() - before.documents.size());
            const int logged = after.logs - before.logs;
            // A batch counts only when documents, new rows and log entries agree and, if any,
            // match the files written: for three files, 0/0/0 or 3/3/3, while two documents is a
            // fault.
            if (added != files || (added != 0 && m_lastBatchSize(batch) != added) || logged != added)
                fault(QStringLiteral("batch %1 is partly there: %2 documents, %3 log entries").arg(batch).arg(added).arg(logged));
            return added > 0;
        }
        if (op == QLatin1String("export") || op == QLatin1String("open")) {
            const QStringList was = rowOf(before.documents, documentNo);
            const QStringList now = rowOf(after.documents, documentNo);
            const int newEntries = int(after.entries.size() - before.entries.size());
            const int newLogs = after.logs - before.logs;
            const int newExports = after.exports - before.exports;
            // Either nothing changed, or the document is checked out to this user with the same
            // container and exactly one new entry, log entry and recorded export.
            const bool untouched = now == was && newEntries == 0 && newLogs == 0 && newExports == 0;
            const bool done = now.value(1) == QLatin1String("OUT") && now.value(2).toInt() == m_user &&
                              now.value(3) == was.value(3) && newEntries == 1 && newLogs == 1 && newExports == 1;
            if (!untouched && !done)
                fault(QStringLiteral("export of document %1 half done: %2 -> %3, %4 entries, %5 log entries, %6 "
                                     "recorded exports")
                          .arg(documentNo)
                          .arg(was.join(QLatin1Char('|')), now.join(QLatin1Char('|')))
                          .arg(newEntries)
                          .arg(newLogs)
                          .arg(newExports));
            // A fault has already been recorded when neither holds; any change counts as having
            // happened.
            return !untouched;
        }
        if (op == QLatin1String("checkin")) {
            // Entries still on the list after the run; those from before that are gone were
            // checked in.
            QSet<QString> remaining;
            for (const QStringList& row : after.entries)
                remaining.insert(row.first());
            QSet<int> touched;
            int removed = 0;
            // Each entry that disappeared marks its document as touched.
            for (const QStringList& row : before.entries) {
                if (!remaining.contains(row.first())) {
                    ++removed;
                    touched.insert(row.value(1).toInt());
                }
            }
            const int checkIns =
                after.logs - before.logs; // each committed check-in adds exactly one "IN:" entry
            // The log must grow by one entry per entry removed, and the list must shrink by
            // exactly that many.
            if (checkIns != removed || after.entries.size() != before.entries.size() - removed)
                fault(QStringLiteral("check-in batch: %1 entries gone but %2 log entries written").arg(removed).arg(checkIns));
            // A touched document must be back IN; any other document must be unchanged in every
            // column read.
            for (const QStringList& was : before.documents) {
                const QStringList now = rowOf(after.documents, was.first().toInt());
                if (touched.contains(was.first().toInt())) {
                    if (now.value(1) != QLatin1String("IN"))
                        fault(QStringLiteral("document %1 checked in but not IN").arg(was.first()));
                } else if (now != was) {
                    fault(QStringLiteral("document %1 changed without its check-in: %2 -> %3")
                              .arg(was.first(), was.join(QLatin1Char('|')), now.join(QLatin1Char('|'))));
                }
            }
            return removed > 0;
        }
        // Version export: one log entry and at most one new entry, or nothing.
        const int newLogs = after.logs - before.logs;
        const int newEntries = int(after.entries.size() - before.entries.size());
        // Accepted results are nothing at all, or one log entry with one recorded export and at
        // most one new entry; the documents must stay as they were.
        if (after.documents != before.documents || newLogs < 0 || newLogs > 1 || newEntries < 0 || newEntries > newLogs ||
            after.exports - before.exports != newLogs)
            fault(QStringLiteral("version export of document %1 half done: %2 log entries, %3 entries")
                      .arg(documentNo)
                      .arg(newLogs)
                      .arg(newEntries));
        return newLogs > 0;
    }

    int m_lastBatchSize(const QString& batch)
    {
        // Counts the files on disk with this batch's prefix, the number of files the run wrote for
        // the add.
        return int(QDir(m_work.filePath(QStringLiteral("in"))).entryList({batch + QLatin1Char('*')}).size());
    }

    static QStringList rowOf(const QList<QStringList>& rows, int documentNo)
    {
        for (const QStringList& row : rows) {
            if (row.first().toInt() == documentNo)
                return row;
        }
        // An empty row for a missing document, so comparisons with a present row fail.
        return {};
    }

    void checkVault()
    {
        ++m_checks;
        try {
            // A new read-only connection for each check, apart from the inspector's.
            const auto backend = data::connectBackend(m_vault.settings(), data::OpenMode::ReadOnly);
            const documents::VaultCheckResult result = documents::VaultCheck(*backend, m_provider).run();
            bool integrity = true;
            for (const documents::VaultFault& f : result.faults) {
                fault(QStringLiteral("[%1] %2: %3").arg(f.invariant, f.row, f.problem));
                // A fault under "database" marks the SQLite integrity check as failed for this
                // run.
                if (f.invariant == QLatin1String("database"))
                    integrity = false;
            }
            // Counted only on SQLite, and only when no "database" fault came up.
            if (m_provider == Provider::SQLite && integrity)
                ++m_integrityOk;
        } catch (const std::exception& error) {
            // A check that cannot run counts as a fault too.
            fault(QStringLiteral("the vault check failed: %1").arg(platform::messageOf(error)));
        }
    }

    Provider m_provider;
    // Target number of runs cut by SIGKILL.
    int m_kills;
    QRandomGenerator m_random;
    data::testing::TestVault m_vault;
    VaultInspector m_inspect;
    QTemporaryDir m_work;
    int m_user = 0;
    int m_category = 0;
    int m_runs = 0;
    int m_killed = 0;
    int m_finished = 0;
    int m_checks = 0;
    int m_integrityOk = 0;
    int m_faults = 0;
    int m_refused = 0;
    QString m_lastOp;
    QHash<QString, qint64> m_estimate; // how long the operation takes, in ms
    // Starts per operation; every eighth start, beginning with the first, runs uncut to measure
    // the time.
    QHash<QString, int> m_started;
    // Runs cut by SIGKILL, per operation.
    QMap<QString, int> m_perOperation;
    QMap<QString, int> m_killedBeforeCommit; // the vault shows nothing of the operation
    QMap<QString, int> m_killedAfterCommit;  // ... all of it (a check-in batch: some files)
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Children dispatch before option parsing, so their arguments are never read as harness
    // options.
    if (arguments.value(1) == QLatin1String("--child"))
        return runChild(arguments.mid(2));

    Provider provider = Provider::SQLite;
    int kills = 300;
    quint64 seed = 1;
    // Unknown arguments are skipped; an option at the end without its value reads an empty string.
    for (int i = 1; i < arguments.size(); ++i) {
        // Any backend name other than "postgresql" selects SQLite.
        if (arguments[i] == QLatin1String("--backend"))
            provider = arguments.value(++i) == QLatin1String("postgresql") ? Provider::PostgreSQL : Provider::SQLite;
        else if (arguments[i] == QLatin1String("--kills"))
            kills = arguments.value(++i).toInt();
        else if (arguments[i] == QLatin1String("--seed"))
            seed = arguments.value(++i).toULongLong();
    }
    try {
        Harness harness(provider, kills, seed);
        return harness.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kill_harness: %s\n", qPrintable(platform::messageOf(error)));
        // Status 2 tells a harness that could not run apart from status 1, which means faults were
        // found.
        return 2;
    }
}
