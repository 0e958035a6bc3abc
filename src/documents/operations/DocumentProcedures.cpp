/*
 * Implements the single database steps that DocumentProcedures declares: each one sets the
 * parameters of one of the data module's procedures and executes or opens it, inside whatever
 * transaction the caller holds. Content goes into the vault through storeContent, which compresses
 * the file through a ChunkedContainerWriter and stores each chunk it hands over, all under the
 * container id the first chunk returned. Content comes back through openContainerChunks, which
 * opens chunk 0, then VaultChunks, which reads the rest one query at a time, and then
 * expandHashed, which writes the expanded file while hashing it. That hash matches fileSha256 of
 * the written file, so RecordExportBase and exportBaseOf can later tell whether a checked-in file
 * still holds exactly what an export wrote. ProcessPendingEvents runs between the slow steps so
 * windows keep repainting.
 */
#include "documents/operations/DocumentProcedures.h"

#include "data/DataModule.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/codec/FileSize.h"
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QLocale>

#include <memory>
#include <utility>

#include <openssl/evp.h>

namespace documents {

using platform::Failure;

namespace {

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them,
// several times faster than QCryptographicHash's; every check-out and
// check-in runs a whole file through it.
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        // When allocation or initialisation fails, the unique_ptr member is already built, so the
        // context is freed by EVP_MD_CTX_free before the Failure leaves the constructor.
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
            throw Failure(QStringLiteral("Out of memory"));
    }
    // Bytes are hashed in call order, so feeding a file in pieces gives the same digest as feeding
    // it in one call.
    void add(const void* bytes, std::size_t size) { EVP_DigestUpdate(m_context.get(), bytes, size); }
    // Lower-case hex.
    QString hex()
    {
        // EVP_MAX_MD_SIZE fits any digest; for SHA-256, length comes back as 32, which gives 64
        // hex characters.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context.get(), digest, &length);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> m_context;
};

// Contents travel to and from the vault in chunks of this size: far below
// what one value may hold on either engine, and small enough that the
// client and the server each keep only a few of them in memory, whatever
// the file's size.
constexpr std::size_t ContainerChunkSize = std::size_t(4) << 20;

// The chunks of one content, read one at a time with usp_q_Container_Chunk.
// The first is read by the step that opened the query; each is taken out of
// the result and the query closed, so that no result keeps a chunk alive.
class VaultChunks : public ContainerSource {
public:
    // The query must already be open at chunk 0 (openContainerChunks does this). `missing` is the
    // message thrown when that first result has no row.
    VaultChunks(data::StoredProcedure& query, QString missing) : m_query(query), m_missing(std::move(missing)) {}

    QByteArray next() override
    {
        // After the chunk flagged Last_Chunk, or after an empty result, every call returns an
        // empty array, and that ends the stream for the expander.
        if (m_last)
            return {};
        // Only later chunks reopen the query. The document and log parameters set by
        // openContainerChunks stay as they are; for example, after chunks 0 and 1 have been taken,
        // m_chunkNo is 2 and the query reopens with ii_Chunk_No 2.
        if (m_chunkNo > 0) {
            m_query.setParam(data::params::usp_q_Container_Chunk::ii_Chunk_No, m_chunkNo);
            m_query.open();
            ProcessPendingEvents();
        }
        if (m_query.isEmpty()) {
            m_query.close();
            // A content that ends before its last chunk reads as cut short.
            if (m_chunkNo == 0)
                throw Failure(m_missing);
            // An empty result after at least one chunk ends the stream, the same as a Last_Chunk
            // flag on the previous chunk.
            m_last = true;
            return {};
        }
        m_query.first();
        // The chunk is copied out before close() so that the result set can be released while the
        // expander works on the bytes.
        QByteArray chunk = m_query.value(QStringLiteral("Chunk")).toByteArray();
        // A nonzero Last_Chunk lets the next call return empty without running another query.
        m_last = m_query.value(QStringLiteral("Last_Chunk")).toInt() != 0;
        m_query.close();
        ++m_chunkNo;
        return chunk;
    }
    // Called by the expander while it waits, so window events keep running during long reads.
    void waiting() override { ProcessPendingEvents(); }

private:
    data::StoredProcedure& m_query;
    QString m_missing;
    int m_chunkNo = 0;
    bool m_last = false;
};

// Callers pass a document number with a null log number for current content, or a null document
// number with a log number for a content version.
void openContainerChunks(data::StoredProcedure& query, const QVariant& documentNo, const QVariant& logNo)
{
    using P = data::params::usp_q_Container_Chunk;
    // The query is closed first so that the new parameters apply to a fresh open rather than to a
    // result that is still open.
    query.close();
    query.setParam(P::ii_Document_No, documentNo);
    query.setParam(P::ii_Log_No, logNo);
    query.setParam(P::ii_Chunk_No, 0);
    query.open();
}

// Expands the container to target and returns the SHA-256 of the bytes
// written, as fileSha256 would give it for the file.
QString expandHashed(ContainerSource& container, const QString& target)
{
    Sha256 hash;
    // The callback receives the expanded bytes as they are written to target, so the hash covers
    // exactly the file's contents.
    ExpandContainerToFile(target, container, [&hash](const std::uint8_t* bytes, std::size_t size) { hash.add(bytes, size); });
    return hash.hex();
}

// Runs a procedure that carries a document container, then drops the
// parameter's copy of it, also when the call fails.
void executeWithContainer(data::StoredProcedure& procedure, int containerParameter)
{
    // Release's destructor runs both when execProc returns and when it throws, so the parameter
    // never keeps the compressed content alive after the call.
    struct Release {
        data::StoredProcedure& procedure;
        int containerParameter;
        ~Release() { procedure.setParam(containerParameter, QVariant()); }
    } release{procedure, containerParameter};
    procedure.execProc();
}

} // namespace

