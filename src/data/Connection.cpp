/*
 * A Connection holds at most one Backend, opened from the parsed connection string and released by
 * close. Transaction calls reach that backend through backend(), which throws while no backend is
 * open. Datasets register through attach so that close can close them before the backend is
 * dropped. Transaction is a scope guard: its constructor begins a transaction, and its destructor
 * rolls back unless commit or rollback has already run.
 */
#include "data/Connection.h"

#include "data/Dataset.h"
#include "data/Vault.h"
#include "platform/Failure.h"

namespace data {

using platform::Failure;

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() = default;

void Connection::setConnectionString(const QString& connectionString)
{
    // Closing here makes the next open parse the new string, and it also closes the registered
    // datasets.
    if (isConnected())
        close();
    m_connectionString = connectionString;
}

void Connection::open()
{
    // Opening while connected does nothing, so it never replaces a backend that datasets still
    // use.
    if (isConnected())
        return;
    const ConnectionSettings settings = ConnectionSettings::parse(m_connectionString);
    // If connectBackend throws, m_backend stays null, isConnected stays false and m_provider keeps
    // its old value.
    m_backend = connectBackend(settings, OpenMode::ExistingVault);
    // A hook set before opening reaches each backend this way.
    m_backend->setWhileWaiting(m_whileWaiting);
    m_provider = settings.provider;
}

void Connection::setWhileWaiting(std::function<void()> hook)
{
    m_whileWaiting = std::move(hook);
    if (m_backend)
        m_backend->setWhileWaiting(m_whileWaiting);
}

void Connection::close()
{
    // Datasets are closed while the backend still exists. They stay registered, so a later open
    // and close handles them again.
    for (Dataset* dataset : m_datasets)
        dataset->close();
    m_backend.reset();
}

void Connection::setConnected(bool connected)
{
    connected ? open() : close();
}

Backend& Connection::backend()
{
    if (!m_backend)
        throw Failure(QStringLiteral("Not connected to a vault."));
    return *m_backend;
}

void Connection::beginTransaction()
{
    backend().beginTransaction();
}

void Connection::commitTransaction()
{
    backend().commit();
}

void Connection::rollbackTransaction()
{
    backend().rollback();
}

bool Connection::inTransaction() const
{
    // Reports false instead of throwing when nothing is connected.
    return m_backend && m_backend->inTransaction();
}

void Connection::attach(Dataset* dataset)
{
    // A dataset attached twice is kept once, so close closes it only once.
    if (!m_datasets.contains(dataset))
        m_datasets.append(dataset);
}

void Connection::detach(Dataset* dataset)
{
    m_datasets.removeAll(dataset);
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    m_connection.beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        m_connection.rollbackTransaction();
    } catch (...) {
        // The connection is gone or rolled back already; nothing is left to undo.
    }
}

void Transaction::commit()
{
    m_connection.commitTransaction();
    // The flag is cleared only after commit returns, so a failed commit is still rolled back by
    // the destructor.
    m_open = false;
}

void Transaction::rollback()
{
    // The flag is cleared first, so a rollback that throws is not attempted a second time in the
    // destructor.
    m_open = false;
    m_connection.rollbackTransaction();
}

} // namespace data
