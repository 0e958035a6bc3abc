#pragma once

#include "documents/codec/DocumentContainer.h"
#include "documents/operations/Session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace data {
class TDataModule1;
}

namespace documents {

// A document as usp_i_Document stored it.
struct NewDocument {
    int documentNo = 0;
    QString sizeText;
};

// What the latest export of a document to a path wrote, as a check-in of
// that path needs it.
struct ExportBase {
    QString contentHash;    // SHA-256 of the bytes written, in hex
    bool isCurrent = false; // they came from the document's current content
    QString changedBy;      // who stored the current content
    QDateTime changedAt;    // and when the document last changed
};

// Stored content: a document's current content, or the copy of it kept with
// a log entry (a content version).
struct StoredContent {
    int documentNo = 0;
    std::optional<int> logNo; // empty: the current content
};

// The SHA-256 of the file's bytes, in lower-case hex. Throws
// platform::Failure when the file cannot be read. Keeps the calling
// thread's events flowing while it reads.
QString fileSha256(const QString& path);

// The single database steps of the document operations, each one procedure
// call (or one call and one file step) on the data module's objects, under
// the names the document windows know them by. None of them begins, commits
// or rolls back a transaction: the whole operations (DocumentOperations) and
// the windows do. Every one throws platform::Failure with the server's or
// the file step's message.
//
// Document content passes through in memory only for the step that moves it,
// a large one a chunk at a time; the procedure parameter and the query that
// held it are cleared afterwards.
class DocumentProcedures {
public:
    // New content is compressed at containerLevel.
    DocumentProcedures(data::TDataModule1& dataModule, Session session,
                       CompressionLevel containerLevel = CompressionLevel::Best);

    data::TDataModule1& dataModule() const { return m_dm; }
    const Session& session() const { return m_session; }

    // Adding (usp_i_Document): the file at path as a new "NEW" document of
    // the current category, named by the last part of its path (LocalFileName).
    // `container` is the file's container when it was compressed ahead
    // (compressForAdding); without it the file is compressed here.
    NewDocument AddNewDocument(const QString& path, std::optional<QByteArray> container = std::nullopt);
    // How a file added as a new document is compressed.
    static void compressForAdding(const QString& path, QByteArray& container, CompressionLevel level);
    CompressionLevel containerLevel() const { return m_containerLevel; }

    // One activity-log entry (usp_i_LogTable) for the logged-in user and the
    // current category as it is at this call.
    void WriteActivityLog(int documentNo, const QString& sizeText, const QString& description, const QString& status);
    // WriteActivityLog with the status "OUT".
    void WriteCheckOutLog(int documentNo, const QString& sizeText, const QString& description);

    // Check-out (usp_u_Document): status "OUT" for the logged-in user, content
    // and size unchanged. The server refuses it when rowVersion is no longer
    // the document's ("The row was changed by another user. ...").
    void MarkDocumentOut(int documentNo, const QByteArray& rowVersion);
    // Opens usp_q_Document_Container for the document.
    void OpenDocumentContainer(int documentNo);
    // Writes the check-out log entry, then the content that
    // OpenDocumentContainer opened, expanded, to target (created or
    // replaced). Returns the SHA-256 of the bytes written, as fileSha256.
    QString ExportDocumentContainer(int documentNo, const QString& target, const QString& sizeText,
                                    const QString& description);
    // usp_i_ImportDocList: path on the logged-in user's import list, with the
    // current category.
    void AddImportListEntry(const QString& path, int documentNo);

    // Check-in (usp_u_Document): the file at path as the document's new
    // content, with status and size text, and no row version.
    void UpdateDocumentContainer(int documentNo, const QString& path, const QString& status, const QString& sizeText);

    // The logged-in user's import list (usp_q_ImportDocList), left open: its
    // current row is the entry that DeleteImportListEntry removes.
    void OpenImportList();
    // Makes the entry with this ImportList_No (a list row's caption) current;
    // fails with "Document not found in import list." when there is none.
    void FindImportListEntry(const QString& importListNo);
    // Makes the first entry of the document current; false when it has none.
    bool IsDocumentInImportList(int documentNo);
    // usp_d_ImportDocList for the current entry of the open import list.
    void DeleteImportListEntry();

    // usp_u_Document_Release: gives back the check-out that holderId holds,
    // for the logged-in user, logging description (and the reason, when an
    // administrator releases it). Returns the status the document is back
    // in, "IN" or "NEW".
    QString ReleaseCheckOut(int documentNo, int holderId, const QString& description, const QString& reason,
                            const QByteArray& rowVersion);
    // When the check-out that this import-list entry belonged to was released
    // by an administrator: the message that says who, when and why; else an
    // empty text.
    QString releasedCheckOutMessage(const QString& importListNo, const QString& path);

    // usp_i_Export_Base: the file just written to path, whose bytes hash to
    // contentHash, holds the document's current content (logNo empty) or
    // the version kept with that log entry.
    void RecordExportBase(int documentNo, const QString& path, const QString& contentHash, std::optional<int> logNo);
    // usp_q_Export_Base for the logged-in user; empty when nothing recorded
    // an export to that path (a file exported before vault version 4).
    std::optional<ExportBase> exportBaseOf(int documentNo, const QString& path);
    // usp_u_Document_Check_In_Unchanged: "IN" with its log entry, no new
    // content, the import-list entry removed.
    void CheckInUnchanged(int documentNo, const QString& description, int importListNo);

    // Writes the content version kept with a log entry, expanded, to target;
    // returns the SHA-256 of the bytes written.
    QString ExportContentVersion(int logNo, const QString& target);
    // Writes stored content, expanded, to target (created or replaced), and
    // returns the SHA-256 of the bytes written. The one place that knows how
    // a document's or a version's content is read back from the vault.
    QString WriteStoredContent(const StoredContent& content, const QString& target);

private:
    // Compresses the file into the vault: a content that fits in one chunk
    // comes back whole in `whole` (null result) for the caller to pass as
    // before; a larger one is stored chunk by chunk while it is compressed,
    // and its id comes back.
    QVariant storeContent(const QString& path, QByteArray& whole, CompressionLevel level);

    data::TDataModule1& m_dm;
    Session m_session;
    CompressionLevel m_containerLevel;
};

// Lets pending window events run between the steps of long operations, so
// that windows repaint and the progress window's timer fires.
void ProcessPendingEvents();

} // namespace documents
