/*
 * Checks a vault against a fixed list of named invariants and reports every breach as a fault
 * instead of stopping at the first one. run reads the schema version, then opens a Snapshot so
 * that every later query sees one moment of the vault. It inflates each container once through
 * StoredContainerSource and keeps the sizes for the document and log checks that follow. Checker
 * collects faults and counts into the VaultCheckResult. The sets and maps built from earlier
 * tables (users, categories, documents, import list, kept containers) are what later steps look
 * rows up in, so the steps must keep their order.
 */
#include "documents/operations/VaultCheck.h"

#include "data/Backend.h"
#include "data/LogTexts.h"
#include "data/Vault.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/codec/FileSize.h"
#include "platform/Failure.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace documents {

using data::Argument;
using data::FieldKind;
using data::Row;

namespace {

// The only place that knows how a container's bytes are kept: whole in
// Container.Document_Container, or, for a large content, in Container_Chunk
// with an empty value in Container. One chunk is held at a time.
class StoredContainerSource : public ContainerSource {
public:
    // chunksKept says whether Container_Chunk may hold the bytes; when it is false, only the
    // Container value is ever read.
    StoredContainerSource(data::Backend& backend, qint64 containerId, bool chunksKept)
        : m_backend(backend),
          m_containerId(containerId),
          m_chunksKept(chunksKept)
    {}

