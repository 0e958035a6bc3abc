// Undo Check-out from the document list's context menu, on both backends:
// offered only on a document the logged-in user holds; after a Yes the
// document is back as before the export, the entry gone, the file left.

#include "DocumentWindowFixture.h"

#include "documents/operations/DocumentOperations.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "widgets/PictureButton.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

using documents::DocumentListModel;
using platform::MessageButton;
using platform::MessageIcon;

class DocumentWindowUndoCheckOutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    // Directory under work that the exports go to; init creates it.
    QString folder;

    // A document added through the window and exported through it by Ada;
    // with checkedInBefore, its log shows an earlier check-in.
    int exportedThroughWindow(bool checkedInBefore)
    {
        // One file is added through the window; the result of progressClosed is not checked here.
        f->addThroughWindow({f->writeFile(QStringLiteral("source/plan.txt"), "plan")});
        f->progressClosed();
        const int number = f->documentsIn(f->letters).first();
        // An IN log entry written before the export, so undoing it has IN to return to instead of
        // NEW.
        if (checkedInBefore)
            f->window()
                .operations()
                .procedures(documents::Session{f->ada, 1, f->letters})
                .WriteActivityLog(number, QStringLiteral("4 Bytes"), QStringLiteral("IN:plan.txt"),
                                  QStringLiteral("IN"));
        f->clickDocument(number);
        // The folder dialog's answer is set before Export is clicked, which opens that dialog.
        f->dialogs().answerNextBrowseFolder(folder);
        f->window().btnOut->click();
        f->progressClosed();
        // Recorded dialogs are cleared so the tests see only what the undo shows.
        f->dialogs().clear();
        return number;
    }

    QStringList menuTexts()
    {
        // makeDocumentMenu can return no menu; then the list of texts is empty, which is how "not
        // offered" shows up.
        const std::unique_ptr<QMenu> menu = f->window().makeDocumentMenu();
        QStringList texts;
        if (menu) {
            for (QAction* action : menu->actions())
                texts << action->text();
        }
        return texts;
    }

    void chooseUndo()
    {
        const std::unique_ptr<QMenu> menu = f->window().makeDocumentMenu();
        QVERIFY(menu);
        // The action is found by its object name, not by its text.
        QAction* undo = menu->findChild<QAction*>(QStringLiteral("actUndoCheckOut"));
        QVERIFY(undo);
        undo->trigger();
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        folder = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        // Every test starts logged in as Ada with Letters clicked.
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
    }

    void cleanup() { f.reset(); }

    void undoReturnsTheDocumentToItsEarlierStatus_data()
    {
        QTest::addColumn<bool>("checkedInBefore");
        QTest::addColumn<QString>("restored");
        QTest::newRow("out after NEW") << false << QStringLiteral("NEW");
        QTest::newRow("out after IN") << true << QStringLiteral("IN");
    }

    void undoReturnsTheDocumentToItsEarlierStatus()
    {
        QFETCH(bool, checkedInBefore);
        QFETCH(QString, restored);
        const int number = exportedThroughWindow(checkedInBefore);
        QVERIFY(f->clickDocument(number));
        QCOMPARE(menuTexts(), QStringList{QStringLiteral("Undo Check-out")});
        // The Yes answer is queued before the undo asks its question.
        f->dialogs().answerNextMessage(MessageButton::Yes);

        chooseUndo();

        const QList<platform::ScriptedDialogs::Shown> shown = f->dialogs().shownMessages();
        // Two messages: the question and the information that follows the Yes.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).icon, MessageIcon::Question);
        QVERIFY(shown.at(0).text.startsWith(QStringLiteral("Undo the check-out of plan.txt?")));
        QCOMPARE(shown.at(1).icon, MessageIcon::Information);
        QVERIFY2(shown.at(1).text.contains(QStringLiteral("left where it is")), qPrintable(shown.at(1).text));
        // The list is refilled with the status before the export.
        const int row = f->rowOf(number);
        QCOMPARE(f->list().text(row, DocumentListModel::Status), restored);
        QCOMPARE(f->inspect().document(number).at(1), restored);
        QCOMPARE(f->inspect().log(number).last().first(), QStringLiteral("Check-out undone:plan.txt"));
        // An empty import list means the check-out entry is gone, while the exported file stays in
        // the folder.
        QVERIFY(f->inspect().importList().isEmpty());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/plan.txt")));
    }

    void answeringNoChangesNothing()
    {
        const int number = exportedThroughWindow(false);
        QVERIFY(f->clickDocument(number));
        f->dialogs().answerNextMessage(MessageButton::No);

        chooseUndo();

        // After No, the question is the only message, and status and import entry are unchanged.
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->inspect().document(number).at(1), QStringLiteral("OUT"));
        QCOMPARE(f->inspect().importList().size(), 1);
    }

    void notOfferedOnDocumentsTheUserDoesNotHold_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("heldByBo");
        QTest::newRow("out to someone else") << QStringLiteral("OUT") << true;
        QTest::newRow("in") << QStringLiteral("IN") << false;
        QTest::newRow("new") << QStringLiteral("NEW") << false;
    }

    void notOfferedOnDocumentsTheUserDoesNotHold()
    {
        QFETCH(QString, status);
        QFETCH(bool, heldByBo);
        // Written straight through the fixture, held by Bo for the OUT row and by Ada otherwise.
        const int number = f->addDocument(f->letters, QStringLiteral("b.txt"), status, QStringLiteral("1 Bytes"),
                                          heldByBo ? f->bo : f->ada);
        // Refresh makes the list show the document written outside the window.
        f->window().btnRefresh->click();
        QVERIFY(f->clickDocument(number));
        QCOMPARE(menuTexts(), QStringList());
    }
};

DOCUMENT_WINDOW_TEST_MAIN(DocumentWindowUndoCheckOutTest)
#include "DocumentWindowUndoCheckOutTest.moc"
