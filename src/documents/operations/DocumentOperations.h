#pragma once

#include "documents/operations/DocumentProcedures.h"
#include "documents/operations/ProgressSink.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace data {
class StoredProcedure;
class Transaction;
} // namespace data

namespace documents {

// What an export needs of the selected document, as the document list last
// read it.
struct ExportRequest {
    int documentNo = 0;
    QString fileName;      // Document_Filename
    QString sizeText;      // Document_File_Size
    QByteArray rowVersion; // Timestamp_1
    QString folder;        // the chosen folder, or ExportPath for direct open

    // The current row of usp_q_Document_Administration.
    static ExportRequest fromDocumentRow(const data::StoredProcedure& documents, const QString& folder);
};

// One checked row of the import list: its caption and its path.
struct ImportListItem {
    QString importListNo;
    QString path;
};

// A check-in whose file was exported from content that has been replaced
// since: what the question before overwriting it says.
struct StaleCheckIn {
    QString fileName;
    QString changedBy;
    QDateTime changedAt;
    int documentNo = 0; // for comparing the file with the current content
    QString path;       // the file to be checked in
};

// Answers whether to check in a stale file anyway.
using StaleCheckInQuestion = std::function<bool(const StaleCheckIn&)>;

struct CheckInSummary {
    int checkedIn = 0;     // committed check-ins, unchanged ones included
    QStringList unchanged; // file names checked in without new content
    int skipped = 0;       // stale files the user chose not to check in
    int failed = 0;        // rows reported through ProgressSink::rowFailed
    bool stoppedAtMissingFile = false;
};

// The content version to export, as the content history query holds it.
struct VersionRequest {
    int logNo = 0;
    int documentNo = 0;
    QString logDescription;
    QString sizeText;
    QString folder;

    // The current row of usp_q_Document_Container_History.
    static VersionRequest fromVersionRow(const data::StoredProcedure& history, const QString& folder);
};

// A check-out to give back, as the document list or the check-out list
// last read it.
struct ReleaseRequest {
    int documentNo = 0;
    QString fileName;      // Document_Filename
    int holderId = 0;      // User_ID of the holder
    QByteArray rowVersion; // Timestamp_1
};

class NewDocumentsBatch;

// The document operations as whole units of work: each runs its procedure
// calls in their order inside its transactions and leaves the database as
// it was when it fails. One object per data module, made by the code that
// creates the windows and handed to each window that runs operations.
//
// Every operation works for the session it is given: who works, and the
// category that was current when it started (a batch keeps adding to that
// category even when another one is chosen while it runs).
//
// Only one operation runs at a time: the steps let window events through,
// and an operation started from such an event would run inside the other's
// connection-wide transaction. isRunning() tells a window to refuse a
// click; starting one anyway throws platform::Failure
// (operationRunningMessage()) without touching anything.
//
// Failures reach the caller as platform::Failure with the message to show,
// after the operation has rolled back what it began.
class DocumentOperations {
public:
    // New content (added or checked in) is compressed at containerLevel:
    // the program's edition chooses it.
    explicit DocumentOperations(data::TDataModule1& dataModule,
                                CompressionLevel containerLevel = CompressionLevel::Best);
    ~DocumentOperations();
    DocumentOperations(const DocumentOperations&) = delete;
    DocumentOperations& operator=(const DocumentOperations&) = delete;

    // The single steps for this session, outside any operation.
    DocumentProcedures procedures(const Session& session) const
    {
        return DocumentProcedures(m_dm, session, m_containerLevel);
    }
    CompressionLevel containerLevel() const { return m_containerLevel; }
    bool isRunning() const { return m_running; }
    static QString operationRunningMessage();

    // New: begins the batch's transaction, before the file dialog opens. See
    // NewDocumentsBatch.
    NewDocumentsBatch beginNewDocuments(const Session& session);

    // Export button: checks the document out into request.folder in one
    // transaction (status "OUT" with the row version, "OUT:" log entry, the
    // file, the import-list entry) and returns the file's path. A stored
    // name that would leave the folder is refused before anything happens;
    // a file already written stays when a later step fails.
    QString exportDocument(const Session& session, const ExportRequest& request, ProgressSink* progress = nullptr);