    // Each call gives the next piece of the content. The first call reads the whole Container
    // value; a non-empty value, or a vault without chunks, is the whole content, and every later
    // call gives an empty array. An empty value with chunks kept falls through to chunk 0, and
    // each later call reads the next Chunk_No until a chunk is missing, which gives an empty
    // array.
    QByteArray next() override
    {
        if (m_nextChunk < 0) {
            m_nextChunk = 0;
            const QList<Row> whole = m_backend.inspect(
                QStringLiteral("SELECT Document_Container FROM Container WHERE Container_ID = $1"),
                {Argument{FieldKind::Integer, m_containerId}});
            const QByteArray value = whole.isEmpty() ? QByteArray() : whole.first().value(0).toByteArray();
            if (!value.isEmpty() || !m_chunksKept) {
                // Marks the content as given whole, so the next call returns empty instead of
                // reading chunks.
                m_chunksKept = false;
                return value;
            }
        }
        if (!m_chunksKept)
            return {};
        const QList<Row> chunk = m_backend.inspect(
            QStringLiteral("SELECT Data FROM Container_Chunk WHERE Container_ID = $1 AND Chunk_No = $2"),
            {Argument{FieldKind::Integer, m_containerId}, Argument{FieldKind::Integer, m_nextChunk++}});
        return chunk.isEmpty() ? QByteArray() : chunk.first().value(0).toByteArray();
    }

private:
    data::Backend& m_backend;
    const qint64 m_containerId;
    bool m_chunksKept;
    // -1 means nothing has been read yet; from 0 up it is the Chunk_No that the next call reads.
    int m_nextChunk = -1;
};

// The first text of each entry is the id that run passes to fault, and every fault that run raises
// names one of these ids.
const QList<VaultInvariant> invariantList = {
    {QStringLiteral("schema"), QStringLiteral("The vault's schema version is one this program knows.")},
    {QStringLiteral("database"),
     QStringLiteral("SQLite only: PRAGMA integrity_check says ok and PRAGMA foreign_key_check finds nothing.")},
    {QStringLiteral("document-status"), QStringLiteral("A document's status is NEW, IN or OUT.")},
    {QStringLiteral("document-category"), QStringLiteral("A document's category exists.")},
    {QStringLiteral("document-user"),
     QStringLiteral("A document's user (who changed it last; its holder while it is OUT) exists.")},
    {QStringLiteral("document-container"), QStringLiteral("A document has content: its container exists.")},
    {QStringLiteral("check-out"),
     QStringLiteral("A document that is OUT is on its holder's import list (at least one entry of the holder "
                    "names it).")},
    {QStringLiteral("document-size"),
     QStringLiteral("A document's size text is the size text of its content as it inflates.")},
    {QStringLiteral("current-version"),
     QStringLiteral("A document's current content is kept as a version: the latest of its log entries that "
                    "keep content keeps exactly the document's container.")},
    {QStringLiteral("log-document"), QStringLiteral("A log entry's document exists.")},
    {QStringLiteral("log-status"), QStringLiteral("A log entry's status is NEW, IN or OUT.")},
    {QStringLiteral("log-container"),
     QStringLiteral("Only \"New File:\" and \"IN:\" entries keep content, every \"New File:\" entry keeps "
                    "it, and the container an entry keeps exists.")},
    {QStringLiteral("log-size"),
     QStringLiteral("A log entry that keeps content has the size text of that content as it inflates.")},
    {QStringLiteral("container-content"),
     QStringLiteral("Every stored container is exactly one valid zlib stream (it inflates, its checksum is "
                    "right, nothing follows it).")},
    {QStringLiteral("container-used"),
     QStringLiteral("Every stored container is the content of a document or kept by a log entry.")},
    {QStringLiteral("import-list"), QStringLiteral("An import-list entry names an existing document and user.")},
    {QStringLiteral("released-check-out"),
     QStringLiteral("A released check-out names an existing document, and its import-list entry is gone.")},
    {QStringLiteral("export-base"),
     QStringLiteral("A recorded export names an existing document and holds a SHA-256 in 64 hex digits.")},
    {QStringLiteral("row-version"),
     QStringLiteral("Every user, category and document has a row version of 8 bytes that no other row shares.")},
    {QStringLiteral("name-index"),
     QStringLiteral("SQLite only: the name index holds each document's folded name and nothing else.")},
};

const QSet<QString> statuses = {QStringLiteral("NEW"), QStringLiteral("IN"), QStringLiteral("OUT")};

// Shows a field value in a fault message: null as the bare word null and anything else in quotes,
// so a null field and an empty text read differently.
QString quoted(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("null") : QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// A null value stays empty, so callers can tell a missing reference from one that points at a row
// that does not exist.
std::optional<qint64> idOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// One Document row, read once in run and kept so that the import-list and log steps can look
// documents up by number before the documents themselves are checked.
struct Document {
    qint64 no = 0;
    QVariant status;
    std::optional<qint64> categoryNo;
    std::optional<qint64> userId;
    std::optional<qint64> containerId;
    QString sizeText;
};

// The helper that run works through. fault and count append to the result that run returns, and
// rows and ids query the same backend, so every query falls inside the Snapshot.
class Checker {
public:
    Checker(data::Backend& backend, data::Provider provider, VaultCheckResult& result)
        : m_backend(backend),
          m_provider(provider),
          m_result(result)
    {}

    void fault(const QString& invariant, const QString& row, const QString& problem)
    {
        m_result.faults.append(VaultFault{invariant, row, problem});
    }

    QList<Row> rows(const char* sql, const QList<Argument>& arguments = {})
    {
        return m_backend.inspect(QString::fromUtf8(sql), arguments);
    }

    // Only the first column is used, read as an integer; duplicate values collapse into one.
    QSet<qint64> ids(const char* sql)
    {
        QSet<qint64> result;
        for (const Row& row : rows(sql))
            result.insert(row.value(0).toLongLong());
        return result;
    }

    void count(const QString& what, qint64 number) { m_result.counts.append({what, number}); }

    data::Backend& m_backend;
    data::Provider m_provider;
    VaultCheckResult& m_result;
};

// Holds one read transaction open for the check and rolls it back: a
// check must see one moment of a vault that others may be changing.
class Snapshot {
public:
    // The transaction must begin before its isolation is set. If setting it fails, the constructor
    // throws and the destructor never runs, so the rollback has to happen here.
    Snapshot(data::Backend& backend, data::Provider provider) : m_backend(backend)
    {
        m_backend.beginTransaction();
        try {
            if (provider == data::Provider::PostgreSQL)
                m_backend.inspect(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        } catch (...) {
            m_backend.rollback();
            throw;
        }
    }
    // Runs when run returns, also on an exception, so the read transaction does not stay open.
    ~Snapshot()
    {
        try {
            m_backend.rollback();
        } catch (...) {
            // Nothing was changed; a failed rollback loses nothing.
        }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    data::Backend& m_backend;
};

} // namespace

// Compares a stored size text with the text FormatFileSize gives for size, after rewriting both so
// that the non-digits between the whole part and the two decimals become ".". For example, "1,50
// MB" and "1.50 MB" both become "1.50 MB" and match. A text without two decimals and a unit is
// compared as it stands.
bool sizeTextMatches(const QString& stored, quint64 size)
{
    // Only the separator between the whole part and the two decimals
    // varies with the locale; digits and units are always written alike.
    static const QRegularExpression withDecimals(QStringLiteral("^(\\d+)\\D+(\\d\\d)( KB| MB| GB)$"));
    const auto normalized = [](const QString& text) {
        const QRegularExpressionMatch match = withDecimals.match(text);
        return match.hasMatch() ? match.captured(1) + QLatin1Char('.') + match.captured(2) + match.captured(3) : text;
    };
    return normalized(stored) == normalized(FormatFileSize(size));
}

VaultCheck::VaultCheck(data::Backend& backend, data::Provider provider) : m_backend(backend), m_provider(provider) {}

const QList<VaultInvariant>& VaultCheck::invariants()
{
    return invariantList;
}

// Vaults from schema version 5 on may keep a large content in Container_Chunk; older vaults are
// read from the Container value only. run reports an empty result as a container-content fault.
std::optional<quint64> VaultCheck::inflatedSize(qint64 containerId, int schemaVersion)
{
    StoredContainerSource source(m_backend, containerId, /*chunksKept=*/schemaVersion >= 5);
    return ExpandedSizeOf(source);
}

VaultCheckResult VaultCheck::run()
{
    VaultCheckResult result;
    Checker check(m_backend, m_provider, result);
    const bool sqlite = m_provider == data::Provider::SQLite;

    // The version is read before the Snapshot opens. A version below 1 or above
    // currentSchemaVersion ends the check at once with a single schema fault and no counts,
    // because later steps choose tables by version.
    result.schemaVersion = m_backend.schemaVersion();
    if (result.schemaVersion < 1 || result.schemaVersion > data::currentSchemaVersion) {
        check.fault(QStringLiteral("schema"), QStringLiteral("vault_info"),
                    result.schemaVersion < 1
                        ? QStringLiteral("the database holds no Tessivar vault")
                        : QStringLiteral("vault version %1 is newer than this program knows (%2)")
                              .arg(result.schemaVersion)
                              .arg(data::currentSchemaVersion));
        return result;
    }
    const int version = result.schemaVersion;
    // The version-gated steps below all use this one version: the name index from 3, released
    // check-outs and exports from 4, and chunks from 5.
    Snapshot snapshot(m_backend, m_provider);

    if (sqlite) {
        // integrity_check answers with a single "ok" row when the file is sound. Any other answer
        // is reported row by row, each row holding one problem text.
        const QList<Row> integrity = check.rows("PRAGMA integrity_check");
        if (integrity.size() != 1 || integrity.first().value(0).toString() != QLatin1String("ok")) {
            for (const Row& row : integrity)
                check.fault(QStringLiteral("database"), QStringLiteral("integrity_check"), row.value(0).toString());
        }
        // Each foreign_key_check row gives the child table, the child's rowid and the parent table
        // whose row is missing.
        for (const Row& row : check.rows("PRAGMA foreign_key_check"))
            check.fault(QStringLiteral("database"),
                        QStringLiteral("%1 row %2").arg(row.value(0).toString(), row.value(1).toString()),
                        QStringLiteral("refers to a missing row of %1").arg(row.value(2).toString()));
    }

    const QSet<qint64> users = check.ids("SELECT User_ID FROM UserTable");
    const QSet<qint64> categories = check.ids("SELECT Category_No FROM Category");
    check.count(QStringLiteral("users"), users.size());
    check.count(QStringLiteral("categories"), categories.size());

    // Containers first: every later size check needs what they inflate to.
    QList<qint64> containerIds;
    // Ordered by id so that faults and progress follow a stable order.
    for (const Row& row : check.rows("SELECT Container_ID FROM Container ORDER BY Container_ID"))
        containerIds.append(row.value(0).toLongLong());
    // A container that fails to inflate is still entered, with an empty size. Later steps then
    // know it exists and skip only the size comparison, while an id absent from the map means the
    // container is missing.
    QHash<qint64, std::optional<quint64>> inflated;
    inflated.reserve(containerIds.size());
    qint64 done = 0;
    for (qint64 id : containerIds) {
        std::optional<quint64> size = inflatedSize(id, version);
        if (!size)
            check.fault(QStringLiteral("container-content"), QStringLiteral("Container %1").arg(id),
                        QStringLiteral("does not inflate: not exactly one valid zlib stream"));
        inflated.insert(id, size);
        // m_progress is optional. After each container it gets done and total, for example 3 of
        // 40.
        if (m_progress)
            m_progress(++done, containerIds.size());
    }
    check.count(QStringLiteral("containers inflated"), containerIds.size());

    // Documents.
    QHash<qint64, Document> documents;
    // QHash keeps no order, so this list holds Document_No order for the document checks.
    QList<qint64> documentOrder;
    for (const Row& row : check.rows("SELECT Document_No, Document_Status, Category_No, User_ID, Container_ID, "
                                     "Document_File_Size FROM Document ORDER BY Document_No")) {
        Document document{row.value(0).toLongLong(), row.value(1),      idOf(row.value(2)),
                          idOf(row.value(3)),        idOf(row.value(4)), row.value(5).toString()};
        documents.insert(document.no, document);
        documentOrder.append(document.no);
    }
    check.count(QStringLiteral("documents"), documents.size());

    // Import list, by holder and document.
    QSet<QPair<qint64, qint64>> listed;
    // listed holds (holder, document) pairs for the check-out step, and importListNos lets the
    // released check-out step see which entries are still listed.
    const QList<Row> importRows =
        check.rows("SELECT ImportList_No, Document_No, User_ID, ImportList_Path FROM ImportDocList ORDER BY "
                   "ImportList_No");
    QSet<qint64> importListNos;
    for (const Row& row : importRows) {
        const QString where = QStringLiteral("ImportDocList %1").arg(row.value(0).toLongLong());
        importListNos.insert(row.value(0).toLongLong());
        const std::optional<qint64> documentNo = idOf(row.value(1));
        const std::optional<qint64> userId = idOf(row.value(2));
        if (!documentNo || !documents.contains(*documentNo))
            check.fault(QStringLiteral("import-list"), where,
                        QStringLiteral("names document %1, which does not exist").arg(quoted(row.value(1))));
        if (!userId || !users.contains(*userId))
            check.fault(QStringLiteral("import-list"), where,
                        QStringLiteral("belongs to user %1, who does not exist").arg(quoted(row.value(2))));
        // A row with a null id is reported above but adds no pair, so it cannot make an OUT
        // document look listed.
        if (documentNo && userId)
            listed.insert({*userId, *documentNo});
    }
    check.count(QStringLiteral("import-list entries"), importRows.size());

    // The activity log.
    QSet<qint64> usedContainers;
    // Rows come in Log_No order and insert overwrites, so each document ends with the container of
    // its last entry that keeps one. For example, entries 5 and 9 keeping containers 12 and 20
    // leave 20.
    QHash<qint64, qint64> latestKeptContainer; // document -> container of its latest content entry
    const QList<Row> logRows = check.rows("SELECT Log_No, Document_No, Log_Description, Status, Container_ID, "
                                          "Document_File_Size FROM LogTable ORDER BY Log_No");
    for (const Row& row : logRows) {
        const QString where = QStringLiteral("LogTable %1").arg(row.value(0).toLongLong());
        const std::optional<qint64> documentNo = idOf(row.value(1));
        const QString description = row.value(2).toString();
        const std::optional<qint64> containerId = idOf(row.value(4));
        if (!documentNo || !documents.contains(*documentNo))
            check.fault(QStringLiteral("log-document"), where,
                        QStringLiteral("names document %1, which does not exist").arg(quoted(row.value(1))));
        // The isNull test also rejects a null status, whose text form is empty.
        if (!statuses.contains(row.value(3).toString()) || row.value(3).isNull())
            check.fault(QStringLiteral("log-status"), where,
                        QStringLiteral("status %1 is not NEW, IN or OUT").arg(quoted(row.value(3))));
        const bool keepsContent = data::logTexts::keepsContentVersion(description);
        // The container is checked both ways: one kept by an entry that may not keep content, and
        // none kept by a "New File:" entry.
        if (containerId && !keepsContent)
            check.fault(QStringLiteral("log-container"), where,
                        QStringLiteral("\"%1\" keeps content, which only \"New File:\" and \"IN:\" entries do")
                            .arg(description));
        if (!containerId && description.startsWith(data::logTexts::newFile))
            check.fault(QStringLiteral("log-container"), where, QStringLiteral("a \"New File:\" entry keeps no content"));
        if (!containerId)
            continue;
        // A container is marked used even when it is missing, so container-used reports only
        // stored containers that nothing points at.
        usedContainers.insert(*containerId);
        if (documentNo)
            latestKeptContainer.insert(*documentNo, *containerId);
        const auto size = inflated.constFind(*containerId);
        if (size == inflated.cend()) {
            check.fault(QStringLiteral("log-container"), where,
                        QStringLiteral("keeps container %1, which does not exist").arg(*containerId));
        } else if (size.value() && !sizeTextMatches(row.value(5).toString(), *size.value())) {
            check.fault(QStringLiteral("log-size"), where,
                        QStringLiteral("size text %1, but its content inflates to %2 bytes (%3)")
                            .arg(quoted(row.value(5)))
                            .arg(*size.value())
                            .arg(FormatFileSize(*size.value())));
        }
    }
    check.count(QStringLiteral("log entries"), logRows.size());

    for (qint64 no : documentOrder) {
        const Document& document = documents[no];
        const QString where = QStringLiteral("Document %1").arg(no);
        if (!statuses.contains(document.status.toString()) || document.status.isNull())
            check.fault(QStringLiteral("document-status"), where,
                        QStringLiteral("status %1 is not NEW, IN or OUT").arg(quoted(document.status)));
        if (!document.categoryNo || !categories.contains(*document.categoryNo))
            check.fault(QStringLiteral("document-category"), where, QStringLiteral("its category does not exist"));
        if (!document.userId || !users.contains(*document.userId))
            check.fault(QStringLiteral("document-user"), where,
                        document.userId ? QStringLiteral("user %1 does not exist").arg(*document.userId)
                                        : QStringLiteral("it has no user"));
        // Only an OUT document with a user is matched against the import list; a missing user is
        // already a document-user fault.
        if (document.status.toString() == QLatin1String("OUT") && document.userId &&
            !listed.contains({*document.userId, no}))
            check.fault(QStringLiteral("check-out"), where,
                        QStringLiteral("is OUT to user %1, whose import list does not name it").arg(*document.userId));
        // Without a container the size and version checks have nothing to compare, so the
        // document's remaining checks are skipped.
        if (!document.containerId) {
            check.fault(QStringLiteral("document-container"), where, QStringLiteral("it has no content"));
            continue;
        }
        usedContainers.insert(*document.containerId);
        const auto size = inflated.constFind(*document.containerId);
        if (size == inflated.cend()) {
            check.fault(QStringLiteral("document-container"), where,
                        QStringLiteral("its container %1 does not exist").arg(*document.containerId));
            continue;
        }
        if (size.value() && !sizeTextMatches(document.sizeText, *size.value()))
            check.fault(QStringLiteral("document-size"), where,
                        QStringLiteral("size text \"%1\", but its content inflates to %2 bytes (%3)")
                            .arg(document.sizeText)
                            .arg(*size.value())
                            .arg(FormatFileSize(*size.value())));
        // The latest content-keeping log entry must keep the very container the document now has;
        // having no such entry at all is also a fault.
        const auto kept = latestKeptContainer.constFind(no);
        if (kept == latestKeptContainer.cend())
            check.fault(QStringLiteral("current-version"), where,
                        QStringLiteral("no log entry keeps its current content"));
        else if (kept.value() != *document.containerId)
            check.fault(QStringLiteral("current-version"), where,
                        QStringLiteral("its content is container %1, but its latest version is container %2")
                            .arg(*document.containerId)
                            .arg(kept.value()));
    }

    // Runs after both the log and the documents have added to usedContainers.
    for (qint64 id : containerIds) {
        if (!usedContainers.contains(id))
            check.fault(QStringLiteral("container-used"), QStringLiteral("Container %1").arg(id),
                        QStringLiteral("no document or log entry uses it"));
    }

    // Released_Check_Out and Export_Base are read only from schema version 4 on.
    if (version >= 4) {
        const QList<Row> released =
            check.rows("SELECT ImportList_No, Document_No FROM Released_Check_Out ORDER BY ImportList_No");
        for (const Row& row : released) {
            const QString where = QStringLiteral("Released_Check_Out %1").arg(row.value(0).toLongLong());
            // A released entry's ImportList_No must no longer be among the import-list rows read
            // earlier.
            if (importListNos.contains(row.value(0).toLongLong()))
                check.fault(QStringLiteral("released-check-out"), where,
                            QStringLiteral("its import-list entry is still listed"));
            if (!documents.contains(row.value(1).toLongLong()))
                check.fault(QStringLiteral("released-check-out"), where,
                            QStringLiteral("names document %1, which does not exist").arg(quoted(row.value(1))));
        }
        check.count(QStringLiteral("released check-outs"), released.size());

        // Lowercase only: 64 hex digits that include any uppercase letter fail.
        static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
        const QList<Row> exports =
            check.rows("SELECT Export_No, Document_No, Content_Hash FROM Export_Base ORDER BY Export_No");
        for (const Row& row : exports) {
            const QString where = QStringLiteral("Export_Base %1").arg(row.value(0).toLongLong());
            if (!documents.contains(row.value(1).toLongLong()))
                check.fault(QStringLiteral("export-base"), where,
                            QStringLiteral("names document %1, which does not exist").arg(quoted(row.value(1))));
            if (!sha256.match(row.value(2).toString()).hasMatch())
                check.fault(QStringLiteral("export-base"), where,
                            QStringLiteral("hash %1 is not a SHA-256 in hex").arg(quoted(row.value(2))));
        }
        check.count(QStringLiteral("recorded exports"), exports.size());
    }

    // Maps each 8-byte row version to the first row seen with it, across users, categories and
    // documents together, so a clash between tables is also found.
    QHash<QByteArray, QString> versionOwners;
    const QList<Row> versions =
        check.rows("SELECT 'UserTable', User_ID, \"timestamp\" FROM UserTable UNION ALL "
                   "SELECT 'Category', Category_No, \"timestamp\" FROM Category UNION ALL "
                   "SELECT 'Document', Document_No, \"timestamp\" FROM Document");
    for (const Row& row : versions) {
        const QString where = QStringLiteral("%1 %2").arg(row.value(0).toString()).arg(row.value(1).toLongLong());
        const QByteArray rowVersion = row.value(2).toByteArray();
        // A version of the wrong length is reported and kept out of the map, so it cannot also
        // raise a sharing fault.
        if (rowVersion.size() != 8) {
            check.fault(QStringLiteral("row-version"), where,
                        QStringLiteral("its row version has %1 bytes").arg(rowVersion.size()));
            continue;
        }
        const auto owner = versionOwners.constFind(rowVersion);
        // The first owner stays in the map, and every later row with the same bytes is reported
        // against it.
        if (owner != versionOwners.cend())
            check.fault(QStringLiteral("row-version"), where,
                        QStringLiteral("shares its row version with %1").arg(owner.value()));
        else
            versionOwners.insert(rowVersion, where);
    }
    check.count(QStringLiteral("row versions"), versions.size());

    if (sqlite && version >= 3) {
        // The left join finds documents that have no index row or whose folded name differs. IS
        // NOT treats two nulls as equal, so a null on only one side counts as different.
        for (const Row& row : check.rows("SELECT d.Document_No FROM Document d LEFT JOIN Document_Name_Index i "
                                         "ON i.rowid = d.Document_No WHERE i.rowid IS NULL OR "
                                         "i.Folded_Name IS NOT tessivar_fold_case(d.Document_Filename)"))
            check.fault(QStringLiteral("name-index"), QStringLiteral("Document %1").arg(row.value(0).toLongLong()),
                        QStringLiteral("the name index does not hold its folded name"));
        // Checks the opposite direction: index rows whose rowid is no existing Document_No.
        for (const Row& row : check.rows("SELECT rowid FROM Document_Name_Index WHERE rowid NOT IN "
                                         "(SELECT Document_No FROM Document)"))
            check.fault(QStringLiteral("name-index"),
                        QStringLiteral("Document_Name_Index %1").arg(row.value(0).toLongLong()),
                        QStringLiteral("names a document that does not exist"));
    }
    return result;
}

} // namespace documents
