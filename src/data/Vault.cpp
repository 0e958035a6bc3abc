/*
 * Opens, creates and upgrades vaults on SQLite or PostgreSQL. connectBackend picks the backend
 * from the settings. For an existing vault it then runs upgradeVault, which applies each schema
 * script after the stored version up to currentSchemaVersion, in order. createVault does the same
 * starting from version 0. testConnection opens read-only and only reports the version. initVault
 * checks the administrator and the categories first, then creates the vault and inserts them
 * through the stored procedures.
 */
#include "data/Vault.h"

#include "data/backends/PostgresBackend.h"
#include "data/backends/SqliteBackend.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace data {

using platform::Failure;

namespace {

QString schemaFolder(Provider provider)
{
    // Scripts are read from the program's Qt resources, with one folder for each provider.
    return provider == Provider::SQLite ? QStringLiteral(":/tessivar/schema/sqlite")
                                        : QStringLiteral(":/tessivar/schema/postgresql");
}

// The script that takes the schema to `version`, e.g. "003_add_index.sql".
QString schemaScript(Provider provider, int version)
{
    const QDir folder(schemaFolder(provider));
    // The version is padded to three digits, so version 3 matches "003_*.sql". Exactly one match
    // is required, so a missing or doubled script stops the step.
    const QStringList names = folder.entryList({QStringLiteral("%1_*.sql").arg(version, 3, 10, QLatin1Char('0'))});
    if (names.size() != 1)
        throw Failure(QStringLiteral("This program has no schema script for vault version %1.").arg(version));
    QFile file(folder.filePath(names.first()));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read the schema script %1.").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

void applySteps(Backend& backend, Provider provider, int from)
{
    // Steps run one version at a time. A vault at 2 with currentSchemaVersion 4 gets scripts 3
    // then 4, and a vault already current gets none. A step that throws ends the loop, and the
    // later versions are not applied.
    for (int version = from + 1; version <= currentSchemaVersion; ++version)
        backend.applySchemaStep(version, schemaScript(provider, version));
}

QString sqliteFile(const QString& dataSource)
{
    // A relative vault path is taken from the program's own folder, never from
    // wherever the program happened to be started.
    if (QDir::isAbsolutePath(dataSource))
        return QDir::cleanPath(dataSource);
    return QDir(platform::programFolder()).absoluteFilePath(dataSource);
}

} // namespace

std::unique_ptr<Backend> connectBackend(const ConnectionSettings& settings, OpenMode mode)
{
    std::unique_ptr<Backend> backend;
    if (settings.provider == Provider::SQLite) {
        const QString file = sqliteFile(settings.dataSource);
        // A mistyped path must not leave an empty vault behind.
        if (mode != OpenMode::NewVault && !QFileInfo(file).isFile())
            throw Failure(QStringLiteral("The vault file %1 does not exist.").arg(file));
        // ExistingVault opens the file as Existing, so only NewVault may create a file.
        const auto open = mode == OpenMode::NewVault   ? SqliteBackend::Open::Create
                          : mode == OpenMode::ReadOnly ? SqliteBackend::Open::ReadOnly
                                                       : SqliteBackend::Open::Existing;
        backend = std::make_unique<SqliteBackend>(file, open);
    } else {
        backend = std::make_unique<PostgresBackend>(settings, mode == OpenMode::ReadOnly
                                                                  ? PostgresBackend::Session::ReadOnly
                                                                  : PostgresBackend::Session::ReadWrite);
    }
    // Only ExistingVault upgrades. A new vault is built by createVault, and a read-only session
    // stays at whatever version it finds.
    if (mode == OpenMode::ExistingVault)
        upgradeVault(*backend, settings.provider);
    return backend;
}

void createVault(Backend& backend, Provider provider)
{
    // Version 0 means the database holds no vault. Any other version is refused, so a schema is
    // never laid over an existing vault.
    if (backend.schemaVersion() != 0)
        throw Failure(QStringLiteral("The database already holds a Tessivar vault."));
    applySteps(backend, provider, 0);
}

void upgradeVault(Backend& backend, Provider provider)
{
    const int version = backend.schemaVersion();
    if (version == 0)
        throw Failure(QStringLiteral("The database holds no Tessivar vault; create one with tessivar-admin init."));
    // A vault newer than this program is refused before any step runs.
    if (version > currentSchemaVersion)
        throw Failure(QStringLiteral("The vault was written by a newer Tessivar (vault version %1; this program "
                                     "knows up to %2).")
                          .arg(version)
                          .arg(currentSchemaVersion));
    applySteps(backend, provider, version);
}

ConnectionTest testConnection(const QString& connectionString)
{
    using Outcome = ConnectionTest::Outcome;
    int version = 0;
    try {
        // ReadOnly means no upgrade runs and a SQLite file must already exist. The backend is
        // destroyed at the end of this statement. Any exception, whether from parsing the string
        // or from connecting, becomes a Failed outcome carrying its message.
        version = connectBackend(ConnectionSettings::parse(connectionString), OpenMode::ReadOnly)->schemaVersion();
    } catch (const std::exception& error) {
        return {Outcome::Failed, QStringLiteral("The connection failed.\n\n") + platform::messageOf(error)};
    }
    if (version == 0)
        return {Outcome::Unusable, QStringLiteral("The connection succeeded, but the database holds no Tessivar "
                                                  "vault; create one with tessivar-admin init.")};
    if (version > currentSchemaVersion)
        return {Outcome::Unusable, QStringLiteral("The connection succeeded, but the vault is at version %1, "
                                                  "written by a newer Tessivar; this program knows up to version %2.")
                                       .arg(version)
                                       .arg(currentSchemaVersion)};
    if (version < currentSchemaVersion)
        return {Outcome::NeedsUpgrade, QStringLiteral("The connection succeeded. The vault is at version %1 and "
                                                      "needs an upgrade to version %2, which Tessivar makes when "
                                                      "it connects.")
                                           .arg(version)
                                           .arg(currentSchemaVersion)};
    return {Outcome::Ready, QStringLiteral("The connection succeeded. The vault is at version %1.").arg(version)};
}

void initVault(const ConnectionSettings& settings, const Administrator& administrator,
               const QList<FirstCategory>& categories)
{
    // With no call name given, the login is used as the call name.
    const QString callName = administrator.callName.isEmpty() ? administrator.login : administrator.callName;
    // The login window turns every letter typed into lower case.
    if (administrator.login.isEmpty() || administrator.login != administrator.login.toLower())
        throw Failure(QStringLiteral("The login name must be given in lower case: the login window types only "
                                     "lower-case letters."));
    if (administrator.password.isEmpty() || administrator.password != administrator.password.toLower())
        throw Failure(QStringLiteral("The password must be given in lower case: the login window types only "
                                     "lower-case letters."));
    // Checked before anything is created, so that a refusal leaves no vault
    // without an administrator behind.
    const QList<std::tuple<QString, QString, int>> limits = {
        {QStringLiteral("User_Name"), administrator.login, 25},
        {QStringLiteral("User_Password"), administrator.password, 50},
        {QStringLiteral("User_Call_Name"), callName, 50}};
    // Each value is checked against its column's length. For example, a 26-character login fails
    // with tooLong("User_Name", 25).
    for (const auto& [column, value, maxLength] : limits) {
        if (value.size() > maxLength)
            throw Failure(messages::tooLong(column, maxLength));
    }
    for (const FirstCategory& category : categories) {
        if (category.description.size() > 25)
            throw Failure(messages::tooLong(QStringLiteral("Category_Description"), 25));
    }

    auto backend = connectBackend(settings, OpenMode::NewVault);
    createVault(*backend, settings.provider);
    // The arguments follow usp_i_UserTable's input order: call name, login, password, security
    // level 1, department, and a null User_ID2. The output User_ID is not passed.
    const QList<Row> created =
        backend->callProcedure(QStringLiteral("usp_i_UserTable"), {{FieldKind::Text, callName},
                                                                   {FieldKind::Text, administrator.login},
                                                                   {FieldKind::Text, administrator.password},
                                                                   {FieldKind::SmallInt, 1},
                                                                   {FieldKind::Text, QStringLiteral("Administration")},
                                                                   {FieldKind::Integer, QVariant()}});
    // The new user's id is the first value of the first returned row, or null if no row came back.
    // It becomes the User_ID of each category inserted below, in list order.
    const QVariant administratorId = created.value(0).value(0);
    for (const FirstCategory& category : categories) {
        backend->callProcedure(QStringLiteral("usp_i_Category"), {{FieldKind::Text, category.description},
                                                                  {FieldKind::SmallInt, category.securityLevel},
                                                                  {FieldKind::Integer, administratorId}});
    }
}

} // namespace data
