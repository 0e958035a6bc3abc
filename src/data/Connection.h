#pragma once

#include "data/Backend.h"
#include "data/ConnectionString.h"

#include <QObject>

#include <functional>
#include <memory>

namespace data {

class Dataset;

// The program's one connection to its vault. Closing it closes every dataset
// and procedure result that hangs on it.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setConnectionString(const QString& connectionString);
    const QString& connectionString() const { return m_connectionString; }
    Provider provider() const { return m_provider; }

    // Connects with the connection string; throws platform::Failure.
    void open();
    void close();
    bool isConnected() const { return m_backend != nullptr; }
    void setConnected(bool connected);

    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    // Runs while a long step of the vault waits; see Backend::setWhileWaiting.
    // Kept for every later open.
    void setWhileWaiting(std::function<void()> hook);

    // The open backend; throws platform::Failure when not connected.
    Backend& backend();

    // Datasets register to be closed with the connection.
    void attach(Dataset* dataset);
    void detach(Dataset* dataset);

private:
    QString m_connectionString;
    Provider m_provider = Provider::SQLite;
    std::unique_ptr<Backend> m_backend;
    std::function<void()> m_whileWaiting;
    QList<Dataset*> m_datasets;
};

// A transaction for one scope: rolled back when the scope is left without a
// commit, also by a failure.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Connection& m_connection;
    bool m_open = true;
};

} // namespace data
