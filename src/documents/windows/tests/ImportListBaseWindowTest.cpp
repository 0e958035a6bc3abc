// The import list window when a check-in knows its base, on both backends:
// an unchanged file is checked in and the user told so; a file exported from
// content replaced since asks first, and "No" changes nothing; "Compare"
// shows the file beside the current content and asks again.

#include "DocumentWindowFixture.h"

#include "documents/operations/DocumentOperations.h"
#include "documents/windows/TfrmCompare.h"
#include "documents/windows/TfrmImportDocList.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>

using documents::TfrmImportDocList;
using platform::MessageButton;
using platform::MessageIcon;

// Tests check-ins from the import list window where the exported file's base is known, once for
// each backend row. init logs in, opens Letters and makes out/ as the export folder.
// exportedThroughWindow adds and exports one document. staleFile then checks in a second version
// and exports the row the history query yields first, so the file in out/ no longer matches the
// vault. Each test queues its dialog answers, runs importAll, and then reads the shown messages,
// the vault tables and the stored content.
class ImportListBaseWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    // Absolute path of out/ in the work folder; both browse-folder answers and version exports
    // target it.
    QString m_out;

    TfrmImportDocList& importList() { return *documents::frmImportDocList; }

    // Added with New and exported with Export into out/, as the user would.
    int exportedThroughWindow(const QByteArray& content)
    {
        f->addThroughWindow({f->writeFile(QStringLiteral("source/report.txt"), content)});
        f->progressClosed();
        const int number = f->documentsIn(f->letters).first();
        f->clickDocument(number);
        // Queued before the click, because Export asks for a folder while the click is handled.
        f->dialogs().answerNextBrowseFolder(m_out);
        f->window().btnOut->click();
        f->progressClosed();
        return number;
    }

    void importAll()
    {
        // The main window's Import opens the list; Select All checks every row; the list's Import
        // checks them in; Close hides the list again.
        f->window().btnIn->click();
        importList().btnSelectAll->click();
        importList().btnIn->click();
        f->progressClosed();
        importList().btnClose->click();
    }

private Q_SLOTS:
    // Each test runs once per backend row; init skips rows whose backend is not configured.
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        // Replaces the modal run with a plain show, so the test keeps control after the click.
        f->window().showModal = [](QDialog& window) { window.show(); };
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        m_out = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_out);
    }

    void cleanup() { f.reset(); }

    void anUnchangedFileIsCheckedInAndTheUserTold()
    {
        const int number = exportedThroughWindow("as added");
        // Taken before the check-in: an unchanged file must add no new container.
        const int containers = f->inspect().count(QStringLiteral("Container"));
        // Cleared so only messages raised by the check-in are counted.
        f->dialogs().clear();

        importAll();

        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Information);
        QCOMPARE(f->dialogs().lastMessage(),
                 QStringLiteral("report.txt was unchanged: it has been checked in without storing a new version."));
        QCOMPARE(f->inspect().document(number).at(1), QStringLiteral("IN"));
        QCOMPARE(f->inspect().count(QStringLiteral("Container")), containers);
    }

    // The first version checked in again after a second one: the file
    // exported from the first version is stale.
    int staleFile(const QByteArray& first, const QByteArray& second)
    {
        const int number = exportedThroughWindow(first);
        // Content that differs from the export, so importAll stores a new version.
        f->writeFile(QStringLiteral("out/report.txt"), second);
        importAll();
        data::StoredProcedure& history = f->dm().usp_q_Document_Container_History;
        // Closed first so that the next open runs again with this document's number.
        history.close();
        history.setParam(1, number);
        history.open();
        history.first();
        f->window().operations().exportVersion(documents::Session{f->ada, 1, f->letters},
                                               documents::VersionRequest::fromVersionRow(history, m_out));
        return number;
    }

    void compareFirstThenAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("stored");
        // Compared are the vault content "one/TWO/three" and the file "one/two/mine": "two" and
        // "mine" are added and "TWO" and "three" removed, which gives 2 and 2. Yes stores the
        // file; No keeps the second version.
        QTest::newRow("compared, then checked in") << int(MessageButton::Yes) << QByteArray("one\ntwo\nmine\n");
        QTest::newRow("compared, then left alone") << int(MessageButton::No) << QByteArray("one\nTWO\nthree\n");
    }

    void compareFirstThenAnswer()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, stored);
        // The list's own modal calls become plain shows too, so the compare window opened from it
        // does not block.
        importList().showModal = [](QDialog& window) { window.show(); };
        const int number = staleFile("one\ntwo\n", "one\nTWO\nthree\n");
        f->writeFile(QStringLiteral("out/report.txt"), "one\ntwo\nmine\n");
        f->dialogs().clear();
        // Answers are used in order: the first question gets Compare, and the repeated question
        // gets the row's answer.
        f->dialogs().answerNextMessage(MessageButton::Compare);
        f->dialogs().answerNextMessage(MessageButton(answer));

        importAll();

        const auto shown = f->dialogs().shownMessages();
        QCOMPARE(shown.size(), 2);
        // After the comparison, the same question is asked again word for word.
        QCOMPARE(shown.at(1).text, shown.at(0).text);
        QVERIFY(shown.at(0).text.endsWith(QStringLiteral("Check in anyway?")));
        documents::TfrmCompare* compare = importList().compareWindow();
        QVERIFY(compare);
        // Polls, because the comparison may still be running when importAll returns.
        QTRY_VERIFY(!compare->isComparing());
        QVERIFY(compare->comparison());
        QCOMPARE(compare->comparison()->linesAdded, 2);
        QCOMPARE(compare->comparison()->linesRemoved, 2);
        QCOMPARE(compare->lblSummary->text(), QStringLiteral("2 lines added, 2 removed."));
        QVERIFY(compare->lblLeft->text().startsWith(QStringLiteral("Current content of report.txt in the vault\n")));
        QVERIFY(compare->lblRight->text().startsWith(f->work.filePath(QStringLiteral("out/report.txt")) + u'\n'));
        QCOMPARE(f->storedContent(number), stored);
    }

    void aStaleFileAsksAndNoChangesNothing()
    {
        const int number = staleFile("first", "second");
        const auto logBefore = f->inspect().log(number);
        f->dialogs().clear();
        f->dialogs().answerNextMessage(MessageButton::No);

        importAll();

        const auto shown = f->dialogs().shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageIcon::Question);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral(
                     "report.txt: The document has changed since this file was exported (by Ada Admin, ")),
                 qPrintable(shown.first().text));
        QVERIFY(shown.first().text.endsWith(QStringLiteral("). Check in anyway?")));
        QCOMPARE(f->storedContent(number), QByteArray("second"));
        // Answering No writes no log entry and leaves the entry in the import list.
        QCOMPARE(f->inspect().log(number), logBefore);
        QCOMPARE(f->inspect().importList().size(), 1);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(ImportListBaseWindowTest)
#include "ImportListBaseWindowTest.moc"
