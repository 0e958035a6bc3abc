#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

// The kinds of value that travel between the program and a vault.
enum class FieldKind {
    Integer,  // 32-bit signed; QVariant holding int
    SmallInt, // 16-bit signed; QVariant holding int
    Text,     // QString
    Bytes,    // short binary such as a row version; QByteArray
    Blob,     // binary large object; QByteArray
    DateTime, // QDateTime in UTC
};

// A value passed to a procedure. A null QVariant is SQL null.
struct Argument {
    FieldKind kind;
    QVariant value;
};

using Row = QList<QVariant>;

enum class VaultTable { UserTable, Category };

// One open connection to a vault, on one database engine. The data module
// reaches the vault only through this interface; backends throw
// platform::Failure with a message a user can read for every failure.
class Backend {
public:
    virtual ~Backend() = default;

    // Connection-wide transaction: covers every call until commit or rollback.
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // The rows of a table, their values in the order the data module declares
    // its fields (Category rows end with the looked-up UserName).
    virtual QList<Row> readTable(VaultTable table) = 0;

    // Runs a stored procedure by its name (any letter case, without group
    // suffix). `arguments` are its parameters after the return value, leaving
    // out the output-only ones, in declared order. A query procedure returns
    // its result rows; any other returns one row holding its output and
    // input-output parameters in order (an empty row when it has none).
    virtual QList<Row> callProcedure(const QString& name, const QList<Argument>& arguments) = 0;

    // Runs one statement on the vault's tables as they stand and returns its
    // rows, each value as the engine holds it (whole numbers as qint64 or
    // int, texts, byte arrays, null). For tools that check the tables
    // themselves, such as the vault check; the program's own work goes
    // through the procedures.
    virtual QList<Row> inspect(const QString& sql, const QList<Argument>& arguments = {}) = 0;

    // The vault's schema version; 0 when the database holds no vault.
    virtual int schemaVersion() = 0;
    // Runs the schema script that takes the vault from version - 1 to version,
    // in one transaction.
    virtual void applySchemaStep(int version, const QString& script) = 0;

    // Called every few milliseconds, on the calling thread, while a step that
    // may take long (the commit of a large change) runs on a thread of its
    // own: a window's pending events, so that it keeps painting.
    void setWhileWaiting(std::function<void()> hook) { m_whileWaiting = std::move(hook); }

protected:
    // Runs `step` on a thread of its own while the hook runs here, when there
    // is a hook; otherwise here and now. The step's exception is rethrown.
    void runWhileWaiting(const std::function<void()>& step);

private:
    std::function<void()> m_whileWaiting;
};

} // namespace data
