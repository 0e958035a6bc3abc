// Export, direct open and the Report boxes in the document window, on both
// backends: the refusals, the folder dialog, an export through the window,
// its failures rolled back, the double-click with the option on and off.

#include "DocumentWindowFixture.h"

#include "data/VaultMessages.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/operations/FileNames.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "widgets/TfrmWaiting.h"
#include "widgets/FolderBrowseDialog.h"
#include "shell/TfrmSettings2.h"
#include "widgets/FolderEdit.h"
#include "widgets/PictureButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeView>

using documents::DocumentListModel;
using platform::MessageIcon;
using platform::ScriptedDialogs;

namespace {

// These are the three ways failedExportIsRolledBack makes an export fail: the target file is held
// open, the stored file name contains a parent-directory part, or a second client books the
// document out after this window read its list.
enum class Fault { TargetLocked, HostileStoredName, CheckedOutMeanwhile };

} // namespace

// Registering Fault with the meta-type system lets it serve as a QTest data column.
Q_DECLARE_METATYPE(Fault)

class DocumentWindowExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    QString exportFolder; // the start folder of the export dialog
    QString openFolder;   // ExportPath, where direct open writes

    // An options text with the export path and the Double Click switch is written before logging
    // in, so the login reads it. The check confirms that the window's folder dialog starts in
    // openFolder.
    void logInWith(bool openOnDoubleClick)
    {
        f->writeOptions(QStringLiteral("[Export Path]\r\nPath=%1\r\nPath Index=4\r\nDouble Click=%2\r\n")
                            .arg(openFolder)
                            .arg(openOnDoubleClick ? 1 : 0)
                            .toUtf8());
        f->logIn(f->ada, 1);
        QCOMPARE(f->window().psvDialog1->startFolder(), openFolder);
    }

    // The document's state in the vault: status, user, log texts, import list.
    QStringList stateOf(int documentNo)
    {
        // The document's fields 1 and 3 come first, then the first field of every log entry and of
        // every import-list entry. Comparing this list before and after an action shows whether
        // the vault changed.
        const QStringList document = f->inspect().document(documentNo);
        QStringList state{document.at(1), document.at(3)};
        for (const QStringList& entry : f->inspect().log(documentNo))
            state << entry.first();
        for (const QStringList& entry : f->inspect().importList())
            state << entry.first();
        return state;
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        // Two folders under the work directory are used. openFolder is the configured export path;
        // exportFolder is the folder the scripted dialog answers with. Keeping them apart lets the
        // tests tell the dialog's start folder from the chosen folder.
        openFolder = f->work.filePath(QStringLiteral("open"));
        exportFolder = f->work.filePath(QStringLiteral("chosen"));
        QDir().mkpath(openFolder);
        QDir().mkpath(exportFolder);
    }

    void cleanup() { f.reset(); }

    void exportRefusals_data()
    {
        QTest::addColumn<QString>("status"); // of the listed document; empty: no row selected
        QTest::addColumn<QString>("holder"); // its user
        QTest::addColumn<QString>("message");
        QTest::newRow("no row selected") << ""
                                         << "ada"
                                         << "Please select which document to export.";
        QTest::newRow("out to another user") << "OUT"
                                             << "bo"
                                             << "Document is already booked out by [Bo Clerk].";
        // Nobody exports a document that is out, its holder included.
        QTest::newRow("out to the user") << "OUT"
                                         << "ada"
                                         << "Document is already booked out by [Ada Admin].";
    }

    void exportRefusals()
    {
        QFETCH(QString, status);
        QFETCH(QString, holder);
        QFETCH(QString, message);
        // A holder of "bo" means another user; any other holder is ada, the logged-in user.
        const int user = holder == QLatin1String("bo") ? f->bo : f->ada;
        const int number =
            f->addDocument(f->letters, QStringLiteral("held.doc"), status.isEmpty() ? QStringLiteral("IN") : status,
                           QStringLiteral("1 Bytes"), user);
        logInWith(false);
        f->clickCategory(QStringLiteral("Letters"));
        if (!status.isEmpty())
            QVERIFY(f->clickDocument(number));
        const QStringList before = stateOf(number);

        // btnOut starts the export. Each refusal shows one information message and leaves the
        // vault unchanged.
        f->window().btnOut->click();

        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), message);
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        QCOMPARE(stateOf(number), before);
    }

    void exportWritesTheFileAndListsTheDocumentOut()
    {
        const QByteArray content = sampleBytes(5000, 11);
        logInWith(false);
        f->clickCategory(QStringLiteral("Letters"));
        // Adding the document through the window gives it a "New File" log entry, which the later
        // state check expects.
        f->addThroughWindow({f->writeFile(QStringLiteral("source/plan.doc"), content)});
        QVERIFY(f->progressClosed());
        const int number = f->documentsIn(f->letters).first();
        QVERIFY(f->clickDocument(number));
        // Clearing the recorded dialogs keeps those from the add out of the checks. The next
        // folder dialog is scripted to answer with exportFolder.
        f->dialogs().clear();
        f->dialogs().answerNextBrowseFolder(exportFolder);

        f->window().btnOut->click();

        // The first dialog is the folder browser, titled and started in openFolder, and no message
        // follows it.
        const ScriptedDialogs::Shown dialog = f->dialogs().shown().first();
        QCOMPARE(dialog.kind, ScriptedDialogs::Kind::BrowseFolder);
        QCOMPARE(dialog.title, QStringLiteral("Document Export Folder"));
        QCOMPARE(dialog.folder, openFolder);
        QCOMPARE(f->dialogs().shownMessages().size(), 0);
        const QString target = exportFolder + QStringLiteral("/plan.doc");
        QCOMPARE(readAll(target), content);
        // The progress window's labels can still be read after it closes, and they show a single
        // export step.
        QCOMPARE(widgets::frmWaiting->Label1->text(), QStringLiteral("Exporting Data..."));
        QCOMPARE(widgets::frmWaiting->Label2->text(), QStringLiteral("1 of 1"));
        QVERIFY(f->progressClosed());
        // The list is refilled: the document is out to the exporting user.
        const int row = f->rowOf(number);
        QCOMPARE(f->list().text(row, DocumentListModel::Status), QStringLiteral("OUT"));
        QCOMPARE(f->list().text(row, DocumentListModel::User), QStringLiteral("Ada Admin"));
        // After the list is refilled, no row is selected.
        QCOMPARE(f->window().selectedRow(), -1);
        // Status OUT and ada's number come first, then the log texts for the add and the export,
        // and then the import-list entry, which holds the target path.
        QCOMPARE(stateOf(number),
                 (QStringList{QStringLiteral("OUT"), QString::number(f->ada), QStringLiteral("New File:plan.doc"),
                              QStringLiteral("OUT:plan.doc"), target}));
    }

    void cancelledFolderDialogClearsTheSelection()
    {
        const int number =
            f->addDocumentFrom(f->letters, f->writeFile(QStringLiteral("a.txt"), "a"), QStringLiteral("IN"), f->ada);
        logInWith(false);
        f->clickCategory(QStringLiteral("Letters"));
        QVERIFY(f->clickDocument(number));
        const QStringList before = stateOf(number);

        f->window().btnOut->click(); // no folder answered: the dialog is cancelled

        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().kind, ScriptedDialogs::Kind::BrowseFolder);
        QCOMPARE(f->window().selectedRow(), -1);
        QCOMPARE(stateOf(number), before);
        QVERIFY(QDir(exportFolder).isEmpty());
    }

    void failedExportIsRolledBack_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("target locked by another program") << Fault::TargetLocked;
        QTest::newRow("stored name leaves the folder") << Fault::HostileStoredName;
        QTest::newRow("checked out by another user since the list was read") << Fault::CheckedOutMeanwhile;
    }

    void failedExportIsRolledBack()
    {
        QFETCH(Fault, fault);
        const QString source = f->writeFile(QStringLiteral("source/plan.doc"), "content");
        int number = f->addDocumentFrom(f->letters, source, QStringLiteral("IN"), f->ada);
        QString name = QStringLiteral("plan.doc");
        // For the hostile name, a second document is added by record only with a name that climbs
        // out of the folder, and it replaces number as the one to export.
        if (fault == Fault::HostileStoredName) {
            name = QStringLiteral("../escape.txt");
            number = f->addDocument(f->letters, name, QStringLiteral("IN"), QStringLiteral("1 Bytes"), f->ada);
        }
        std::unique_ptr<LockHolder> lock;
        // The target file exists and a LockHolder keeps it open, so creating it during the export
        // must fail.
        if (fault == Fault::TargetLocked) {
            f->writeFile(QStringLiteral("chosen/plan.doc"), "held open");
            lock = std::make_unique<LockHolder>(exportFolder + QStringLiteral("/plan.doc"));
            QVERIFY(lock->isHolding());
        }
        logInWith(false);
        f->clickCategory(QStringLiteral("Letters"));
        QVERIFY(f->clickDocument(number));
        if (fault == Fault::CheckedOutMeanwhile) {
            // A second client books the same document out as bo into another folder, after this
            // window has read its list, so the window's row is out of date.
            auto other = f->secondClient();
            documents::DocumentOperations operations(*other);
            data::StoredProcedure& list = other->usp_q_Document_Administration;
            list.close();
            list.setParam(1, f->letters);
            list.open();
            QVERIFY(list.locate(QStringLiteral("Document_No"), number));
            const QString otherFolder = f->work.filePath(QStringLiteral("other"));
            QDir().mkpath(otherFolder);
            operations.exportDocument(documents::Session{f->bo, 2, f->letters},
                                      documents::ExportRequest::fromDocumentRow(list, otherFolder));
        }
        // This snapshot is taken after any other client's export, so the comparison covers only
        // what this window's failed export did.
        const QStringList before = stateOf(number);
        f->dialogs().answerNextBrowseFolder(exportFolder);

        f->window().btnOut->click();

        // Each fault has its own expected text: a locked target names the file, a hostile name
        // gives the unsafe-name message, and the stale row gives the row-changed message.
        const QString expected =
            fault == Fault::TargetLocked
                ? QStringLiteral("Cannot create file %1").arg(exportFolder + QStringLiteral("/plan.doc"))
            : fault == Fault::HostileStoredName ? documents::UnsafeFileNameMessage(name)
                                                : data::messages::rowChanged();
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), expected);
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Information);
        QCOMPARE(stateOf(number), before);
        // The rollback leaves no open transaction and no file escaped into the work folder, and
        // the window is marked finished with its progress closed.
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
        QVERIFY(!QFile::exists(f->work.filePath(QStringLiteral("escape.txt"))));
        QVERIFY(f->window().OperationFinished);
        QVERIFY(f->progressClosed());
    }

    void directOpen_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("message"); // empty: exported and opened
        QTest::newRow("IN document") << "IN"
                                     << "bo"
                                     << "";
        QTest::newRow("NEW document") << "NEW"
                                      << "ada"
                                      << "";
        QTest::newRow("out to another user") << "OUT"
                                             << "bo"
                                             << "Document already booked out by [Bo Clerk].";
        // The holder has the file already: it is not opened again.
        QTest::newRow("out to the user") << "OUT"
                                         << "ada"
                                         << "Document is already booked out.";
    }

    void directOpen()
    {
        QFETCH(QString, status);
        QFETCH(QString, holder);
        QFETCH(QString, message);
        // Direct open writes into openFolder under the stored file name.
        const QByteArray content = sampleBytes(3000, 5);
        const int number = f->addDocumentFrom(f->letters, f->writeFile(QStringLiteral("source/sheet.xls"), content),
                                              status, holder == QLatin1String("bo") ? f->bo : f->ada);
        logInWith(true);
        f->clickCategory(QStringLiteral("Letters"));
        const QStringList before = stateOf(number);
        const QString target = openFolder + QStringLiteral("/sheet.xls");
        QByteArray atOpen;
        // whileNextShown runs the lambda when the next dialog appears, so the file's content is
        // captured at the moment the desktop is asked to open it.
        f->dialogs().whileNextShown([&] { atOpen = readAll(target); });

        f->doubleClickDocument(number);

        // A refused open shows one information message, writes no file and leaves the vault
        // unchanged.
        if (!message.isEmpty()) {
            QCOMPARE(f->dialogs().shown().size(), 1);
            QCOMPARE(f->dialogs().lastMessage(), message);
            QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
            QCOMPARE(stateOf(number), before);
            QVERIFY(!QFile::exists(target));
            return;
        }
        // The file is complete when the desktop is asked to open it.
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().kind, ScriptedDialogs::Kind::ShellOpen);
        QCOMPARE(f->dialogs().shown().first().text, target);
        QCOMPARE(atOpen, content);
        QVERIFY(f->progressClosed());
        const int row = f->rowOf(number);
        QCOMPARE(f->list().text(row, DocumentListModel::Status), QStringLiteral("OUT"));
        QCOMPARE(f->list().text(row, DocumentListModel::User), QStringLiteral("Ada Admin"));
        // The status and user are checked first. addDocumentFrom leaves no log entry, so only the
        // export's log text and the target in the import list follow.
        QCOMPARE(stateOf(number).mid(0, 2), (QStringList{QStringLiteral("OUT"), QString::number(f->ada)}));
        QCOMPARE(stateOf(number).mid(2), (QStringList{QStringLiteral("OUT:sheet.xls"), target}));
    }

    // The preferences' Save changes what a double-click does and where it
    // writes, without a new login.
    void directOpenFollowsThePreferencesSavedJustNow()
    {
        const QByteArray content = sampleBytes(2000, 3);
        const int number = f->addDocumentFrom(f->letters, f->writeFile(QStringLiteral("source/plan.txt"), content),
                                              QStringLiteral("IN"), f->ada);
        logInWith(false);
        const QString savedFolder = f->work.filePath(QStringLiteral("saved"));
        QDir().mkpath(savedFolder);
        // The preferences window is driven directly: it chooses a custom folder, turns on the
        // double-click option (logInWith(false) left it off) and saves. The list's tooltip changes
        // at once.
        shell::TfrmSettings2& preferences = *shell::frmSettings2;
        preferences.show();
        preferences.radCustom->click();
        preferences.dirCustom->setText(savedFolder);
        preferences.chkDoubleClick->click();
        preferences.btnSave->click();
        QVERIFY(!preferences.isVisible());
        QCOMPARE(f->window().ListView1->toolTip(), QStringLiteral("Export and open on double-click"));

        f->clickCategory(QStringLiteral("Letters"));
        f->doubleClickDocument(number);

        const QString target = savedFolder + QStringLiteral("/plan.txt");
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().kind, ScriptedDialogs::Kind::ShellOpen);
        QCOMPARE(f->dialogs().shown().first().text, target);
        QVERIFY(f->progressClosed());
        QCOMPARE(readAll(target), content);
        // The old folder from the options gets no file, so the saved folder replaced it.
        QVERIFY(!QFile::exists(openFolder + QStringLiteral("/plan.txt")));
    }

    void directOpenGivesUpOnAFileThatNeverAppears()
    {
        const int number = f->addDocumentFrom(f->letters, f->writeFile(QStringLiteral("source/sheet.xls"), "x"),
                                              QStringLiteral("IN"), f->ada);
        logInWith(true);
        f->clickCategory(QStringLiteral("Letters"));
        const QStringList before = stateOf(number);
        const QString target = openFolder + QStringLiteral("/sheet.xls");
        // Something takes the file away as soon as it has been written.
        const QMetaObject::Connection remover =
            connect(widgets::frmWaiting->xipZip, &QProgressBar::valueChanged, this, [target](int value) {
                if (value == 1)
                    QFile::remove(target);
            });

        f->doubleClickDocument(number);
        disconnect(remover);

        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(),
                 QStringLiteral("The exported file %1 did not appear in time, so it could not be opened. "
                                "The export has been undone.")
                     .arg(target));
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        // The undo restores the vault state taken before the double-click, and the progress window
        // is closed.
        QCOMPARE(stateOf(number), before);
        QVERIFY(f->progressClosed());
    }

    void reportBoxes_data()
    {
        QTest::addColumn<QString>("how");     // "button", "double-click" (option off), "double-click, option on"
        QTest::addColumn<QString>("status");  // of the clicked document; empty: no row selected
        QTest::addColumn<QString>("message"); // empty: nothing visible yet
        // These two refusal texts are shared by the button rows and the double-click rows.
        const QString noRow = QStringLiteral("Please select which document's history to view.");
        const QString isNew = QStringLiteral("Document is New and has no History.");
        QTest::newRow("Report, no row") << "button"
                                        << "" << noRow;
        QTest::newRow("Report, NEW") << "button"
                                     << "NEW" << isNew;
        QTest::newRow("Report, IN") << "button"
                                    << "IN"
                                    << "";
        QTest::newRow("double-click below the rows") << "double-click"
                                                     << "" << noRow;
        QTest::newRow("double-click on NEW") << "double-click"
                                             << "NEW" << isNew;
        QTest::newRow("double-click on OUT") << "double-click"
                                             << "OUT"
                                             << "";
        QTest::newRow("option on, double-click below the rows") << "double-click, option on"
                                                                << "" << noRow;
    }

    void reportBoxes()
    {
        QFETCH(QString, how);
        QFETCH(QString, status);
        QFETCH(QString, message);
        const int number =
            f->addDocument(f->letters, QStringLiteral("log.txt"), status.isEmpty() ? QStringLiteral("IN") : status,
                           QStringLiteral("1 Bytes"), f->bo);
        // Only the "double-click, option on" rows turn the open-on-double-click option on.
        logInWith(how == QLatin1String("double-click, option on"));
        f->clickCategory(QStringLiteral("Letters"));
        // Before a double-click below the rows a row is selected: the click
        // on the empty space takes the selection away.
        if (!status.isEmpty() || how != QLatin1String("button"))
            QVERIFY(f->clickDocument(number));
        const QStringList before = stateOf(number);

        // btnHistory is the Report button; in the double-click rows, -1 double-clicks below the
        // rows.
        if (how == QLatin1String("button"))
            f->window().btnHistory->click();
        else
            f->doubleClickDocument(status.isEmpty() ? -1 : number);

        // An empty message means no dialog at all was shown.
        if (message.isEmpty()) {
            QCOMPARE(f->dialogs().shown().size(), 0);
        } else {
            QCOMPARE(f->dialogs().shown().size(), 1);
            QCOMPARE(f->dialogs().lastMessage(), message);
            QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        }
        // No path changes the vault, including a double-click on an OUT document with the option
        // off.
        QCOMPARE(stateOf(number), before);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(DocumentWindowExportTest)
#include "DocumentWindowExportTest.moc"
