#pragma once

#include "data/ConnectionString.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace data {
class TDataModule1;
}

namespace data::testing {

// The message of the platform::Failure that action throws; empty when it
// throws none, so that a test can also check that an action succeeds.
QString failureOf(const std::function<void()>& action);

// Writes a file of these bytes, making its folders as needed; its path.
// Throws platform::Failure when it cannot.
QString writeTestFile(const QString& path, const QByteArray& bytes);

// A user saved through the program's own procedure object (department
// "Office"); its User_ID.
int addUser(TDataModule1& dm, const QString& callName, const QString& login, const QVariant& level = 1,
            const QString& password = QStringLiteral("pw"));
// A category saved through the program's own procedure object; its Category_No.
int addCategory(TDataModule1& dm, const QString& description, const QVariant& level, const QVariant& userId);

// A direct libpq session, for what a test does behind the backend's back.
struct PgConnectionDeleter {
    void operator()(pg_conn* connection) const noexcept;
};
using PgConnection = std::unique_ptr<pg_conn, PgConnectionDeleter>;

// Connects to the server and database the settings name (check PQstatus).
PgConnection connectToServer(const ConnectionSettings& settings);
// Runs one statement; the server's error text, or an empty string on
// success. `firstValue` receives the first row's first value, if any.
QString runOnServer(pg_conn* connection, const QString& sql, QString* firstValue = nullptr);

} // namespace data::testing

// A QtTest main with an application object of its own kind, set up before
// the test runs (the window tests use the program's own, so that the general
// error handler is in force as in the program).
#define TESSIVAR_TEST_MAIN_WITH(ApplicationClass, setUp, TestClass)                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ApplicationClass application(argc, argv);                                                                      \
        setUp;                                                                                                         \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
