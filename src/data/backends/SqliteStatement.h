#pragma once

#include "data/Backend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// Throws the connection's last error as a readable failure; a busy, read-only,
// full or failing vault is said to be so in the words of data::messages.
[[noreturn]] void throwSqliteFailure(sqlite3* db, const QString& context = {});

// A prepared statement that lives for one call.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    SqliteStatement(sqlite3* db, const char* sql);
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
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QList<Argument> m_kept;
};

} // namespace data
