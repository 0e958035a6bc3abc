/*
 * Carries out the windows' document operations (export, direct opening, single and batch check-in,
 * version export, undoing and releasing check-outs, adding new documents) as sequences of
 * DocumentProcedures steps on the shared database connection. Each operation holds a Run guard so
 * that only one runs at a time, wraps its steps in a data::Transaction that commits after the last
 * step, and reports through an optional ProgressSink that FinishOnExit always closes. Any
 * std::exception leaves through asFailure as platform::Failure. Calls to ProcessPendingEvents
 * between steps let the window keep handling events during long database work.
 */
#include "documents/operations/DocumentOperations.h"

#include "data/DataModule.h"
#include "data/LogTexts.h"
#include "documents/codec/FileSize.h"
#include "documents/operations/ContainerPrefetch.h"
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace documents {

using platform::Failure;

namespace {

const QString ImportingTitle = QStringLiteral("Importing Data...");
const QString ExportingTitle = QStringLiteral("Exporting Data...");

// Tells the progress sink that the run has ended, however it ends; the
// progress window must close on a failure too.
class FinishOnExit {
public:
    explicit FinishOnExit(ProgressSink* progress) : m_progress(progress) {}
    ~FinishOnExit() { now(); }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

    // std::exchange clears the pointer first, so finished() is sent at most once: calling now()
    // ahead of time makes the destructor's later call do nothing.
    void now()
    {
        ProgressSink* progress = std::exchange(m_progress, nullptr);
        if (!progress)
            return;
        try {
            progress->finished();
        } catch (...) {
            // A window that cannot close its progress display must not turn
            // the operation's own outcome into a crash.
        }
    }

private:
    ProgressSink* m_progress;
};

// Both helpers do nothing when no progress sink was given, so operations can run without a
// progress display.
void start(ProgressSink* progress, const QString& title, int total)
{
    if (progress)
        progress->started(title, total);
}

void advance(ProgressSink* progress, int done, int total)
{
    if (progress)
        progress->advanced(done, total);
}

// Runs body and lets every failure leave as platform::Failure, the one type
// the windows catch; scopes inside body have rolled back by then.
template <typename Body>
auto asFailure(Body&& body) -> decltype(body())
{
    // Failure passes through unchanged and every other std::exception is rewrapped with its
    // message; anything not derived from std::exception leaves untouched.
    try {
        return body();
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw Failure(platform::messageOf(error));
    }
}

} // namespace

// Marks the operations as running for one operation's life; refuses to
// start while another runs.
class DocumentOperations::Run {
public:
    // When another operation runs, the constructor throws before setting the flag; since no Run
    // was built, no destructor clears the flag the running operation holds.
    explicit Run(DocumentOperations& operations) : m_operations(operations)
    {
        if (m_operations.m_running)
            throw Failure(operationRunningMessage());
        m_operations.m_running = true;
    }
    ~Run() { m_operations.m_running = false; }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    DocumentOperations& m_operations;
};

// Reads the procedure's current row, so the caller must have positioned it on the document;
// Timestamp_1 becomes the row version that MarkDocumentOut checks.
ExportRequest ExportRequest::fromDocumentRow(const data::StoredProcedure& documents, const QString& folder)
{
    return ExportRequest{documents.value(QStringLiteral("Document_No")).toInt(),
                         documents.value(QStringLiteral("Document_Filename")).toString(),
                         documents.value(QStringLiteral("Document_File_Size")).toString(),
                         documents.value(QStringLiteral("Timestamp_1")).toByteArray(), folder};
}

VersionRequest VersionRequest::fromVersionRow(const data::StoredProcedure& history, const QString& folder)
{
    return VersionRequest{history.value(QStringLiteral("Log_No")).toInt(),
                          history.value(QStringLiteral("Document_No")).toInt(),
                          history.value(QStringLiteral("Log_Description")).toString(),
                          history.value(QStringLiteral("Document_File_Size")).toString(), folder};
}

DocumentOperations::DocumentOperations(data::TDataModule1& dataModule, CompressionLevel containerLevel)
    : m_dm(dataModule),
      m_containerLevel(containerLevel)
{
    // The commit of a large document runs beside the window, which keeps
    // painting meanwhile, as it does while the document is compressed.
    m_dm.adoConKorrimad.setWhileWaiting(&ProcessPendingEvents);
}

DocumentOperations::~DocumentOperations() = default;

QString DocumentOperations::operationRunningMessage()
{
    return QStringLiteral("Another document operation is still running; try again when it has finished.");
}

NewDocumentsBatch DocumentOperations::beginNewDocuments(const Session& session)
{
    return NewDocumentsBatch(*this, session);
}

// No transaction is opened here: the callers open one around these steps, so a refusal or failure
// at any step undoes the steps before it.
void DocumentOperations::exportSteps(DocumentProcedures& steps, const ExportRequest& request, const QString& target)
{
    const QString description = data::logTexts::checkOut + LocalFileName(target);
    // The row version goes first: when another user checked the document out
    // since the list was read, the server refuses here, before a file is
    // written or anything else is recorded.
    steps.MarkDocumentOut(request.documentNo, request.rowVersion);
    steps.OpenDocumentContainer(request.documentNo);
    const QString written = steps.ExportDocumentContainer(request.documentNo, target, request.sizeText, description);
    // Records the value ExportDocumentContainer returned for the target, with no version log
    // number because this is the current content rather than a version.
    steps.RecordExportBase(request.documentNo, target, written, std::nullopt);
    steps.AddImportListEntry(target, request.documentNo);
}

// Run, steps and finish are declared in that order, so on return or throw the progress closes
// first and the running flag clears last; progress reaches 1 of 1 only after the commit.
QString DocumentOperations::exportDocument(const Session& session, const ExportRequest& request, ProgressSink* progress)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    FinishOnExit finish(progress);
    return asFailure([&] {
        const QString target = ExportTargetIn(request.folder, request.fileName);
        data::Transaction transaction(m_dm.adoConKorrimad);
        start(progress, ExportingTitle, 1);
        exportSteps(steps, request, target);
        transaction.commit();
        advance(progress, 1, 1);
        return target;
    });
}

