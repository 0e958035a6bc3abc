#pragma once

#include <QString>
#include <QStringList>

namespace data {

enum class Provider { SQLite, PostgreSQL };

// A connection string of the form "Provider=...;Data Source=...;...": keys
// without regard to case, values optionally in double quotes (a doubled quote
// inside stands for one).
struct ConnectionSettings {
    Provider provider = Provider::SQLite;
    QString dataSource; // SQLite: the vault file; PostgreSQL: host name, address or socket folder
    int port = 5432;    // PostgreSQL only
    QString database;   // "Initial Catalog"
    QString user;       // "User ID"
    QString password;   // "Password"
    // PostgreSQL only: "SSL Mode", one of disable, prefer, require and
    // verify-full, handed to the client library as its sslmode; empty leaves
    // the library's default (prefer) and keeps the key out of toString().
    QString sslMode;

    // Throws platform::Failure with a readable message for anything that is
    // not a complete string of a supported provider.
    static ConnectionSettings parse(const QString& connectionString);
    // The accepted "SSL Mode" values, in order of strength.
    static QStringList sslModes();
    // The string again, the password included.
    QString toString() const;
};

} // namespace data
