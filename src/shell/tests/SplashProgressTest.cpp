// The splash screen's wait and the progress window.

#include "ShellFixture.h"

#include "documents/windows/TfrmDocumentAdmin.h"
#include "shell/TfrmSplashscreen.h"
#include "widgets/TfrmWaiting.h"

using widgets::frmWaiting;
#include "widgets/ActivityIndicator.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

using namespace shell;
using namespace shell::testing;

class SplashProgressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two cases: the splash is left open, or it is closed right after being shown.
    void splashWaitsForItsTimerEvenWhenClosed_data()
    {
        QTest::addColumn<bool>("closedEarly");
        QTest::newRow("left open") << false;
        QTest::newRow("closed at once") << true;
    }

    // Checks the splash's defaults, then that its timer still fires exactly once and stops,
    // whether or not the window was closed first. Closing stops only the animation.
    void splashWaitsForItsTimerEvenWhenClosed()
    {
        QFETCH(bool, closedEarly);
        TfrmSplashscreen splash;
        QCOMPARE(splash.Timer1->interval(), 3000);
        QVERIFY(splash.Timer1->isActive());
        QCOMPARE(splash.size(), QSize(216, 140));
        QCOMPARE(splash.Label2->text(), QStringLiteral("Loading..."));

        // Restarted at 100 ms so the test does not wait the full 3000 ms; this comes after the
        // default interval has been checked.
        splash.Timer1->start(100);
        // Created after the restart, so only firings from now on are counted.
        QSignalSpy fired(splash.Timer1, &QTimer::timeout);
        splash.show();
        QVERIFY(splash.RxGIFAnimator1->isAnimating());
        if (closedEarly) {
            splash.close();
            // Closing stops the animation, but as the checks below require, not the timer.
            QVERIFY(!splash.RxGIFAnimator1->isAnimating());
        }

        waitForSplash(splash);

        // Exactly one firing, and the timer is stopped afterwards.
        QCOMPARE(fired.count(), 1);
        QVERIFY(!splash.Timer1->isActive());
    }

    // The counter text is filled in on showing: the value 2 of maximum 5 reads "2 of 5". Showing
    // starts both the timer and the animation, and closing stops both.
    void progressCounterOnActivation()
    {
        // The fixture builds the program's windows, frmWaiting among them.
        ShellFixture f;
        frmWaiting->xipZip->setMaximum(5);
        frmWaiting->xipZip->setValue(2);
        frmWaiting->show();
        QCOMPARE(frmWaiting->Label2->text(), QStringLiteral("2 of 5"));
        QVERIFY(frmWaiting->Timer1->isActive());
        QVERIFY(frmWaiting->RxGIFAnimator1->isAnimating());
        QVERIFY(frmWaiting->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        frmWaiting->close();
        QVERIFY(!frmWaiting->Timer1->isActive());
        QVERIFY(!frmWaiting->RxGIFAnimator1->isAnimating());
    }

    // The progress window stays up while the document window's OperationFinished is false, and
    // closes itself on a timer tick once it is true.
    void progressClosesOnceTheOperationHasFinished()
    {
        ShellFixture f;
        documents::frmDocumentAdmin->OperationFinished = false;
        frmWaiting->show();

        // Two ticks of the timer with the operation still running.
        QTest::qWait(2200);
        QVERIFY(frmWaiting->isVisible());

        documents::frmDocumentAdmin->OperationFinished = true;
        // Allows time for the next tick to notice the flag and close the window.
        QTRY_VERIFY_WITH_TIMEOUT(!frmWaiting->isVisible(), 3000);
        QVERIFY(!frmWaiting->Timer1->isActive());
    }
};

TESSIVAR_GUI_TEST_MAIN(SplashProgressTest)
#include "SplashProgressTest.moc"
