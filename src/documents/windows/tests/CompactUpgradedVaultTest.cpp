// The compact program on a vault that the full program upgraded from
// version 3, on both backends: its user adds, checks out and checks in as on
// a vault it made itself, and the history export works.

#include "DocumentWindowFixture.h"

#include "compact/Edition.h"
#include "data/Vault.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmImportDocList.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>

class CompactUpgradedVaultTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }
    void init() { SKIP_UNCONFIGURED_BACKEND(); }

    // The edition is process-wide and the test switches it to Compact, so it is set back to Full
    // with its look before the next test.
    void cleanup()
    {
        compact::setEdition(compact::Edition::Full);
        shell::useEditionLook();
    }

    void checkOutAndCheckInWork()
    {
        QFETCH_GLOBAL(int, provider);
        int upgradedTo = 0;
        // The fixture's setup callback lays a vault at version 3, then lets the full edition
        // connect to it, which upgrades it.
        DocumentWindowFixture f(data::Provider(provider), [&](data::testing::TestVault& vault) {
            {
                // The inner block destroys this backend before the full edition connects to the
                // same vault.
                std::unique_ptr<data::Backend> old = data::connectBackend(vault.settings(), data::OpenMode::NewVault);
                data::testing::layVaultAtVersion(*old, data::Provider(provider), 3);
            }
            // The full program connects first and upgrades the vault.
            compact::setEdition(compact::Edition::Full);
            upgradedTo = vault.connect()->schemaVersion();
            // The edition is switched to Compact before the fixture goes on, so every window the
            // test uses comes from the compact program.
            compact::setEdition(compact::Edition::Compact);
            shell::useEditionLook();
        });
        QCOMPARE(upgradedTo, data::currentSchemaVersion);
        QVERIFY(compact::isCompact());
        // showModal is replaced with a plain show, so a comparison window would not block the
        // test.
        f.window().showModal = [](QDialog& window) { window.show(); };
        f.logIn(f.ada, 1);
        f.clickCategory(QStringLiteral("Letters"));
        const QString out = f.work.filePath(QStringLiteral("out"));
        QDir().mkpath(out);

        f.addThroughWindow({f.writeFile(QStringLiteral("source/minutes.txt"), "first draft")});
        const int number = f.documentsIn(f.letters).value(0);
        QVERIFY(number > 0);
        QVERIFY(f.clickDocument(number));
        // The folder answer is queued before Out is clicked. QTRY_COMPARE then retries until the
        // document reads OUT.
        f.dialogs().answerNextBrowseFolder(out);
        f.window().btnOut->click();
        QTRY_COMPARE(f.inspect().document(number).value(1), QStringLiteral("OUT"));
        // The exported file is given new content in place. In opens the import list, where every
        // entry is checked and imported, and the list is closed.
        f.writeFile(QStringLiteral("out/minutes.txt"), "second draft");
        f.window().btnIn->click();
        documents::frmImportDocList->btnSelectAll->click();
        documents::frmImportDocList->btnIn->click();
        documents::frmImportDocList->btnClose->click();

        QCOMPARE(f.inspect().document(number).value(1), QStringLiteral("IN"));
        QCOMPARE(f.storedContent(number), QByteArray("second draft"));
        QVERIFY(f.inspect().importList().isEmpty());
        QStringList descriptions;
        for (const QStringList& entry : f.inspect().log(number))
            descriptions << entry.value(0);
        // The log must hold exactly these three entries, in this order: added, checked out,
        // checked in.
        QCOMPARE(descriptions, strings({"New File:minutes.txt", "OUT:minutes.txt", "IN:minutes.txt"}));

        // The first version, exported from the history.
        QVERIFY(f.clickDocument(number));
        documents::TfrmDocContainerHis& history = *documents::frmDocContainerHis;
        history.showForSelectedDocument(f.window());
        QVERIFY(history.ListView1->rowCount() >= 2);
        // Row 0 is taken to be the first version. A file with the same name and other content is
        // put in the target folder first, and after the export it must hold the first version's
        // content.
        history.ListView1->selectRow(0);
        f.dialogs().answerNextBrowseFolder(f.work.filePath(QStringLiteral("source")));
        QDir().mkpath(f.work.filePath(QStringLiteral("source")));
        f.writeFile(QStringLiteral("source/minutes.txt"), "overwritten");
        history.btnOut->click();
        QCOMPARE(f.inspect().log(number).last().value(0), QStringLiteral("Exported from log table:minutes.txt"));
        QFile exported(f.work.filePath(QStringLiteral("source/minutes.txt")));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), QByteArray("first draft"));
        history.btnCloseClick();
    }
};

DOCUMENT_WINDOW_TEST_MAIN(CompactUpgradedVaultTest)
#include "CompactUpgradedVaultTest.moc"
