#pragma once

#include "data/Backend.h"
#include "data/ConnectionString.h"

#include <memory>

namespace data {

// The schema version this build of the program reads and writes.
constexpr int currentSchemaVersion = 6;

enum class OpenMode {
    ExistingVault, // the database must hold a vault (upgraded step by step if older)
    NewVault,      // the database must be empty; a missing SQLite file is created
    ReadOnly,      // only looks: no upgrade, and the session cannot change the database
};

// Connects to the database the settings name. Throws platform::Failure with a
// readable message when it cannot.
std::unique_ptr<Backend> connectBackend(const ConnectionSettings& settings, OpenMode mode);

// Lays the vault's schema into an empty database; refuses one that holds a vault.
void createVault(Backend& backend, Provider provider);
// Brings an older vault to the current schema, one step at a time; refuses a
// database without a vault or one written by a newer program.
void upgradeVault(Backend& backend, Provider provider);

// What trying a connection found, for the connection dialog's Test.
struct ConnectionTest {
    enum class Outcome {
        Ready,        // a vault of this program's version
        NeedsUpgrade, // an older vault; the real connection upgrades it
        Unusable,     // connected, but no vault, or one of a newer program
        Failed,       // no connection
    };
    Outcome outcome = Outcome::Failed;
    QString message;
};

// Connects read-only, reads which vault version the database holds and says
// so. Never changes the database: no upgrade, no journal switch.
ConnectionTest testConnection(const QString& connectionString);

// The first user of a new vault, of security level 1.
struct Administrator {
    QString login;
    QString password;
    QString callName; // the display name; the login when empty
};

// A category to start a new vault with, so that documents can be added at once.
struct FirstCategory {
    QString description;
    int securityLevel = 1;
};

// Creates a vault with its first administrator, and any first categories,
// in the empty database the settings name. Refuses a database that holds a
// vault, and logins or passwords that the login window could never type.
void initVault(const ConnectionSettings& settings, const Administrator& administrator,
               const QList<FirstCategory>& categories = {});

} // namespace data