// Unlike exportDocument, the progress is closed and the open callback runs before the commit, so a
// throw from open leaves the transaction uncommitted.
QString DocumentOperations::openDocumentDirectly(const Session& session, const ExportRequest& request,
                                                 ProgressSink* progress,
                                                 const std::function<void(const QString& target)>& open)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    FinishOnExit finish(progress);
    return asFailure([&] {
        const QString target = ExportTargetIn(request.folder, request.fileName);
        data::Transaction transaction(m_dm.adoConKorrimad);
        start(progress, ExportingTitle, 1);
        exportSteps(steps, request, target);
        advance(progress, 1, 1);
        finish.now();
        // The file exists once written; the bounded wait only covers a file
        // system that shows it late, and never hangs on one that was removed.
        const QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(target) && !deadline.hasExpired()) {
            ProcessPendingEvents();
            QThread::msleep(20);
        }
        if (open)
            open(target);
        transaction.commit();
        ProcessPendingEvents();
        return target;
    });
}

// The import list procedure must already be on the entry for path: its current ImportList_No is
// what releasedCheckOutMessage checks, and checkIn's DeleteImportListEntry acts on the list as
// positioned.
void DocumentOperations::CheckInDocument(const Session& session, const QString& path, int documentNo)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    asFailure([&] {
        // The batch refuses a released check-out's file; so must a single
        // check-in, or the holder's late file would overwrite what came since.
        const QString released = steps.releasedCheckOutMessage(
            m_dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No")), path);
        if (!released.isEmpty())
            throw Failure(released);
        checkIn(steps, path, documentNo);
    });
}

// The size text is taken from the file before the container is updated and goes into both the
// container record and the activity log; all three steps commit together or not at all.
void DocumentOperations::checkIn(DocumentProcedures& steps, const QString& path, int documentNo)
{
    ProcessPendingEvents();
    data::Transaction transaction(m_dm.adoConKorrimad);
    const QString sizeText = FormatFileSize(FileSizeOf(path));
    const QString logText = data::logTexts::checkIn + LocalFileName(path);
    ProcessPendingEvents();
    steps.UpdateDocumentContainer(documentNo, path, QStringLiteral("IN"), sizeText);
    ProcessPendingEvents();
    steps.WriteActivityLog(documentNo, sizeText, logText, QStringLiteral("IN"));
    ProcessPendingEvents();
    steps.DeleteImportListEntry();
    ProcessPendingEvents();
    transaction.commit();
}