void ProcessPendingEvents()
{
    // Without a QCoreApplication instance there is no event loop, and the call does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

DocumentProcedures::DocumentProcedures(data::TDataModule1& dataModule, Session session,
                                       CompressionLevel containerLevel)
    : m_dm(dataModule),
      m_session(std::move(session)),
      m_containerLevel(containerLevel)
{}

void DocumentProcedures::compressForAdding(const QString& path, QByteArray& container, CompressionLevel level)
{
    // Builds the whole container in memory, unlike storeContent, which sends a large content in
    // chunks while compressing it.
    CompressFileToContainer(path, container, level);
}

QVariant DocumentProcedures::storeContent(const QString& path, QByteArray& whole, CompressionLevel level)
{
    using P = data::params::usp_i_Container_Chunk;
    data::StoredProcedure& proc = m_dm.usp_i_Container_Chunk;
    // Starts null: the first chunk is stored without an id, and the server's oi_Container_ID then
    // ties every later chunk to the same content.
    QVariant containerId;
    int chunkNo = 0;
    // The procedure is closed before each call so that every chunk starts from freshly set
    // parameters; chunkNo numbers the chunks 0, 1, 2 and so on in the order they are stored.
    const auto store = [&](const QByteArray& chunk) {
        proc.close();
        proc.setParam(P::ii_Container_ID, containerId);
        proc.setParam(P::ii_Chunk_No, chunkNo);
        proc.setParam(P::iim_Chunk, chunk);
        executeWithContainer(proc, P::iim_Chunk);
        containerId = proc.param(P::oi_Container_ID);
        ++chunkNo;
        ProcessPendingEvents();
    };
    ChunkedContainerWriter writer(ContainerChunkSize, store, &ProcessPendingEvents);
    CompressFileToContainer(path, writer, level);
    // When the writer stored nothing, the whole container is still pending. It goes back in
    // `whole` with a null id, and the caller then uses the unchunked procedure.
    if (writer.storedChunks() == 0) {
        whole = writer.pending();
        return {};
    }
    // The bytes still pending after compression go as the final chunk, and containerId then names
    // the complete content.
    store(writer.pending());
    return containerId;
}

NewDocument DocumentProcedures::AddNewDocument(const QString& path, std::optional<QByteArray> container)
{
    // usp_i_Document_Chunked takes the same parameters, the content's id in
    // place of the content.
    using P = data::params::usp_i_Document;
    // The assertion keeps the container parameter at the same index in both procedures, so the
    // single set of setParam calls below works for whichever one is chosen.
    static_assert(int(P::iim_Document_Container) == int(data::params::usp_i_Document_Chunked::ii_Container_ID));
    // A container compressed ahead (the small files of a batch) goes whole;
    // otherwise the file is compressed here, a large one stored in chunks.
    QByteArray whole;
    QVariant containerId;
    // std::exchange moves the container out and leaves the caller's optional holding an empty
    // array, so only one copy of the content stays alive.
    if (container)
        whole = std::exchange(*container, QByteArray());
    else
        containerId = storeContent(path, whole, m_containerLevel);
    // A null id means storeContent returned the content whole (or a container was passed in), so
    // the plain usp_i_Document is used.
    const bool chunked = !containerId.isNull();
    data::StoredProcedure& proc = chunked ? m_dm.usp_i_Document_Chunked : m_dm.usp_i_Document;
    proc.close();
    proc.setParam(P::ii_Category_No, m_session.categoryNo());
    proc.setParam(P::ivc_Document_Filename, LocalFileName(path));
    proc.setParam(P::ivc_Document_Status, QStringLiteral("NEW"));
    proc.setParam(P::iim_Document_Container, chunked ? containerId : QVariant(std::exchange(whole, QByteArray())));
    proc.setParam(P::ii_User_ID, m_session.userId);
    ProcessPendingEvents();
    // The size text is taken from the file on disk, not from the compressed container.
    const QString sizeText = FormatFileSize(FileSizeOf(path));
    ProcessPendingEvents();
    proc.setParam(P::ivc_Document_File_Size, sizeText);
    ProcessPendingEvents();
    executeWithContainer(proc, P::iim_Document_Container);
    // The new document's number is read from the output parameter once the procedure has run.
    return NewDocument{proc.param(P::oi_Document_No).toInt(), sizeText};
}

void DocumentProcedures::WriteActivityLog(int documentNo, const QString& sizeText, const QString& description,
                                          const QString& status)
{
    using P = data::params::usp_i_LogTable;
    data::StoredProcedure& proc = m_dm.usp_i_LogTable;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ivc_Log_Description, description);
    proc.setParam(P::ivc_Document_File_Size, sizeText);
    proc.setParam(P::ii_User_ID, m_session.userId);
    // A user may see no category at all (one was raised above the user's
    // level after an export); the entry then records none, and the user can
    // still check the document in.
    proc.setParam(P::ii_Category_No, m_session.currentCategoryNo ? QVariant(*m_session.currentCategoryNo) : QVariant());
    proc.setParam(P::ivc_Status, status);
    proc.execProc();
}

