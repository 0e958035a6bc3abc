#pragma once

#include "data/Backend.h"

#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// Throws the connection's last error as a readable failure; a busy, read-only,
// full or failing vault is said to be so in the words of data::messages.
[[noreturn]] void throwSqliteFailure(sqlite3* db, const QString& context = {});

// Statements prepared once per connection, one per SQL text: preparing
// costs more than running most of the vault's short statements. A statement
// lent out is reset and its bindings cleared when it comes back, so it holds
// no lock and no caller's buffer between calls.
class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3* db) : m_db(db) {}
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    sqlite3* database() const { return m_db; }
    // The statement kept for this text, prepared on first use; null while
    // it is lent out already (the caller then prepares its own).
    sqlite3_stmt* lend(const QByteArray& sql);
    void giveBack(sqlite3_stmt* statement);
    // Finalizes every kept statement, e.g. before the schema changes; one
    // lent out is finalized when it comes back.
    void clear();
    int size() const { return int(m_kept.size()); }

private:
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool lent = false;
    };
    sqlite3* m_db;
    QHash<QByteArray, Kept> m_kept;
};

// A prepared statement for one call: its own, or one borrowed from a cache.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    SqliteStatement(sqlite3* db, const char* sql);
    SqliteStatement(SqliteStatementCache& cache, const QString& sql);
    SqliteStatement(SqliteStatementCache& cache, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds parameter `index` (from 1). Blobs are bound without a copy, so
    // the argument must outlive the statement.
    SqliteStatement& bind(int index, const Argument& argument);
    // Binds a value the statement keeps itself.
    SqliteStatement& bind(int index, FieldKind kind, const QVariant& value);

    // Steps once; true while a row is ready.
    bool step();
    // Steps to the end.
    void run();

    QVariant column(int index, FieldKind kind) const;
    // The current row, each value as SQLite stores it: qint64, double,
    // QString, QByteArray or null.
    Row storedRow() const;
    // The remaining rows, one value per kind.
    QList<Row> rows(const QList<FieldKind>& kinds);

private:
    void prepare(const QByteArray& sql);

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    SqliteStatementCache* m_cache = nullptr; // set while m_statement is borrowed
    QList<Argument> m_kept;
};

} // namespace data