// Each row runs in its own transaction, so rows before a failing one stay checked in. A released
// check-out counts as failed, a declined stale question as skipped, and a missing file stops the
// whole run; only rows that reach the end advance the progress count.
CheckInSummary DocumentOperations::checkInEntries(const Session& session, const QList<ImportListItem>& rows,
                                                  bool deleteOnImport, ProgressSink* progress,
                                                  const StaleCheckInQuestion& askStale)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    FinishOnExit finish(progress);
    CheckInSummary summary;
    const int total = int(rows.size());
    int done = 0;
    start(progress, ImportingTitle, total);
    data::StoredProcedure& importList = m_dm.usp_q_ImportDocList;
    for (const ImportListItem& row : rows) {
        try {
            // FindImportListEntry moves the import list onto this row, which the Document_No and
            // ImportList_No reads below depend on.
            steps.FindImportListEntry(row.importListNo);
            // A released check-out's entry may still be listed from before
            // the release; its file must not overwrite what came since.
            const QString released = steps.releasedCheckOutMessage(row.importListNo, row.path);
            if (!released.isEmpty()) {
                ++summary.failed;
                if (progress)
                    progress->rowFailed(released);
                continue;
            }
            if (!QFileInfo::exists(row.path)) {
                summary.stoppedAtMissingFile = true;
                if (progress)
                    progress->stopped(
                        QStringLiteral("File %1 does not exist or has been moved.").arg(StoredPathFileName(row.path)));
                break;
            }
            const int documentNo = importList.value(QStringLiteral("Document_No")).toInt();
            const int importListNo = importList.value(QStringLiteral("ImportList_No")).toInt();
            const std::optional<ExportBase> base = steps.exportBaseOf(documentNo, row.path);
            const bool sameBytes = base && fileSha256(row.path) == base->contentHash;
            // A null askStale checks stale files in without asking; a declined file stays on disk
            // and its import list entry is left in place.
            if (base && !base->isCurrent && askStale &&
                !askStale(StaleCheckIn{StoredPathFileName(row.path), base->changedBy, base->changedAt, documentNo, row.path})) {
                ++summary.skipped;
                continue;
            }
            bool committed = false;
            try {
                // Only a file whose bytes match the recorded hash and whose base is still the
                // current content takes the short path; the same bytes over an older version still
                // get a full check-in.
                if (sameBytes && base->isCurrent) {
                    asFailure([&] {
                        ProcessPendingEvents();
                        data::Transaction transaction(m_dm.adoConKorrimad);
                        steps.CheckInUnchanged(documentNo, data::logTexts::checkIn + LocalFileName(row.path),
                                               importListNo);
                        transaction.commit();
                    });
                    summary.unchanged << StoredPathFileName(row.path);
                } else {
                    asFailure([&] { checkIn(steps, row.path, documentNo); });
                }
                committed = true;
                ++summary.checkedIn;
            } catch (const Failure& failure) {
                ++summary.failed;
                if (progress)
                    progress->rowFailed(failure.message());
            }
            // Only a committed check-in lets the original go; after a rollback
            // the file is the only copy of the user's changes.
            if (committed && deleteOnImport)
                QFile::remove(row.path);
            advance(progress, ++done, total);
        } catch (const std::exception& error) {
            ++summary.failed;
            if (progress)
                progress->rowFailed(platform::messageOf(error));
        }
    }
    return summary;
}

// The version is written to a file named from the log description; an import list entry is added
// only when the document has none yet, so a version export never adds a second entry.
QString DocumentOperations::exportVersion(const Session& session, const VersionRequest& request)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    return asFailure([&] {
        const QString target = ExportTargetIn(request.folder, LogTextFileName(request.logDescription));
        ProcessPendingEvents();
        data::Transaction transaction(m_dm.adoConKorrimad);
        ProcessPendingEvents();
        const QString written = steps.ExportContentVersion(request.logNo, target);
        steps.RecordExportBase(request.documentNo, target, written, request.logNo);
        ProcessPendingEvents();
        steps.OpenImportList();
        if (!steps.IsDocumentInImportList(request.documentNo))
            steps.AddImportListEntry(target, request.documentNo);
        ProcessPendingEvents();
        steps.WriteActivityLog(request.documentNo, request.sizeText,
                               data::logTexts::exportedVersion + LocalFileName(target), QStringLiteral("IN"));
        ProcessPendingEvents();
        transaction.commit();
        return target;
    });
}

// Releases the check-out with the session's own user as holder and an empty reason text, unlike
// releaseCheckOut, which takes the holder from the request.
QString DocumentOperations::undoCheckOut(const Session& session, const ReleaseRequest& request)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    return asFailure([&] {
        data::Transaction transaction(m_dm.adoConKorrimad);
        const QString status =
            steps.ReleaseCheckOut(request.documentNo, session.userId, data::logTexts::checkOutUndone + request.fileName,
                                  QString(), request.rowVersion);
        transaction.commit();
        return status;
    });
}

