#pragma once

#include "data/Backend.h"

#include <QHash>

#include <memory>
#include <optional>

struct sqlite3;

namespace data {

class SqliteCheckpointer;
class SqliteStatementCache;

// A vault in one SQLite file. The stored procedures are carried out here,
// each inside a savepoint so that it changes all or nothing.
class SqliteBackend : public Backend {
public:
    enum class Open {
        Existing, // the file must be there
        Create,   // a missing file is created, readable and writable by its owner only
        ReadOnly, // the file must be there; nothing in it is ever changed
    };

    SqliteBackend(const QString& path, Open open);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_inTransaction; }

    // How long a write waits for another program's change to finish before it
    // fails with data::messages::vaultBusy(); 10 s unless set.
    void setBusyTimeout(int milliseconds);

    QList<Row> readTable(VaultTable table) override;
    QList<Row> callProcedure(const QString& name, const QList<Argument>& arguments) override;
    QList<Row> inspect(const QString& sql, const QList<Argument>& arguments = {}) override;

    int schemaVersion() override;
    void applySchemaStep(int version, const QString& script) override;

    // How many statements the connection keeps prepared.
    int keptStatementCount() const;
    // Returns once the log's pages asked to go into the vault file are there.
    void waitForCheckpoint();

private:
    using Arguments = QList<Argument>;
    using Procedure = QList<Row> (SqliteBackend::*)(const Arguments&);

    void execute(const char* sql);
    // Starts the open transaction on the file at its first use; see
    // beginTransaction().
    void ensureBegun();
    QByteArray nextRowVersion();

    QList<Row> insertUser(const Arguments& a);
    QList<Row> updateUser(const Arguments& a);
    QList<Row> insertCategory(const Arguments& a);
    QList<Row> updateCategory(const Arguments& a);
    QList<Row> insertDocument(const Arguments& a);
    QList<Row> updateDocument(const Arguments& a);
    QList<Row> documentsOfCategory(const Arguments& a);
    QList<Row> documentContainer(const Arguments& a);
    QList<Row> findDocuments(const Arguments& a);
    // Whether the vault has the document name index (schema version 3 on).
    bool hasNameIndex();
    QList<Row> insertLogEntry(const Arguments& a);
    QList<Row> documentLog(const Arguments& a);
    QList<Row> documentVersions(const Arguments& a);
    QList<Row> versionContainer(const Arguments& a);
    QList<Row> insertImportEntry(const Arguments& a);
    QList<Row> importEntriesOfUser(const Arguments& a);
    QList<Row> deleteImportEntry(const Arguments& a);
    QList<Row> releaseCheckOut(const Arguments& a);
    QList<Row> checkedOutDocuments(const Arguments& a);
    QList<Row> releasedCheckOut(const Arguments& a);
    QList<Row> insertExportBase(const Arguments& a);
    QList<Row> exportBase(const Arguments& a);
    QList<Row> checkInUnchanged(const Arguments& a);
    QList<Row> insertContainerChunk(const Arguments& a);
    QList<Row> insertDocumentChunked(const Arguments& a);
    QList<Row> updateDocumentChunked(const Arguments& a);
    QList<Row> containerChunk(const Arguments& a);

    // usp_i_Document and usp_u_Document, with the content given whole or,
    // chunked, as the id of a content stored in chunks before.
    QList<Row> insertDocumentWith(const Arguments& a, bool chunked);
    QList<Row> updateDocumentWith(const Arguments& a, bool chunked);
    // The content of a container row, joined from its chunks when it has them.
    QByteArray wholeContainer(const QVariant& containerId);
    // Refuses an id that is not a content in chunks that nothing uses yet.
    void checkUnusedChunkedContainer(const Argument& containerId);

    qint64 storeContainer(const QVariant& container);
    void dropUnusedContainer(const QVariant& containerId);
    // After a guarded update changed no row: a stale row version or no row.
    [[noreturn]] void refuseUpdate(const char* existsSql, const QString& entity, const QVariant& key);

    sqlite3* m_db = nullptr;
    std::unique_ptr<SqliteStatementCache> m_statements;
    std::unique_ptr<SqliteCheckpointer> m_checkpointer; // none when read-only
    bool m_inTransaction = false;
    bool m_begun = false; // the open transaction holds the write lock
    bool m_readOnly = false;
    std::optional<bool> m_hasNameIndex;
    QHash<QString, std::pair<Procedure, int>> m_procedures; // with its argument count
};

} // namespace data