    // Double-click with "open on double-click": the export to the export
    // folder, then `open` with the written file (the desktop's shell open),
    // then the commit; open runs inside the transaction, as the export is
    // not final until the file is handed over.
    QString openDocumentDirectly(const Session& session, const ExportRequest& request, ProgressSink* progress,
                                 const std::function<void(const QString& target)>& open);

    // Import: checks in the rows in list order, one transaction per file.
    // The import list query (OpenImportList) must be open, as the import
    // list window filled it. A row that fails is reported through
    // ProgressSink::rowFailed and the batch goes on; a file that no longer
    // exists stops the batch, reported through ProgressSink::stopped. With
    // deleteOnImport, a file is deleted only after its check-in committed.
    //
    // A file whose bytes are exactly those its export wrote from the current
    // content is checked in without storing the content again (listed in
    // CheckInSummary::unchanged). A file exported from content that has been
    // replaced since is checked in only when askStale says so; without
    // askStale it is checked in as before.
    CheckInSummary checkInEntries(const Session& session, const QList<ImportListItem>& rows, bool deleteOnImport,
                                  ProgressSink* progress = nullptr, const StaleCheckInQuestion& askStale = {});

    // One check-in, in its own transaction: the file at path becomes the
    // document's content with status "IN", an "IN:" log entry, and the
    // current import-list entry is deleted. On failure everything is rolled
    // back and the failure is thrown. Part of checkInEntries; exposed for
    // callers that position the import list themselves. An entry whose
    // check-out an administrator released is refused as the batch refuses
    // it, before anything is stored.
    void CheckInDocument(const Session& session, const QString& path, int documentNo);

    // History: writes the content version into request.folder under the
    // file name of its log text, puts it on the user's import list unless
    // the user has an entry for the document already, and logs "Exported
    // from log table:" with status "IN", in one transaction. Returns the
    // file's path.
    QString exportVersion(const Session& session, const VersionRequest& request);

    // Undo Check-out: the holder (the session's user) gives their check-out
    // back in one transaction: the document returns to "IN" (or "NEW" when it
    // was never checked in), the holder's import-list entries for it go, and
    // "Check-out undone:" and the file name is logged. The exported file is
    // not touched. Returns the status restored.
    QString undoCheckOut(const Session& session, const ReleaseRequest& request);

    // Release: an administrator (the session's user) gives back someone
    // else's check-out as undoCheckOut does, logging their name and the
    // reason; the holder's later check-in of the released file is refused
    // with a message that says so. Returns the status restored.
    QString releaseCheckOut(const Session& session, const ReleaseRequest& request, const QString& reason);

private:
    friend class NewDocumentsBatch;
    class Run;

    void exportSteps(DocumentProcedures& steps, const ExportRequest& request, const QString& target);
    void checkIn(DocumentProcedures& steps, const QString& path, int documentNo);

    data::TDataModule1& m_dm;
    CompressionLevel m_containerLevel;
    bool m_running = false;
};

// The New button's batch, between beginNewDocuments() and add(). While it
// exists, the operations count as running. Destroyed without add() having
// run (the window left early), it rolls its transaction back.
class NewDocumentsBatch {
public:
    ~NewDocumentsBatch();
    NewDocumentsBatch(const NewDocumentsBatch&) = delete;
    NewDocumentsBatch& operator=(const NewDocumentsBatch&) = delete;

    // Adds the files in order as "NEW" documents with their "New File:" log
    // entries and commits; an empty list (the dialog was cancelled) commits
    // the empty transaction. At the first failure nothing of the batch
    // remains and the failure is thrown. Progress is shown only for a
    // non-empty list. Call once.
    QList<NewDocument> add(const QStringList& paths, ProgressSink* progress = nullptr);

private:
    friend class DocumentOperations;
    NewDocumentsBatch(DocumentOperations& operations, const Session& session);
    void release();

    DocumentOperations& m_operations;
    DocumentProcedures m_steps;
    std::unique_ptr<data::Transaction> m_transaction;
    bool m_done = false;
    bool m_holdsRun = true; // until add() ends, the operations count as running
};

} // namespace documents