namespace {

// The user's display name as the user table holds it, without moving the
// table's current row (the user administration shares it).
QString callNameOf(const data::TableDataset& users, int userId)
{
    // Scans rows by index with valueAt instead of moving the cursor; an unknown id yields "user
    // <id>" rather than an empty name.
    const int idColumn = users.fieldIndex(QStringLiteral("User_ID"));
    const int nameColumn = users.fieldIndex(QStringLiteral("User_Call_Name"));
    for (int row = 0; row < users.recordCount(); ++row) {
        if (users.valueAt(row, idColumn).toInt() == userId)
            return users.valueAt(row, nameColumn).toString();
    }
    return QStringLiteral("user %1").arg(userId);
}

// "Check-out released by <name> (<reason>):<file>", the reason shortened so
// that the whole text fits the log's 255 characters and the file name, which
// the history reads back from the end, stays whole.
QString releaseLogText(const QString& administrator, const QString& reason, const QString& fileName)
{
    // With a 40-character head and a 20-character tail, room is 255 - 40 - 20 - 2 = 193; a
    // 300-character reason becomes its first 190 characters plus "...", and the whole text is 40 +
    // 2 + 193 + 20 = 255 characters.
    const QString head = data::logTexts::checkOutReleased + administrator;
    const QString tail = QStringLiteral("):") + fileName;
    const qsizetype room = 255 - head.size() - tail.size() - 2;
    QString said = reason.simplified();
    // With no room for a reason, the reason is dropped and only the last 255 characters are kept,
    // so the file name at the end survives.
    if (room <= 0)
        return (head + QLatin1Char(':') + fileName).right(255);
    if (said.size() > room)
        said = said.left(room - 3) + QStringLiteral("...");
    return head + QStringLiteral(" (") + said + tail;
}

} // namespace

// A blank reason is refused before any transaction opens; the simplified reason, cut to 255
// characters, is also passed to the procedure apart from the log text, and the holder comes from
// the request.
QString DocumentOperations::releaseCheckOut(const Session& session, const ReleaseRequest& request,
                                            const QString& reason)
{
    Run run(*this);
    DocumentProcedures steps = procedures(session);
    return asFailure([&] {
        if (reason.trimmed().isEmpty())
            throw Failure(QStringLiteral("Please give a reason for releasing the check-out."));
        const QString description = releaseLogText(callNameOf(m_dm.adotUser, session.userId), reason, request.fileName);
        data::Transaction transaction(m_dm.adoConKorrimad);
        const QString status = steps.ReleaseCheckOut(request.documentNo, request.holderId, description,
                                                     reason.simplified().left(255), request.rowVersion);
        transaction.commit();
        return status;
    });
}

// The batch takes the running flag and opens its transaction at construction, holding both until
// add ends or the batch is destroyed; if the transaction cannot open, the flag is cleared again
// before the failure goes on.
NewDocumentsBatch::NewDocumentsBatch(DocumentOperations& operations, const Session& session)
    : m_operations(operations),
      m_steps(operations.procedures(session))
{
    if (m_operations.m_running)
        throw Failure(DocumentOperations::operationRunningMessage());
    m_operations.m_running = true;
    try {
        m_transaction = std::make_unique<data::Transaction>(m_operations.m_dm.adoConKorrimad);
    } catch (...) {
        m_operations.m_running = false;
        throw;
    }
}

// The transaction is reset before the flag is released, so an uncommitted batch is rolled back
// before another operation can start.
NewDocumentsBatch::~NewDocumentsBatch()
{
    m_transaction.reset();
    release();
}

void NewDocumentsBatch::release()
{
    if (std::exchange(m_holdsRun, false))
        m_operations.m_running = false;
}

// A batch is used once: m_done is set before any work, so even a failed add cannot be retried. All
// files go into the one transaction, committed only after the last, so a failure on any file drops
// all of them.
QList<NewDocument> NewDocumentsBatch::add(const QStringList& paths, ProgressSink* progress)
{
    if (m_done || !m_transaction)
        throw Failure(QStringLiteral("This batch of new documents has ended already."));
    m_done = true;
    FinishOnExit finish(progress);
    const int total = int(paths.size());
    QList<NewDocument> added;
    try {
        asFailure([&] {
            if (total > 0) {
                start(progress, ImportingTitle, total);
                ProcessPendingEvents();
            }
            // The next files are compressed on the other cores while this
            // thread stores the current one.
            const auto compress = [level = m_steps.containerLevel()](const QString& path, QByteArray& container) {
                DocumentProcedures::compressForAdding(path, container, level);
            };
            // Declared inside the body, the prefetch joins its workers when the body ends or
            // unwinds, before the transaction is reset below.
            ContainerPrefetch prefetch(paths, compress, &ProcessPendingEvents);
            for (int i = 0; i < total; ++i) {
                const QString& path = paths[i];
                advance(progress, i + 1, total);
                const QString description = data::logTexts::newFile + LocalFileName(path);
                ProcessPendingEvents();
                // take(i) is called with increasing i, as ContainerPrefetch requires; an empty
                // result leaves compression of that file to AddNewDocument.
                const NewDocument document = m_steps.AddNewDocument(path, prefetch.take(i));
                ProcessPendingEvents();
                m_steps.WriteActivityLog(document.documentNo, document.sizeText, description, QStringLiteral("NEW"));
                ProcessPendingEvents();
                added.append(document);
            }
            m_transaction->commit();
        });
    } catch (...) {
        m_transaction.reset();
        release();
        throw;
    }
    m_transaction.reset();
    release();
    return added;
}

} // namespace documents