void DocumentProcedures::WriteCheckOutLog(int documentNo, const QString& sizeText, const QString& description)
{
    WriteActivityLog(documentNo, sizeText, description, QStringLiteral("OUT"));
}

void DocumentProcedures::MarkDocumentOut(int documentNo, const QByteArray& rowVersion)
{
    using P = data::params::usp_u_Document;
    data::StoredProcedure& proc = m_dm.usp_u_Document;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ivc_Document_Status, QStringLiteral("OUT"));
    // The same object carries a check-in's content: both are set to null
    // here, or the last check-in's content and size would be stored again.
    proc.setParam(P::iim_Document_Container, QVariant());
    proc.setParam(P::ivc_Document_File_Size, QVariant());
    proc.setParam(P::ii_User_ID, m_session.userId);
    // The row version read by the caller goes to the server, which refuses the change when the
    // document has changed since.
    proc.setParam(P::its_Timestamp, rowVersion);
    proc.execProc();
}

void DocumentProcedures::OpenDocumentContainer(int documentNo)
{
    // A null log number selects the document's current content rather than a version.
    openContainerChunks(m_dm.usp_q_Container_Chunk, documentNo, QVariant());
}

QString DocumentProcedures::ExportDocumentContainer(int documentNo, const QString& target, const QString& sizeText,
                                                    const QString& description)
{
    // The log entry uses usp_i_LogTable, a different object from the chunk query, so the query
    // that OpenDocumentContainer opened stays open at chunk 0 for VaultChunks.
    WriteCheckOutLog(documentNo, sizeText, description);
    ProcessPendingEvents();
    VaultChunks container(m_dm.usp_q_Container_Chunk,
                          QStringLiteral("Document %1 has no stored content.").arg(documentNo));
    return expandHashed(container, target);
}

void DocumentProcedures::AddImportListEntry(const QString& path, int documentNo)
{
    using P = data::params::usp_i_ImportDocList;
    data::StoredProcedure& proc = m_dm.usp_i_ImportDocList;
    proc.close();
    proc.setParam(P::ivc_ImportList_Path, path);
    proc.setParam(P::ii_Category_No, m_session.categoryNo());
    proc.setParam(P::ii_User_ID, m_session.userId);
    proc.setParam(P::ii_Document_No, documentNo);
    proc.execProc();
}

