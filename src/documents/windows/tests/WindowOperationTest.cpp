// The one way a window runs a document operation: cursor, progress window,
// OperationFinished and the failure box.

#include "documents/windows/WindowOperation.h"
#include "platform/Failure.h"
#include "platform/ScriptedDialogs.h"
#include "widgets/TfrmWaiting.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

using documents::ProgressSink;
using documents::runWindowOperation;
using platform::MessageIcon;

namespace {

// True only when an override cursor is set and it is the wait cursor; no override cursor counts as
// the normal one.
bool waitCursorShown()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

// init installs a fresh scripted service for each test, so answers, actions and records never
// carry over. cleanup checks that no override cursor was left behind.
class WindowOperationTest : public QObject {
    Q_OBJECT

    platform::ScriptedDialogs* dialogs = nullptr;
    // The progress test reads this window's labels and bar after reporting progress.
    std::unique_ptr<widgets::TfrmWaiting> progressWindow;

private Q_SLOTS:
    void init()
    {
        auto scripted = std::make_unique<platform::ScriptedDialogs>();
        // A raw pointer for inspection; the installed service owns the object, and the one it
        // replaces is dropped.
        dialogs = scripted.get();
        platform::installDialogs(std::move(scripted));
        progressWindow = std::make_unique<widgets::TfrmWaiting>();
    }

    void cleanup()
    {
        progressWindow.reset();
        // Runs after the progress window is gone: every operation must have restored the cursor.
        QVERIFY(!QApplication::overrideCursor());
    }

    void failureIsShownInItsKindOfBoxWithTheNormalCursor_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("export failures inform") << int(MessageIcon::Information);
        QTest::newRow("adding failures are errors") << int(MessageIcon::Error);
    }

    void failureIsShownInItsKindOfBoxWithTheNormalCursor()
    {
        QFETCH(int, icon);
        // Starts as true so that the check inside the operation proves it was cleared while
        // running.
        bool operationFinished = true;
        bool cursorWhileShown = true;
        // Runs during the failure box's message call, recording the cursor at the moment the box
        // is up.
        dialogs->whileNextShown([&] { cursorWhileShown = waitCursorShown(); });
        const bool succeeded = runWindowOperation(operationFinished, MessageIcon(icon), [&](ProgressSink& progress) {
            QVERIFY(waitCursorShown());
            progress.started(QStringLiteral("Exporting Data..."), 1);
            QVERIFY(!operationFinished);
            progress.finished();
            // Thrown after finished(), so the failure path runs with progress already closed.
            throw platform::Failure(QStringLiteral("The disk is full."));
        });
        QVERIFY(!succeeded);
        QVERIFY(operationFinished);
        QVERIFY(!cursorWhileShown);
        QCOMPARE(dialogs->shownMessages().size(), 1);
        QCOMPARE(dialogs->lastMessage(), QStringLiteral("The disk is full."));
        QCOMPARE(int(dialogs->shownMessages().first().icon), icon);
    }

    void progressReachesTheProgressWindow()
    {
        bool operationFinished = true;
        QStringList counters;
        const bool succeeded = runWindowOperation(operationFinished, MessageIcon::Error, [&](ProgressSink& progress) {
            progress.started(QStringLiteral("Importing Data..."), 3);
            // Read mid-operation: "0 of 3" right after started, "2 of 3" after advanced(2, 3).
            counters << progressWindow->Label2->text();
            progress.advanced(2, 3);
            counters << progressWindow->Label2->text();
            progress.finished();
        });
        QVERIFY(succeeded);
        QVERIFY(operationFinished);
        // A successful operation shows no dialog of any kind.
        QVERIFY(dialogs->shown().isEmpty());
        QCOMPARE(progressWindow->Label1->text(), QStringLiteral("Importing Data..."));
        QCOMPARE(counters, (QStringList{QStringLiteral("0 of 3"), QStringLiteral("2 of 3")}));
        QCOMPARE(progressWindow->xipZip->value(), 2);
        QCOMPARE(progressWindow->xipZip->maximum(), 3);
    }

    void batchMessagesShowAtOnceWithTheNormalCursor()
    {
        bool operationFinished = true;
        QList<bool> cursorWhileShown;
        // Two actions are queued, one consumed by each shown box in order.
        dialogs->whileNextShown([&] { cursorWhileShown << waitCursorShown(); });
        dialogs->whileNextShown([&] { cursorWhileShown << waitCursorShown(); });
        QList<bool> cursorAfterShown;
        const bool succeeded = runWindowOperation(operationFinished, MessageIcon::Error, [&](ProgressSink& progress) {
            // Each report shows its box right away, and the wait cursor is back once the box is
            // gone.
            progress.rowFailed(QStringLiteral("The row was changed by another user."));
            cursorAfterShown << waitCursorShown();
            progress.stopped(QStringLiteral("File a.doc does not exist or has been moved."));
            cursorAfterShown << waitCursorShown();
        });
        QVERIFY(succeeded);
        QCOMPARE(cursorWhileShown, (QList<bool>{false, false}));
        QCOMPARE(cursorAfterShown, (QList<bool>{true, true}));
        const QList<platform::ScriptedDialogs::Shown> shown = dialogs->shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].icon, MessageIcon::Error);
        // A row failure is an error box and a stop is an information box, whatever icon the
        // operation was given.
        QCOMPARE(shown[1].icon, MessageIcon::Information);
    }
};

QTEST_MAIN(WindowOperationTest)
#include "WindowOperationTest.moc"
