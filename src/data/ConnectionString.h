#pragma once

#include <QString>

namespace data {

enum class Provider { SQLite, PostgreSQL };

// A connection string of the form "Provider=...;Data Source=...;...": keys
// without regard to case, values optionally in double quotes (a doubled quote
// inside stands for one).
struct ConnectionSettings {
    Provider provider = Provider::SQLite;
    QString dataSource;   // SQLite: the vault file; PostgreSQL: host name, address or socket folder
    int port = 5432;      // PostgreSQL only
    QString database;     // "Initial Catalog"
    QString user;         // "User ID"
    QString password;     // "Password"

    // Throws platform::Failure with a readable message for anything that is
    // not a complete string of a supported provider.
    static ConnectionSettings parse(const QString& connectionString);
    // The string again, the password included.
    QString toString() const;
};

} // namespace data