void DocumentProcedures::UpdateDocumentContainer(int documentNo, const QString& path, const QString& status,
                                                 const QString& sizeText)
{
    // usp_u_Document_Chunked takes the same parameters, the content's id in
    // place of the content.
    using P = data::params::usp_u_Document;
    static_assert(int(P::iim_Document_Container) == int(data::params::usp_u_Document_Chunked::ii_Container_ID));
    QByteArray whole;
    // Unlike AddNewDocument, there is no path for a container compressed ahead: the file is always
    // compressed here.
    const QVariant containerId = storeContent(path, whole, m_containerLevel);
    const bool chunked = !containerId.isNull();
    data::StoredProcedure& proc = chunked ? m_dm.usp_u_Document_Chunked : m_dm.usp_u_Document;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ivc_Document_Status, status);
    proc.setParam(P::iim_Document_Container, chunked ? containerId : QVariant(std::exchange(whole, QByteArray())));
    proc.setParam(P::ivc_Document_File_Size, sizeText);
    proc.setParam(P::ii_User_ID, m_session.userId);
    proc.setParam(P::its_Timestamp, QVariant());
    executeWithContainer(proc, P::iim_Document_Container);
}

void DocumentProcedures::OpenImportList()
{
    data::StoredProcedure& proc = m_dm.usp_q_ImportDocList;
    proc.close();
    proc.setParam(data::params::usp_q_ImportDocList::ii_User_ID, m_session.userId);
    proc.open();
}

void DocumentProcedures::FindImportListEntry(const QString& importListNo)
{
    // locate() moves the open query's current row, and DeleteImportListEntry acts on that row.
    if (!m_dm.usp_q_ImportDocList.locate(QStringLiteral("ImportList_No"), importListNo))
        throw Failure(QStringLiteral("Document not found in import list."));
}

bool DocumentProcedures::IsDocumentInImportList(int documentNo)
{
    // Returns false instead of throwing, so callers can branch on whether the user already has an
    // entry for the document.
    return m_dm.usp_q_ImportDocList.locate(QStringLiteral("Document_No"), documentNo);
}

void DocumentProcedures::DeleteImportListEntry()
{
    // Reads ImportList_No from whichever row is current, so OpenImportList and then
    // FindImportListEntry or IsDocumentInImportList must have positioned the query first.
    const QVariant entry = m_dm.usp_q_ImportDocList.value(QStringLiteral("ImportList_No"));
    data::StoredProcedure& proc = m_dm.usp_d_ImportDocList;
    proc.close();
    proc.setParam(data::params::usp_d_ImportDocList::ii_ImportList_No, entry);
    proc.execProc();
}

QString DocumentProcedures::ExportContentVersion(int logNo, const QString& target)
{
    // The document number 0 goes unused, because a set logNo selects the version and sends a null
    // document number.
    return WriteStoredContent(StoredContent{0, logNo}, target);
}

QString DocumentProcedures::WriteStoredContent(const StoredContent& content, const QString& target)
{
    // With logNo set, the version is read and documentNo is sent as null; without it, the current
    // content is read and the log parameter is null.
    const QString missing = content.logNo
                                ? QStringLiteral("Log entry %1 keeps no stored content.").arg(*content.logNo)
                                : QStringLiteral("Document %1 has no stored content.").arg(content.documentNo);
    openContainerChunks(m_dm.usp_q_Container_Chunk, content.logNo ? QVariant() : QVariant(content.documentNo),
                        content.logNo ? QVariant(*content.logNo) : QVariant());
    ProcessPendingEvents();
    VaultChunks container(m_dm.usp_q_Container_Chunk, missing);
    return expandHashed(container, target);
}

QString DocumentProcedures::ReleaseCheckOut(int documentNo, int holderId, const QString& description,
                                            const QString& reason, const QByteArray& rowVersion)
{
    using P = data::params::usp_u_Document_Release;
    data::StoredProcedure& proc = m_dm.usp_u_Document_Release;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ii_Holder_ID, holderId);
    proc.setParam(P::ii_User_ID, m_session.userId);
    proc.setParam(P::ivc_Log_Description, description);
    proc.setParam(P::ii_Category_No, m_session.currentCategoryNo ? QVariant(*m_session.currentCategoryNo) : QVariant());
    // An empty reason is sent as null, and so is an empty row version.
    proc.setParam(P::ivc_Reason, reason.isEmpty() ? QVariant() : QVariant(reason));
    proc.setParam(P::its_Timestamp, rowVersion.isEmpty() ? QVariant() : QVariant(rowVersion));
    proc.execProc();
    return proc.param(P::ovc_Document_Status).toString();
}

