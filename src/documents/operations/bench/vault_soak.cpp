// Many clients on one vault at once, as many programs in an office would be.
//
//   vault_soak --backend sqlite|postgresql [--clients N] [--seconds S]
//              [--races R] [--verify PATH-TO-tessivar-admin]
//
// Makes a fresh vault (PostgreSQL: on the server TESSIVAR_TEST_PG names),
// starts N client processes of this program, each logged in as its own user,
// that add, export, check in, export versions and search at random through
// the document operations for S seconds, then runs R races of two clients
// exporting the same document from lists both read before either began, and
// finally `tessivar-admin verify` on the vault. A failure a client meets is
// fine only when it is one of the program's own clear messages; any other
// text, a client that makes no progress for 60 s, a race that does not have
// exactly one winner, or a fault found by verify is a fault. Exits 1 when
// there was any.

#include "data/DataModule.h"
#include "data/VaultMessages.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "data/testing/VaultInspector.h"
#include "documents/operations/DocumentOperations.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace documents;

namespace {

// Runs in one of three roles chosen by a flag: with no role flag it is the controller, which
// builds the vault, its users and categories, then starts its own executable again as soak clients
// and later as two race clients. Each Client owns its own data module and connection, so the
// processes meet only through the database. Soak clients print one tab-separated line per action
// on stdout (ok, skip or fail), and the controller tallies these per client. Race clients follow a
// line dialogue on stdin instead: they greet with hello, answer add, read and go with added,
// ready, won or lost, and leave on quit. hangSeconds is both the silence after which a soak client
// counts as hung and the limit on each wait in that dialogue.
constexpr int hangSeconds = 60;

// Returns the argument after the first occurrence of name, or fallback when name is absent or is
// the last argument (for example "--clients" given with no value yields the default).
QString argumentValue(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

void say(const QString& line)
{
    // Newlines become " | " so a multi-line failure message still arrives as exactly one line,
    // which the controller's line-by-line reader relies on.
    QString oneLine = line;
    oneLine.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    // Flushing after each line matters because the controller reads this through a pipe and treats
    // a long silence as a hang.
    std::fputs(qPrintable(oneLine + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The messages a user may meet while others work on the same documents, or
// while the server is restarted under them: each tells them what happened and
// what to do.
bool isClearMessage(const QString& message)
{
    namespace m = data::messages;
    // Exact string equality: a clear message with anything appended or wrapped around it does not
    // match and is scored as a fault by the controller.
    return message == m::rowChanged() || message == m::vaultBusy() || message == m::notCheckedOutToHolder() ||
           message == m::connectionLost() || message == m::connectionLostWhileSaving() ||
           message == m::serverUnreachable();
}

QByteArray someBytes(QRandomGenerator& random, int size)
{
    // Alternates 128-byte blocks of letters and random bytes: for example i = 27 gives 'b' (block
    // 0), while i = 130 falls in block 1 and takes a random byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = (i / 128) % 2 ? char(random.generate()) : char('a' + (i % 26));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folder is created first, so callers can pass paths under folders that do not
    // exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Counts the rows a check-in batch reports as failed.
class CollectingSink : public ProgressSink {
public:
    // Both row failures and a stop of the whole batch land here; checkIn returns this list, so an
    // empty list means the batch succeeded.
    QStringList failures;
    void started(const QString&, int) override {}
    void advanced(int, int) override {}
    void finished() override {}
    void rowFailed(const QString& message) override { failures << message; }
    void stopped(const QString& message) override { failures << message; }
};

// One client program: a data module on its own connection, working as one
// user.
class Client {
public:
    // m_dm is declared before m_operations, so it is constructed first and is ready when
    // m_operations is given it here.
    Client(const QString& connectionString, int userId, QList<int> categories, const QString& work, quint32 seed)
        : m_operations(m_dm),
          m_userId(userId),
          m_categories(std::move(categories)),
          m_work(work),
          m_random(seed)
    {
        m_dm.adoConKorrimad.setConnectionString(connectionString);
        m_dm.adoConKorrimad.open();
    }

    // Every action of this client runs as its own user, with only the category varying.
    Session session(int category) const { return Session{m_userId, 1, category}; }
    // Needs a non-empty category list; race clients are given none, and their commands never reach
    // this.
    int anyCategory() { return m_categories.at(int(m_random.bounded(qsizetype(m_categories.size())))); }
    // Each call yields a new folder (x1, x2, ...) under the client's work directory, so files
    // written or exported by different actions never share a folder.
    QString freshFolder() { return m_work + QStringLiteral("/x%1").arg(++m_serial); }

    // Runs one random action; its outcome for the controller: "ok", "skip"
    // (nothing to do, as a window would have refused the click) or the
    // failure's message.
    QStringList runOne(QString& kind)
    {
        // Picks the action by band of 0 to 99: 20% add, 25% export, 25% check-in, 15% version
        // export and 15% search.
        const int pick = int(m_random.bounded(100));
        try {
            if (pick < 20) {
                kind = QStringLiteral("add");
                return add();
            }
            if (pick < 45) {
                kind = QStringLiteral("export");
                return exportOne();
            }
            if (pick < 70) {
                kind = QStringLiteral("check-in");
                return checkIn();
            }
            if (pick < 85) {
                kind = QStringLiteral("version");
                return exportVersion();
            }
            kind = QStringLiteral("search");
            return search();
        } catch (const std::exception& error) {
            // An exception becomes a one-element outcome holding its message, which runClient then
            // reports as a failure.
            return {platform::messageOf(error)};
        }
    }

    QStringList add()
    {
        QStringList paths;
        // Adds one to three files of up to 64 KiB each, named after the user so files from
        // different clients can be told apart.
        const int count = 1 + int(m_random.bounded(3));
        const QString folder = freshFolder();
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/u%1_%2.txt").arg(m_userId).arg(m_random.bounded(1000));
            if (!writeFile(path, someBytes(m_random, int(m_random.bounded(64 * 1024)))))
                return {QStringLiteral("soak: cannot write %1").arg(path)};
            paths << path;
        }
        // The result of add is not inspected: success is simply reaching the end without an
        // exception.
        auto batch = m_operations.beginNewDocuments(session(anyCategory()));
        batch.add(paths);
        return {};
    }

    // The document list of a category as the window shows it; false when empty.
    bool pickDocument(int category)
    {
        // Reopens the list so it reflects what other clients did since the last look, as a
        // refreshed window would.
        data::StoredProcedure& list = m_dm.usp_q_Document_Administration;
        list.close();
        list.setParam(1, category);
        list.open();
        if (list.recordCount() == 0)
            return false;
        list.first();
        // Moves to a random row: with 5 rows and a draw of 3 it steps next three times and lands
        // on the fourth row, where the caller then reads.
        for (int skip = int(m_random.bounded(list.recordCount())); skip > 0; --skip)
            list.next();
        return true;
    }

    QStringList exportOne()
    {
        const int category = anyCategory();
        if (!pickDocument(category))
            return {QStringLiteral("skip")};
        data::StoredProcedure& list = m_dm.usp_q_Document_Administration;
        // A document already checked out is skipped rather than tried, as the window would refuse
        // the export.
        if (list.value(QStringLiteral("Document_Status")).toString() == QLatin1String("OUT"))
            return {QStringLiteral("skip")}; // "Document is already booked out by [...]."
        const ExportRequest request = ExportRequest::fromDocumentRow(list, freshFolder());
        QDir().mkpath(request.folder);
        // The user looks at the list a moment before clicking.
        QThread::msleep(m_random.bounded(20));
        // The request was built from the row as listed, so if another client changed the row
        // meanwhile, this call can fail with one of the clear messages.
        m_operations.exportDocument(session(category), request);
        return {};
    }

    QStringList checkIn()
    {
        const int category = anyCategory();
        DocumentProcedures steps = m_operations.procedures(session(category));
        // Fills usp_q_ImportDocList with this user's entries for the category; the loop below
        // walks that result.
        steps.OpenImportList();
        data::StoredProcedure& list = m_dm.usp_q_ImportDocList;
        QList<ImportListItem> rows;
        // Each listed entry is chosen with even odds; a check-in with none chosen is a skip.
        for (list.first(); !list.eof(); list.next()) {
            if (m_random.bounded(2) == 0)
                rows << ImportListItem{list.text(QStringLiteral("ImportList_No")),
                                       list.text(QStringLiteral("ImportList_Path"))};
        }
        if (rows.isEmpty())
            return {QStringLiteral("skip")};
        for (const ImportListItem& row : std::as_const(rows)) {
            // About one chosen file in three is left as it is, the rest get up to 4 KiB of bytes
            // appended before check-in.
            if (m_random.bounded(3) == 0)
                continue; // checked in unchanged
            QFile file(row.path);
            if (file.open(QIODevice::Append))
                file.write(someBytes(m_random, int(m_random.bounded(4096))));
        }
        CollectingSink sink;
        // The flag passed here is drawn at random, so both of its settings are exercised.
        m_operations.checkInEntries(session(category), rows, m_random.bounded(2) == 0, &sink);
        return sink.failures;
    }

    QStringList exportVersion()
    {
        if (!pickDocument(anyCategory()))
            return {QStringLiteral("skip")};
        const int documentNo = m_dm.usp_q_Document_Administration.value(QStringLiteral("Document_No")).toInt();
        data::StoredProcedure& history = m_dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, documentNo);
        history.open();
        // A document that is listed but has no history row is reported with a "soak:" message,
        // which the controller counts as a fault.
        if (history.recordCount() == 0)
            return {QStringLiteral("soak: document %1 has no content version").arg(documentNo)};
        history.first();
        // Same random stepping as in pickDocument, here over the document's history rows.
        for (int skip = int(m_random.bounded(history.recordCount())); skip > 0; --skip)
            history.next();
        const VersionRequest request = VersionRequest::fromVersionRow(history, freshFolder());
        QDir().mkpath(request.folder);
        m_operations.exportVersion(session(anyCategory()), request);
        history.close();
        return {};
    }

    QStringList search()
    {
        // A fixed set of search fragments, including "%", is used for the queries.
        static const QStringList fragments = {QStringLiteral("u"), QStringLiteral("_1"), QStringLiteral(".txt"),
                                              QStringLiteral("9"), QStringLiteral("%"),  QStringLiteral("zz")};
        data::StoredProcedure& find = m_dm.usp_q_Find_Document;
        find.close();
        find.setParam(1, fragments.at(int(m_random.bounded(fragments.size()))));
        find.setParam(2, 1);
        // Only the query is exercised: the result is closed unread, and success means no exception
        // was thrown.
        find.open();
        find.close();
        return {};
    }

    // Race: reads the document's row, as a list filled before the click.
    void readRow(int category, int documentNo)
    {
        data::StoredProcedure& list = m_dm.usp_q_Document_Administration;
        list.close();
        list.setParam(1, category);
        list.open();
        // A document missing from its category list throws, so the race client answers lost
        // instead of ready.
        if (!list.locate(QStringLiteral("Document_No"), documentNo))
            throw platform::Failure(QStringLiteral("soak: document %1 not listed").arg(documentNo));
        // The request is built now and kept for exportRaced, so both racers act on the row as it
        // stood before either exported; the later one therefore acts on a stale row.
        m_raceRequest = ExportRequest::fromDocumentRow(list, freshFolder());
        m_raceCategory = category;
        QDir().mkpath(m_raceRequest.folder);
    }

    // Uses the state readRow stored, so a read must come before each go.
    void exportRaced() { m_operations.exportDocument(session(m_raceCategory), m_raceRequest); }

    int addOne(int category)
    {
        const QString path = freshFolder() + QStringLiteral("/race.txt");
        writeFile(path, someBytes(m_random, 2000));
        auto batch = m_operations.beginNewDocuments(session(category));
        // Adds a single 2000-byte file and returns the number of the first (and only) document the
        // batch created.
        return batch.add({path}).first().documentNo;
    }

private:
    data::TDataModule1 m_dm;
    DocumentOperations m_operations;
    int m_userId;
    QList<int> m_categories;
    QString m_work;
    QRandomGenerator m_random;
    int m_serial = 0;
    ExportRequest m_raceRequest;
    int m_raceCategory = 0;
};

QList<int> categoriesOf(const QString& text)
{
    QList<int> numbers;
    // Turns "3,4,5" into 3, 4, 5; a part that is not a number becomes 0.
    for (const QString& part : text.split(QLatin1Char(',')))
        numbers << part.toInt();
    return numbers;
}

int runClient(const QStringList& arguments)
{
    Client client(argumentValue(arguments, QStringLiteral("--connection")),
                  argumentValue(arguments, QStringLiteral("--user")).toInt(),
                  categoriesOf(argumentValue(arguments, QStringLiteral("--categories"))),
                  argumentValue(arguments, QStringLiteral("--work")),
                  argumentValue(arguments, QStringLiteral("--seed")).toUInt());
    const qint64 seconds = argumentValue(arguments, QStringLiteral("--seconds")).toLongLong();
    QElapsedTimer clock;
    clock.start();
    // Actions continue until the time is up; one already begun is finished, so the run can exceed
    // the given seconds by the length of the last action.
    while (clock.elapsed() < seconds * 1000) {
        QString kind;
        const QStringList outcome = client.runOne(kind);
        // An empty outcome is success, a lone "skip" is a skip, and any other entry is printed as
        // its own fail line, so one check-in with two failed rows gives two fail lines.
        if (outcome.isEmpty())
            say(QStringLiteral("ok\t") + kind);
        else if (outcome == QStringList{QStringLiteral("skip")})
            say(QStringLiteral("skip\t") + kind);
        for (const QString& message : outcome) {
            if (message != QLatin1String("skip"))
                say(QStringLiteral("fail\t") + kind + QLatin1Char('\t') + message);
        }
    }
    // The final line before a normal exit.
    say(QStringLiteral("done"));
    return 0;
}

// Race client: answers the controller's commands one line at a time.
int runRaceClient(const QStringList& arguments)
{
    Client client(argumentValue(arguments, QStringLiteral("--connection")),
                  argumentValue(arguments, QStringLiteral("--user")).toInt(), {},
                  argumentValue(arguments, QStringLiteral("--work")),
                  argumentValue(arguments, QStringLiteral("--seed")).toUInt());
    // The controller waits for this greeting before sending commands.
    say(QStringLiteral("hello"));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    while (true) {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        // readLine returns nothing at end of input, so a closed stdin ends the client just as quit
        // does.
        if (line.isEmpty() || line == QLatin1String("quit"))
            return 0;
        const QStringList words = line.split(QLatin1Char(' '));
        try {
            if (words.at(0) == QLatin1String("add")) {
                // Replies with the number of the new document, which the controller parses from
                // after "added ".
                say(QStringLiteral("added %1").arg(client.addOne(words.at(1).toInt())));
            } else if (words.at(0) == QLatin1String("read")) {
                client.readRow(words.at(1).toInt(), words.at(2).toInt());
                say(QStringLiteral("ready"));
            } else if (words.at(0) == QLatin1String("go")) {
                client.exportRaced();
                say(QStringLiteral("won"));
            }
        } catch (const std::exception& error) {
            // Any failure of a command is answered with lost and the message after a tab, so the
            // controller always gets one reply line per command.
            say(QStringLiteral("lost\t") + platform::messageOf(error));
        }
    }
}

// The controller's view of one client process.
struct ClientRun {
    // Held by pointer so each process object keeps its identity inside the vector.
    std::unique_ptr<QProcess> process;
    int userId = 0;
    // Restarted on every line received; the hang check compares it against hangSeconds.
    QElapsedTimer sinceProgress;
    // Keyed by the action name from the second field of ok lines.
    QMap<QString, int> done;     // by action
    QMap<QString, int> skipped;  // by action
    QMap<QString, int> failures; // by message
    bool finished = false;
    bool hung = false;
    QString pending;
};

QString nextLine(QProcess& process, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Waits in 200 ms slices and gives up, returning an empty string, when the time limit passes
    // or the process has ended with no full line buffered.
    while (!process.canReadLine()) {
        if (clock.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(200);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

int runController(const QStringList& arguments)
{
    const QString backend = argumentValue(arguments, QStringLiteral("--backend"), QStringLiteral("sqlite"));
    const data::Provider provider =
        backend == QLatin1String("postgresql") ? data::Provider::PostgreSQL : data::Provider::SQLite;
    // SQLite runs four clients by default and PostgreSQL eight.
    const int clientCount =
        argumentValue(arguments, QStringLiteral("--clients"),
                      provider == data::Provider::SQLite ? QStringLiteral("4") : QStringLiteral("8"))
            .toInt();
    const int seconds = argumentValue(arguments, QStringLiteral("--seconds"), QStringLiteral("60")).toInt();
    const int races = argumentValue(arguments, QStringLiteral("--races"), QStringLiteral("1000")).toInt();
    const QString verifyProgram = argumentValue(arguments, QStringLiteral("--verify"));
    if (provider == data::Provider::PostgreSQL && !data::testing::TestVault::postgresConfigured()) {
        std::fprintf(stderr, "vault_soak: set TESSIVAR_TEST_PG to a server connection string\n");
        return 2;
    }

    data::testing::TestVault vault(provider);
    QTemporaryDir work;
    QList<int> users;
    QList<int> categories;
    int raceCategory = 0;
    {
        data::TDataModule1 dm;
        dm.adoConKorrimad.setConnectionString(vault.connectionString());
        dm.adoConKorrimad.open();
        // Two users beyond the client count are made: index clientCount and clientCount + 1 belong
        // to the two race clients.
        for (int i = 0; i < clientCount + 2; ++i)
            users << data::testing::addUser(dm, QStringLiteral("Soak User %1").arg(i), QStringLiteral("soak%1").arg(i));
        for (int i = 0; i < 3; ++i)
            categories << data::testing::addCategory(dm, QStringLiteral("Soak %1").arg(i), 5, users.first());
        // Races use a category of their own, apart from the three soak categories.
        raceCategory = data::testing::addCategory(dm, QStringLiteral("Races"), 5, users.first());
    }
    QStringList categoryTexts;
    for (int category : std::as_const(categories))
        categoryTexts << QString::number(category);

    std::printf("vault_soak: %s, %d clients for %d s, then %d races\n", qPrintable(backend), clientCount, seconds,
                races);
    std::fflush(stdout);

    // The soak.
    std::vector<ClientRun> clients(static_cast<size_t>(clientCount));
    for (int i = 0; i < clientCount; ++i) {
        ClientRun& client = clients[size_t(i)];
        client.userId = users.at(i);
        client.process = std::make_unique<QProcess>();
        // Client stderr goes straight to this program's stderr; only stdout is read and parsed.
        client.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.process->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--client"), QStringLiteral("--connection"), vault.connectionString(),
                               QStringLiteral("--user"), QString::number(client.userId), QStringLiteral("--categories"),
                               categoryTexts.join(QLatin1Char(',')), QStringLiteral("--seconds"),
                               QString::number(seconds), QStringLiteral("--work"),
                               work.filePath(QStringLiteral("c%1").arg(i)), QStringLiteral("--seed"),
                               QString::number(1000 + i)});
        client.sinceProgress.start();
    }
    QElapsedTimer soakClock;
    soakClock.start();
    bool running = true;
    // Polls every unfinished client in turn with a 50 ms wait and stops once all are finished or
    // killed.
    while (running) {
        running = false;
        for (ClientRun& client : clients) {
            if (client.finished)
                continue;
            client.process->waitForReadyRead(50);
            while (client.process->canReadLine()) {
                const QStringList parts =
                    QString::fromUtf8(client.process->readLine()).trimmed().split(QLatin1Char('\t'));
                // Any line, including fail lines, counts as progress for the hang check.
                client.sinceProgress.restart();
                if (parts.at(0) == QLatin1String("ok"))
                    ++client.done[parts.value(1)];
                else if (parts.at(0) == QLatin1String("skip"))
                    ++client.skipped[parts.value(1)];
                else if (parts.at(0) == QLatin1String("fail"))
                    ++client.failures[parts.value(2)];
            }
            if (client.process->state() == QProcess::NotRunning) {
                client.finished = true;
                // A client that crashed or exited non-zero is recorded under a "soak:" message,
                // which is not a clear message and so counts as a fault.
                if (client.process->exitStatus() != QProcess::NormalExit || client.process->exitCode() != 0)
                    ++client.failures[QStringLiteral("soak: client exited with status %1")
                                          .arg(client.process->exitCode())];
                continue;
            }
            // No line for hangSeconds: the client is killed and marked hung, and that counts as a
            // fault in the report.
            if (client.sinceProgress.elapsed() > hangSeconds * 1000) {
                client.hung = true;
                client.process->kill();
                client.process->waitForFinished(5000);
                client.finished = true;
                continue;
            }
            running = true;
        }
    }
    const double soakSeconds = double(soakClock.elapsed()) / 1000.0;

    int faults = 0;
    int totalDone = 0;
    int totalClearFailures = 0;
    std::printf("\nclient  user  done (add/export/check-in/version/search)   skipped  failures\n");
    for (size_t i = 0; i < clients.size(); ++i) {
        const ClientRun& client = clients[i];
        int done = 0;
        for (int count : client.done)
            done += count;
        int skipped = 0;
        for (int count : client.skipped)
            skipped += count;
        int failed = 0;
        for (int count : client.failures)
            failed += count;
        totalDone += done;
        // The %*s with 8 and "" inserts eight spaces of padding before the skipped column.
        std::printf("%6zu  %4d  %5d (%d/%d/%d/%d/%d)%*s%7d  %d%s\n", i, client.userId, done,
                    client.done.value(QStringLiteral("add")), client.done.value(QStringLiteral("export")),
                    client.done.value(QStringLiteral("check-in")), client.done.value(QStringLiteral("version")),
                    client.done.value(QStringLiteral("search")), 8, "", skipped, failed, client.hung ? "  HUNG" : "");
        if (client.hung)
            ++faults;
        for (auto it = client.failures.cbegin(); it != client.failures.cend(); ++it) {
            // Each failure is weighted by how often it occurred: clear ones add to the refusal
            // total, every other one adds that many faults.
            const bool clear = isClearMessage(it.key());
            if (clear)
                totalClearFailures += it.value();
            else
                faults += it.value();
            std::printf("          %5d x %s%s\n", it.value(), clear ? "" : "FAULT: ", qPrintable(it.key()));
        }
    }
    std::printf("soak: %d actions in %.0f s (%.1f per second), %d clear refusals\n", totalDone, soakSeconds,
                double(totalDone) / soakSeconds, totalClearFailures);
    std::fflush(stdout);

    // The races.
    int oneWinner = 0;
    int raceFaults = 0;
    QMap<QString, int> raceOutcomes;
    if (races > 0) {
        QProcess racers[2];
        for (int i = 0; i < 2; ++i) {
            racers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            racers[i].start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--race-client"), QStringLiteral("--connection"), vault.connectionString(),
                             QStringLiteral("--user"), QString::number(users.at(clientCount + i)),
                             QStringLiteral("--work"), work.filePath(QStringLiteral("race%1").arg(i)),
                             QStringLiteral("--seed"), QString::number(7 + i)});
            if (nextLine(racers[i], hangSeconds * 1000) != QLatin1String("hello")) {
                std::printf("races: client %d did not start\n", i);
                return 1;
            }
        }
        VaultInspector inspect(vault);
        const auto send = [&](int i, const QString& line) {
            racers[i].write((line + QLatin1Char('\n')).toUtf8());
            // Waits for the command to be written so it is on its way before the next command goes
            // to the other racer.
            racers[i].waitForBytesWritten(10000);
        };
        for (int race = 0; race < races; ++race) {
            // Racers take turns creating each race's document.
            send(race % 2, QStringLiteral("add %1").arg(raceCategory));
            const QString added = nextLine(racers[race % 2], hangSeconds * 1000);
            if (!added.startsWith(QLatin1String("added "))) {
                std::printf("races: adding failed: %s\n", qPrintable(added));
                ++raceFaults;
                // A failed add or read ends all remaining races, so oneWinner plus raceFaults can
                // be less than the number asked for.
                break;
            }
            const int documentNo = added.mid(6).toInt();
            QString answers[2];
            // Both reads are sent before either answer is awaited, and both must answer ready
            // before either is told go, so each holds the row as it was before any export.
            for (int i = 0; i < 2; ++i)
                send(i, QStringLiteral("read %1 %2").arg(raceCategory).arg(documentNo));
            for (int i = 0; i < 2; ++i)
                answers[i] = nextLine(racers[i], hangSeconds * 1000);
            if (answers[0] != QLatin1String("ready") || answers[1] != QLatin1String("ready")) {
                std::printf("races: reading failed: %s / %s\n", qPrintable(answers[0]), qPrintable(answers[1]));
                ++raceFaults;
                break;
            }
            // Alternate who is told first, so neither always has the lead.
            send(race % 2, QStringLiteral("go"));
            send(1 - race % 2, QStringLiteral("go"));
            for (int i = 0; i < 2; ++i)
                answers[i] = nextLine(racers[i], hangSeconds * 1000);
            const int wins = int(answers[0] == QLatin1String("won")) + int(answers[1] == QLatin1String("won"));
            // An empty answer comes from nextLine giving up, either on timeout or because the
            // racer ended.
            for (const QString& answer : answers)
                ++raceOutcomes[answer.isEmpty() ? QStringLiteral("(no answer within 60 s)") : answer];
            bool sound = wins == 1;
            if (sound) {
                const int winner = answers[0] == QLatin1String("won") ? 0 : 1;
                const QString loser = answers[1 - winner];
                const QStringList row = inspect.document(documentNo);
                const QString entries = inspect.scalar(
                    QStringLiteral("SELECT count(*) FROM importdoclist WHERE document_no = %1").arg(documentNo));
                // A race is sound only when the loser got exactly rowChanged after the tab, the
                // document's second field reads OUT, its fourth field is the winner's user id, and
                // exactly one importdoclist entry exists for it.
                sound = loser == QStringLiteral("lost\t") + data::messages::rowChanged() &&
                        row.value(1) == QLatin1String("OUT") &&
                        row.value(3) == QString::number(users.at(clientCount + winner)) &&
                        entries == QLatin1String("1");
            }
            if (sound)
                ++oneWinner;
            else
                ++raceFaults;
        }
        for (QProcess& racer : racers) {
            // Racers are asked to quit and killed if they have not ended within 10 s.
            racer.write("quit\n");
            if (!racer.waitForFinished(10000))
                racer.kill();
        }
        std::printf("races: %d of %d had exactly one winner and a loser told \"%s\"; %d faulty\n", oneWinner, races,
                    qPrintable(data::messages::rowChanged()), raceFaults);
        for (auto it = raceOutcomes.cbegin(); it != raceOutcomes.cend(); ++it)
            std::printf("          %5d x %s\n", it.value(),
                        qPrintable(QString(it.key()).replace(QLatin1Char('\t'), QLatin1Char(' '))));
        // Race faults join the soak faults in the one total that decides the exit code.
        faults += raceFaults;
    }

    // The vault's own check.
    if (verifyProgram.isEmpty()) {
        std::printf("verify: not run (no --verify program given)\n");
    } else {
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        // The verify program is given the subcommand verify and the vault's connection string.
        verify.start(verifyProgram, {QStringLiteral("verify"), vault.connectionString()});
        // Waits up to 30 minutes; not finishing by then counts as one fault.
        if (!verify.waitForFinished(30 * 60 * 1000)) {
            std::printf("verify: did not finish\n");
            ++faults;
        } else {
            const QByteArray output = verify.readAll();
            std::printf("verify: exit code %d\n%s", verify.exitCode(), output.constData());
            // A crash or a non-zero exit of verify counts as one fault, whatever its output.
            if (verify.exitStatus() != QProcess::NormalExit || verify.exitCode() != 0)
                ++faults;
        }
    }
    std::printf("faults: %d\n", faults);
    // Exit 1 when any fault was counted; the earlier returns of 2 cover a missing PostgreSQL
    // setting or a failure that escaped as an exception.
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    try {
        // The role flags are looked for anywhere among the arguments; without either this process
        // is the controller.
        if (arguments.contains(QStringLiteral("--client")))
            return runClient(arguments);
        if (arguments.contains(QStringLiteral("--race-client")))
            return runRaceClient(arguments);
        return runController(arguments);
    } catch (const std::exception& error) {
        // An exception that escapes any role is printed to stderr and gives exit code 2.
        std::fprintf(stderr, "vault_soak: %s\n", qPrintable(platform::messageOf(error)));
        return 2;
    }
}
