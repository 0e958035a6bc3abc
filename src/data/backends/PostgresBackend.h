#pragma once

#include "data/Backend.h"
#include "data/ConnectionString.h"

#include <QHash>

#include <functional>

#include <memory>

struct pg_conn;
struct pg_result;

namespace data {

// A vault on a PostgreSQL server. The stored procedures are server functions
// of the same names in lower case; values travel in binary form both ways, so
// large contents are neither escaped nor parsed on the way.
class PostgresBackend : public Backend {
public:
    // Connects at once; throws platform::Failure with the client library's
    // message when the server cannot be reached or refuses the login.
    // A ReadOnly session refuses every change to the database, on the server.
    enum class Session { ReadWrite, ReadOnly };

    explicit PostgresBackend(const ConnectionSettings& settings, Session session = Session::ReadWrite);
    ~PostgresBackend() override;
    PostgresBackend(const PostgresBackend&) = delete;
    PostgresBackend& operator=(const PostgresBackend&) = delete;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_inTransaction; }

    QList<Row> readTable(VaultTable table) override;
    QList<Row> callProcedure(const QString& name, const QList<Argument>& arguments) override;
    QList<Row> inspect(const QString& sql, const QList<Argument>& arguments = {}) override;

    int schemaVersion() override;
    void applySchemaStep(int version, const QString& script) override;

    // How many statements this session keeps prepared on the server.
    int preparedStatementCount() const { return int(m_prepared.size()); }

private:
    struct ConnectionDeleter {
        void operator()(pg_conn* connection) const noexcept;
    };
    struct ResultDeleter {
        void operator()(pg_result* result) const noexcept;
    };
    using Connection = std::unique_ptr<pg_conn, ConnectionDeleter>;
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    class Parameters;

    // Reconnects a connection that was lost outside a transaction; inside one
    // the loss stands until the caller rolls back.
    void ensureConnected();
    // Sends the BEGIN that beginTransaction() left for the first statement.
    void sendPendingBegin();
    // The name of the server-side prepared statement for sql with these
    // parameter types, prepared on first use on this connection.
    QByteArray preparedStatement(const QByteArray& sql, const Parameters& parameters);
    void forgetPreparedStatement(const QByteArray& sql, const Parameters& parameters);
    // Runs a prepared statement outside a transaction, in one round trip.
    Result runPrepared(const QByteArray& statement, const Parameters& parameters);
    // Runs a prepared statement inside the transaction between a savepoint
    // and its release, all in one round trip; a refused call is undone back
    // to the savepoint and its result returned for the caller to throw.
    Result runPreparedInSavepoint(const QByteArray& statement, const Parameters& parameters);
    // A plain command in text form (transaction control, schema scripts).
    Result execute(const char* sql);
    // A statement with parameters whose rows come back in binary form.
    Result query(const char* sql, const Parameters& parameters);
    Result query(const char* sql);
    // Throws for a result that is not a success.
    void check(const Result& result) const;
    bool isLost() const;
    // Reads, without waiting, what the server sent while the session sat
    // idle: a session it ended meanwhile is then known to be lost.
    void noticeEndedSession();
    // Runs a call that changes nothing; when it fails outside a transaction
    // because the session had ended, runs it once more on a new one.
    Result retriedOnce(const std::function<Result()>& call);
    QList<Row> rowsOf(const Result& result) const;

    Connection m_connection;
    bool m_inTransaction = false;
    // BEGIN travels with the transaction's first statement, saving a round
    // trip; a transaction that sends nothing never reaches the server.
    bool m_beginPending = false;
    // Prepared statements of this session, by statement text and parameter
    // types; a new session (reconnect) starts without any.
    QHash<QByteArray, QByteArray> m_prepared;
    // The vault's procedures and their argument counts, read once.
    QHash<QString, int> m_procedures;
};

} // namespace data