QString DocumentProcedures::releasedCheckOutMessage(const QString& importListNo, const QString& path)
{
    using P = data::params::usp_q_Released_Check_Out;
    data::StoredProcedure& query = m_dm.usp_q_Released_Check_Out;
    query.close();
    // The caption is converted to a number; text that is not a number becomes 0.
    query.setParam(P::ii_ImportList_No, importListNo.toInt());
    query.open();
    // No row means no administrator released the check-out. The empty text that comes back lets
    // the check-in go on.
    if (query.isEmpty()) {
        query.close();
        return {};
    }
    query.first();
    const QString by = query.text(QStringLiteral("User_Call_Name"));
    // The release time is shown in local time, in the locale's short format.
    const QDateTime at = query.value(QStringLiteral("Released_At")).toDateTime().toLocalTime();
    const QString reason = query.text(QStringLiteral("Reason"));
    query.close();
    // For example: "report.docx cannot be checked in: its check-out was released by Ann on …",
    // then " (reason: …)" when a reason was given, then the closing sentence.
    QString message = QStringLiteral("%1 cannot be checked in: its check-out was released by %2 on %3")
                          .arg(StoredPathFileName(path), by, QLocale().toString(at, QLocale::ShortFormat));
    if (!reason.isEmpty())
        message += QStringLiteral(" (reason: %1)").arg(reason);
    message += QStringLiteral(". Your file has been left as it is.");
    return message;
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    Sha256 hash;
    // The file is read 1 MiB at a time into one reused buffer, so memory stays the same whatever
    // the file's size; the buffer is left uninitialised because each read overwrites it.
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        // A negative count from read() is a read error, and 0 is the end of the file.
        if (got < 0)
            throw Failure(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        hash.add(buffer.constData(), std::size_t(got));
        // A megabyte takes about a millisecond; a large file, a second.
        ProcessPendingEvents();
    }
    return hash.hex();
}

void DocumentProcedures::RecordExportBase(int documentNo, const QString& path, const QString& contentHash,
                                          std::optional<int> logNo)
{
    using P = data::params::usp_i_Export_Base;
    data::StoredProcedure& proc = m_dm.usp_i_Export_Base;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ii_User_ID, m_session.userId);
    proc.setParam(P::ivc_Export_Path, path);
    proc.setParam(P::ivc_Content_Hash, contentHash);
    // A null log number records that the file holds the document's current content.
    proc.setParam(P::ii_Log_No, logNo ? QVariant(*logNo) : QVariant());
    proc.execProc();
}

std::optional<ExportBase> DocumentProcedures::exportBaseOf(int documentNo, const QString& path)
{
    using P = data::params::usp_q_Export_Base;
    data::StoredProcedure& query = m_dm.usp_q_Export_Base;
    query.close();
    query.setParam(P::ii_Document_No, documentNo);
    query.setParam(P::ii_User_ID, m_session.userId);
    query.setParam(P::ivc_Export_Path, path);
    query.open();
    std::optional<ExportBase> base;
    // No row means no export to this path was recorded, and the empty optional tells the caller
    // so.
    if (!query.isEmpty()) {
        query.first();
        // Is_Current counts as true only when its value is exactly 1.
        base = ExportBase{
            query.text(QStringLiteral("Content_Hash")), query.value(QStringLiteral("Is_Current")).toInt() == 1,
            query.text(QStringLiteral("Changed_By")), query.value(QStringLiteral("Changed_At")).toDateTime()};
    }
    // The query is closed whether or not a row was found, so no result stays open.
    query.close();
    return base;
}

void DocumentProcedures::CheckInUnchanged(int documentNo, const QString& description, int importListNo)
{
    using P = data::params::usp_u_Document_Check_In_Unchanged;
    // A single server call sets the status, writes the log entry and deletes the import-list
    // entry, so no content is sent.
    data::StoredProcedure& proc = m_dm.usp_u_Document_Check_In_Unchanged;
    proc.close();
    proc.setParam(P::ii_Document_No, documentNo);
    proc.setParam(P::ii_User_ID, m_session.userId);
    proc.setParam(P::ivc_Log_Description, description);
    proc.setParam(P::ii_Category_No, m_session.categoryNo());
    proc.setParam(P::ii_ImportList_No, importListNo);
    proc.execProc();
}

} // namespace documents
