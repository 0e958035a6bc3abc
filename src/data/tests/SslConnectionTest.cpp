// Encrypted connections: a throwaway server of its own (scripts/pg-test-server.sh
// start-ssl) with a fresh self-signed certificate, which takes logins over TCP
// only with SSL. Runs when TESSIVAR_TEST_PG says PostgreSQL tests are wanted.

#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "data/backends/PostgresBackend.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace data;
using data::testing::failureOf;

// Each sslMode row connects to one PostgreSQL server that initTestCase starts and cleanupTestCase
// stops; m_folder holds that server's files and certificate for the whole run.
class SslConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The check comes before anything touches m_folder or starts a process, so a run without
        // PostgreSQL does no setup at all.
        if (!testing::TestVault::postgresConfigured())
            QSKIP("TESSIVAR_TEST_PG is not set; PostgreSQL tests are skipped");
        QVERIFY(m_folder.isValid());
        // The script runs under bash with the start-ssl command and the temporary folder as its
        // arguments; its standard output is expected to be the connection string of the new
        // server.
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(TESSIVAR_PG_TEST_SERVER), QStringLiteral("start-ssl"), m_folder.path()});
        // waitForFinished returns false when two minutes (120000 ms) pass with the script still
        // running, which fails the setup.
        QVERIFY(script.waitForFinished(120000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        // Set only after a zero exit code, so cleanupTestCase sends stop only to a server that
        // actually started.
        m_started = true;
        m_serverString = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        // The server string must ask for SSL by itself; each row then overrides the mode.
        QVERIFY(m_serverString.contains(QLatin1String("SSL Mode=require")));
    }

    void cleanupTestCase()
    {
        // Each sslMode row sets PGSSLROOTCERT for libpq; unsetting it keeps the last row's value
        // from outliving the test.
        qunsetenv("PGSSLROOTCERT");
        if (m_started)
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(TESSIVAR_PG_TEST_SERVER), QStringLiteral("stop"), m_folder.path()});
    }

    void sslMode_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("rootCertificate"); // "server": the server's own self-signed one
        QTest::addColumn<QString>("failure");         // a part of the message; empty when it connects

        QTest::newRow("require encrypts without checking the certificate") << "127.0.0.1"
                                                                           << "require"
                                                                           << ""
                                                                           << "";
        QTest::newRow("disable meets a server that wants SSL") << "127.0.0.1"
                                                               << "disable"
                                                               << ""
                                                               << "no encryption";
        QTest::newRow("verify-full refuses an unknown certificate") << "127.0.0.1"
                                                                    << "verify-full"
                                                                    << "missing"
                                                                    << "root certificate file";
        QTest::newRow("verify-full refuses a certificate for another name") << "127.0.0.1"
                                                                            << "verify-full"
                                                                            << "server"
                                                                            << "does not match host name";
        QTest::newRow("verify-full takes a trusted certificate for its name") << "localhost"
                                                                              << "verify-full"
                                                                              << "server"
                                                                              << "";
    }

    void sslMode()
    {
        QFETCH(QString, host);
        QFETCH(QString, sslMode);
        QFETCH(QString, rootCertificate);
        QFETCH(QString, failure);

        // "server" points at the certificate the script wrote under data/; every other value, the
        // empty one included, points at a file that does not exist.
        const QString root = rootCertificate == QLatin1String("server")
                                 ? m_folder.filePath(QStringLiteral("data/server.crt"))
                                 : m_folder.filePath(QStringLiteral("no-such-root.crt"));
        qputenv("PGSSLROOTCERT", root.toUtf8());

        ConnectionSettings settings = ConnectionSettings::parse(m_serverString);
        settings.dataSource = host;
        settings.sslMode = sslMode;
        // The string a user would type, read back the way the program reads it.
        settings = ConnectionSettings::parse(settings.toString());
        QCOMPARE(settings.sslMode, sslMode);

        std::unique_ptr<PostgresBackend> backend;
        // failureOf yields the failure's message, and an empty string when construction succeeds.
        const QString message = failureOf([&] { backend = std::make_unique<PostgresBackend>(settings); });
        // For a row that expects a failure, a substring of the message is enough; the row ends
        // there.
        if (!failure.isEmpty()) {
            QVERIFY2(message.contains(failure), qPrintable(message));
            return;
        }
        QCOMPARE(message, QString());
        // The server takes TCP logins only over SSL, so being in is proof of
        // encryption; the server's own view says the same.
        QCOMPARE(backend->schemaVersion(), 0);
        // A second connection built from the same settings, so the server can report on a session
        // that used the row's mode.
        const testing::PgConnection direct = testing::connectToServer(settings);
        QString encrypted;
        // runOnServer returns an error text (empty on success) and stores the single result in
        // encrypted.
        QCOMPARE(testing::runOnServer(direct.get(),
                                      QStringLiteral("SELECT ssl FROM pg_stat_ssl "
                                                     "WHERE pid = pg_backend_pid()"),
                                      &encrypted),
                 QString());
        // "t" is PostgreSQL's text form of boolean true.
        QCOMPARE(encrypted, QStringLiteral("t"));
    }

private:
    // The XXXXXX part is replaced with a unique name; QTemporaryDir removes the folder when the
    // test object is destroyed.
    QTemporaryDir m_folder{QStringLiteral("/tmp/tessivar-ssl.XXXXXX")};
    QString m_serverString;
    bool m_started = false;
};

QTEST_GUILESS_MAIN(SslConnectionTest)
#include "SslConnectionTest.moc"
