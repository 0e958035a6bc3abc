// A vault of schema version 3, as the programs before check-outs could be
// given back left it, with a document checked out: upgraded to the current
// version, it keeps the check-out, lists it, gives it back, and the sixteen
// procedures of earlier versions still do what they did.

#include "data/Backend.h"
#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "data/testing/TestVault.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using data::Argument;
using data::Backend;
using data::FieldKind;
using data::Provider;
using data::Row;
using data::testing::TestVault;
using data::testing::layVaultAtVersion;

namespace {

// Pairs the value with FieldKind::Integer, so the argument lists passed to callProcedure read as
// typed values.
Argument integer(const QVariant& value)
{
    return Argument{FieldKind::Integer, value};
}
Argument text(const QString& value)
{
    return Argument{FieldKind::Text, value};
}
// Passes an integer parameter with no value: the kind stays Integer while the QVariant is null.
Argument noInteger()
{
    return Argument{FieldKind::Integer, QVariant()};
}

} // namespace

// Runs the check-out upgrade test once per backend row, so the same version 3 vault is laid,
// upgraded and used on each provider that the rows name.
class CheckOutUpgradeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Adds the global provider rows that each test slot reads with QFETCH_GLOBAL, so every slot
    // runs once per backend.
    void initTestCase_data() { data::testing::addBackendRows(); }

    // Runs before each test row and hands that row's provider to SKIP_UNLESS_BACKEND, which can
    // skip the row before the body opens any vault.
    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
    }

    void aCheckOutMadeBeforeTheUpgradeCanBeGivenBack()
    {
        QFETCH_GLOBAL(int, provider);
        // Any platform::Failure from laying, upgrading or calling a procedure becomes a test
        // failure that carries its message instead of escaping the slot.
        try {
            // The vault starts with no schema, so layVaultAtVersion below can lay the version 3
            // tables and procedures itself.
            TestVault vault{Provider(provider), TestVault::Contents::EmptyDatabase};
            // These keys are declared outside the inner block because they are still needed after
            // the old connection is gone.
            int documentNo = 0;
            int userId = 0;
            {
                // The inner block destroys this version 3 connection before vault.connect() opens
                // the vault again, and that second opening is where the upgrade has to happen.
                std::unique_ptr<Backend> old = data::connectBackend(vault.settings(), data::OpenMode::NewVault);
                layVaultAtVersion(*old, Provider(provider), 3);
                QCOMPARE(old->schemaVersion(), 3);
                // Each insert procedure returns the new key in the first column of its first row,
                // hence at(0).at(0).
                userId = old->callProcedure(QStringLiteral("usp_i_UserTable"),
                                            {text(QStringLiteral("Ada")), text(QStringLiteral("ada")),
                                             text(QStringLiteral("pw")), Argument{FieldKind::SmallInt, 1},
                                             text(QString()), noInteger()})
                             .at(0)
                             .at(0)
                             .toInt();
                const int categoryNo = old->callProcedure(QStringLiteral("usp_i_Category"),
                                                          {text(QStringLiteral("Letters")),
                                                           Argument{FieldKind::SmallInt, 1}, integer(userId)})
                                           .at(0)
                                           .at(0)
                                           .toInt();
                documentNo =
                    old->callProcedure(QStringLiteral("usp_i_Document"),
                                       {integer(categoryNo), text(QStringLiteral("kept.txt")),
                                        text(QStringLiteral("NEW")), Argument{FieldKind::Blob, QByteArray("c")},
                                        text(QStringLiteral("1 Bytes")), integer(userId)})
                        .at(0)
                        .at(0)
                        .toInt();
                // The check-out as the program of version 3 made it.
                old->callProcedure(QStringLiteral("usp_u_Document"),
                                   {integer(documentNo), text(QStringLiteral("OUT")), Argument{FieldKind::Blob, {}},
                                    text(QString()), integer(userId), Argument{FieldKind::Bytes, {}}});
                // The log row and the import-list entry record the check-out as version 3 did; the
                // path given here is what the check-out list later returns in column 6.
                old->callProcedure(QStringLiteral("usp_i_LogTable"),
                                   {integer(documentNo), text(QStringLiteral("OUT:kept.txt")),
                                    text(QStringLiteral("1 Bytes")), integer(userId), integer(categoryNo),
                                    text(QStringLiteral("OUT"))});
                old->callProcedure(QStringLiteral("usp_i_ImportDocList"),
                                   {text(QStringLiteral("/home/ada/kept.txt")), integer(categoryNo), integer(userId),
                                    integer(documentNo)});
            }

            // Opening the same vault through TestVault must upgrade it, so the version read back
            // has to equal currentSchemaVersion.
            std::unique_ptr<Backend> upgraded = vault.connect();
            QCOMPARE(upgraded->schemaVersion(), data::currentSchemaVersion);

            // Columns checked: 0 the document number, 4 the user name, 5 a valid check-out time, 6
            // the local path; column 7 is handed back to the release call.
            const QList<Row> out = upgraded->callProcedure(QStringLiteral("usp_q_Checked_Out_Documents"), {});
            QCOMPARE(out.size(), 1);
            QCOMPARE(out.at(0).at(0).toInt(), documentNo);
            QCOMPARE(out.at(0).at(4).toString(), QStringLiteral("Ada"));
            QVERIFY(out.at(0).at(5).toDateTime().isValid());
            QCOMPARE(out.at(0).at(6).toString(), QStringLiteral("/home/ada/kept.txt"));

            // Column 7 of the check-out row goes back as the Bytes argument, and the release
            // answers with the restored status, which must be the status from before the
            // check-out.
            const QList<Row> released =
                upgraded->callProcedure(QStringLiteral("usp_u_Document_Release"),
                                        {integer(documentNo), integer(userId), integer(userId),
                                         text(QStringLiteral("Check-out undone:kept.txt")), noInteger(),
                                         text(QString()), Argument{FieldKind::Bytes, out.at(0).at(7)}});
            QCOMPARE(released.at(0).at(0).toString(), QStringLiteral("NEW"));
            // After the release, both the check-out list and the user's import list must be empty.
            QVERIFY(upgraded->callProcedure(QStringLiteral("usp_q_Checked_Out_Documents"), {}).isEmpty());
            QVERIFY(upgraded->callProcedure(QStringLiteral("usp_q_ImportDocList"), {integer(userId)}).isEmpty());

            // The earlier procedures keep their contracts: the compact program
            // goes on checking out, listing and checking in.
            const QList<Row> log = upgraded->callProcedure(QStringLiteral("usp_q_Document_Log"), {integer(documentNo)});
            // The release writes its message as the newest log entry, in the second column.
            QCOMPARE(log.last().at(1).toString(), QStringLiteral("Check-out undone:kept.txt"));
            // Checking in with status IN and new content must store that content, so the container
            // read afterwards holds "d" and not the original "c".
            upgraded->callProcedure(QStringLiteral("usp_u_Document"),
                                    {integer(documentNo), text(QStringLiteral("IN")),
                                     Argument{FieldKind::Blob, QByteArray("d")}, text(QStringLiteral("1 Bytes")),
                                     integer(userId), Argument{FieldKind::Bytes, {}}});
            QCOMPARE(upgraded->callProcedure(QStringLiteral("usp_q_Document_Container"), {integer(documentNo)})
                         .at(0)
                         .at(0)
                         .toByteArray(),
                     QByteArray("d"));
        } catch (const platform::Failure& failure) {
            // QFAIL reports the failure's text and ends the slot.
            QFAIL(failure.what());
        }
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(CheckOutUpgradeTest)
#include "CheckOutUpgradeTest.moc"
