#pragma once

#include "data/Backend.h"
#include "data/ConnectionString.h"

#include <QTemporaryDir>

#include <memory>

namespace data::testing {

// A fresh, empty vault for one test: an SQLite file in a throwaway folder, or
// a new database on the PostgreSQL server that TESSIVAR_TEST_PG names (a
// connection string for a role that may create databases). Dropped again at
// the end of the test.
class TestVault {
public:
    // Whether the PostgreSQL test server is configured at all.
    static bool postgresConfigured();

    enum class Contents { Vault, EmptyDatabase };

    // Throws platform::Failure when the vault cannot be made. An empty
    // database is for tests that lay the vault themselves; on SQLite its file
    // does not exist yet.
    explicit TestVault(Provider provider, Contents contents = Contents::Vault);
    ~TestVault();
    TestVault(const TestVault&) = delete;
    TestVault& operator=(const TestVault&) = delete;

    Provider provider() const { return m_settings.provider; }
    const ConnectionSettings& settings() const { return m_settings; }
    QString connectionString() const { return m_settings.toString(); }
    // A new connection to the vault.
    std::unique_ptr<Backend> connect() const;

private:
    QTemporaryDir m_folder;
    ConnectionSettings m_settings;
    QString m_serverString;
};

// The "provider" column of a test run once per backend; for initTestCase_data().
void addBackendRows();

// Lays the schema steps up to and including `version` on an empty database,
// as the programs of that vault version left it; for upgrade tests.
void layVaultAtVersion(Backend& backend, Provider provider, int version);

} // namespace data::testing

// Skips a PostgreSQL row when no test server is configured; use in init().
#define SKIP_UNLESS_BACKEND(provider)                                                                                  \
    do {                                                                                                               \
        if ((provider) == int(data::Provider::PostgreSQL) && !data::testing::TestVault::postgresConfigured())          \
            QSKIP("TESSIVAR_TEST_PG is not set; PostgreSQL rows are skipped");                                         \
    } while (false)

// The same for a test that needs the row's provider no further; in init().
#define SKIP_UNCONFIGURED_BACKEND()                                                                                    \
    do {                                                                                                               \
        QFETCH_GLOBAL(int, provider);                                                                                  \
        SKIP_UNLESS_BACKEND(provider);                                                                                 \
    } while (false)
