/*
 * Tests ConnectionSettings::parse, which reads a semicolon-separated key=value string into
 * provider, data source, port, database, user, password and SSL mode, and toString, which must
 * write a string that parses back to the same values. Each _data function builds rows whose
 * columns the matching slot reads with QFETCH and QTEST. Accepted strings are checked field by
 * field and then round-tripped. Refused strings must throw platform::Failure, and its message is
 * compared word for word.
 */
#include "data/ConnectionString.h"
#include "platform/Failure.h"

#include <QTest>

using data::ConnectionSettings;
using data::Provider;

class ConnectionStringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        // Port is expected to be 5432 even though no port is named, so parse fills that default
        // for every provider, SQLite included.
        QTest::newRow("sqlite") << "Provider=SQLite;Data Source=vault.db" << int(Provider::SQLite) << "vault.db" << 5432
                                << ""
                                << ""
                                << "";
        // Keys match without regard to case and with surrounding spaces trimmed, the space inside
        // the value is kept, and the trailing semicolon leaves an empty part that is accepted.
        QTest::newRow("keys without case, spaces") << " provider = sqlite ; DATA SOURCE = /srv/office vault.db ;"
                                                   << int(Provider::SQLite) << "/srv/office vault.db" << 5432 << ""
                                                   << ""
                                                   << "";
        QTest::newRow("postgresql") << "Provider=PostgreSQL;Data Source=db.office;Port=6432;Initial Catalog=vault;"
                                       "User ID=clerk;Password=s3cret"
                                    << int(Provider::PostgreSQL) << "db.office" << 6432 << "vault"
                                    << "clerk"
                                    << "s3cret";
        // Values can be in double or single quotes. A semicolon inside quotes stays in the value,
        // and a doubled double quote reads as one, so "a;b""c" gives a;b"c.
        QTest::newRow("quoted values") << "Provider=PostgreSQL;Data Source=\"/run/pg\";Initial Catalog='v';"
                                          "Password=\"a;b\"\"c\""
                                       << int(Provider::PostgreSQL) << "/run/pg" << 5432 << "v"
                                       << ""
                                       << "a;b\"c";
        // Keys that parse does not know are skipped rather than refused.
        QTest::newRow("unknown keys ignored") << "Persist Security Info=True;Provider=SQLite;Data Source=x.db"
                                              << int(Provider::SQLite) << "x.db" << 5432 << ""
                                              << ""
                                              << "";
    }

    void parses()
    {
        QFETCH(QString, text);
        // Every row here is valid, so parse is expected to return instead of throwing.
        const ConnectionSettings settings = ConnectionSettings::parse(text);
        QTEST(int(settings.provider), "provider");
        QTEST(settings.dataSource, "dataSource");
        QTEST(settings.port, "port");
        QTEST(settings.database, "database");
        QTEST(settings.user, "user");
        QTEST(settings.password, "password");
        // What toString writes reads back the same, password included.
        const ConnectionSettings again = ConnectionSettings::parse(settings.toString());
        QCOMPARE(again.dataSource, settings.dataSource);
        QCOMPARE(again.password, settings.password);
        QCOMPARE(again.port, settings.port);
    }

    void sslMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sslMode");
        const QString base = QStringLiteral("Provider=PostgreSQL;Data Source=h;Initial Catalog=v;");
        // With no SSL Mode key the field stays empty, and toString then writes no SSL Mode at all.
        QTest::newRow("absent leaves the library default") << base << "";
        QTest::newRow("require") << base + QStringLiteral("SSL Mode=require") << "require";
        // The key is also read as "sslmode" and "ssl mode", and the value is lowercased, so
        // Verify-Full becomes verify-full.
        QTest::newRow("any case, libpq spelling of the key")
            << base + QStringLiteral("sslmode=Verify-Full") << "verify-full";
        QTest::newRow("disable, quoted") << base + QStringLiteral("ssl mode=\"disable\"") << "disable";
    }

    void sslMode()
    {
        QFETCH(QString, text);
        const ConnectionSettings settings = ConnectionSettings::parse(text);
        QTEST(settings.sslMode, "sslMode");
        const QString written = settings.toString();
        // The written string names SSL Mode exactly when a mode was parsed.
        QCOMPARE(written.contains(QLatin1String("SSL Mode")), !settings.sslMode.isEmpty());
        QCOMPARE(ConnectionSettings::parse(written).sslMode, settings.sslMode);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A string of only spaces counts as empty.
        QTest::newRow("empty") << "  "
                               << "The connection string is empty.";
        // An unsupported provider is refused, and the message quotes its name as written.
        QTest::newRow("original provider")
            << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Korrimad;Data Source=OFFICE"
            << "The provider \"SQLOLEDB.1\" is not supported; supported providers are SQLite and PostgreSQL.";
        QTest::newRow("no provider") << "Data Source=x.db"
                                     << "The connection string names no provider; supported providers are SQLite and "
                                        "PostgreSQL.";
        // A part without '=' is refused, and the message quotes it whole.
        QTest::newRow("garbage") << "just some words"
                                 << "The connection string is not valid: \"just some words\" is "
                                    "not of the form key=value.";
        QTest::newRow("unclosed quote") << "Provider=SQLite;Data Source=\"x.db"
                                        << "The connection string is not valid: the value of \"Data Source\" has no "
                                           "closing quote.";
        QTest::newRow("no file") << "Provider=SQLite"
                                 << "The connection string names no vault file (Data Source).";
        QTest::newRow("no database") << "Provider=PostgreSQL;Data Source=localhost"
                                     << "The connection string names no database (Initial Catalog).";
        // The port must lie in 1..65535, and 99999 is above that range.
        QTest::newRow("bad port") << "Provider=PostgreSQL;Data Source=h;Initial Catalog=v;Port=99999"
                                  << "The port \"99999\" is not a number from 1 to 65535.";
        // Only the four modes listed in the message are accepted, so verify-ca is refused even
        // though it is spelled correctly.
        QTest::newRow("unknown ssl mode") << "Provider=PostgreSQL;Data Source=h;Initial Catalog=v;SSL Mode=verify-ca"
                                          << "The SSL Mode \"verify-ca\" is not one of disable, prefer, require, "
                                             "verify-full.";
        // The string ends in a part with nothing before its '=', which gives the no-key message.
        QTest::newRow("binary junk") << QString::fromLatin1("\x01\x02=\xff;;=")
                                     << "The connection string is not "
                                        "valid: a value has no key.";
    }

    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ConnectionSettings::parse(text);
            // QFAIL returns from the slot rather than throwing, so the catch below never swallows
            // it.
            QFAIL("no failure raised");
        } catch (const platform::Failure& failure) {
            QCOMPARE(failure.message(), message);
        }
    }
};

// Runs the tests without a GUI application object; the moc include follows because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "ConnectionStringTest.moc"
