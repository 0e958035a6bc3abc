// Every set-returning function of a PostgreSQL vault states how many rows it
// returns. Left at the default of a thousand, a short call looks costly
// enough for the planner to compile it to machine code on every call; a
// schema step that replaces a function puts the default back unless it
// says otherwise.

#include "data/Backend.h"
#include "data/Vault.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <libpq-fe.h>

using data::Backend;
using data::Provider;
using data::testing::TestVault;

namespace {

const QString Folder = QStringLiteral(":/tessivar/schema/postgresql");

QString scriptFor(int version)
{
    const QStringList names =
        QDir(Folder).entryList({QStringLiteral("%1_*.sql").arg(version, 3, 10, QLatin1Char('0'))}, QDir::Files);
    if (names.isEmpty())
        return {};
    QFile file(Folder + QLatin1Char('/') + names.first());
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(QStringLiteral("cannot read ") + file.fileName());
    return QString::fromUtf8(file.readAll());
}

} // namespace

class RowEstimateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestVault::postgresConfigured())
            QSKIP("TESSIVAR_TEST_PG is not set");
    }

    void everySetReturningFunctionHasAnEstimate()
    {
        TestVault vault{Provider::PostgreSQL, TestVault::Contents::EmptyDatabase};
        {
            const std::unique_ptr<Backend> backend = data::connectBackend(vault.settings(), data::OpenMode::NewVault);
            int last = 0;
            for (int version = 1; version <= 99; ++version) {
                QString script = scriptFor(version);
                if (script.isEmpty()) {
                    if (QDir(Folder)
                            .entryList({QStringLiteral("%1_*.sql").arg(version + 1, 3, 10, QLatin1Char('0'))})
                            .isEmpty())
                        break;
                    // A step numbered ahead of one that is not in this tree
                    // yet; the gap only records its version.
                    script = QStringLiteral("UPDATE vault_info SET schema_version = %1;").arg(version);
                }
                backend->applySchemaStep(version, script);
                last = version;
            }
            QVERIFY(last >= 6);
        }
        data::testing::PgConnection server = data::testing::connectToServer(vault.settings());
        QString defaults;
        const QString error = data::testing::runOnServer(
            server.get(),
            QStringLiteral("SELECT coalesce(string_agg(proname::text, ', ' ORDER BY proname), '') FROM pg_proc "
                           "WHERE proretset AND prorows = 1000 AND pronamespace = 'public'::regnamespace"),
            &defaults);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(defaults.isEmpty(), qPrintable(QStringLiteral("left at the default estimate: ") + defaults));
    }
};

QTEST_GUILESS_MAIN(RowEstimateTest)
#include "RowEstimateTest.moc"
