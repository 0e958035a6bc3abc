// The visual components and the application's general error handler.

#include "platform/Failure.h"
#include "platform/ScriptedDialogs.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Appearance.h"
#include "widgets/Application.h"
#include "widgets/CommonFrame.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PanelSplitter.h"
#include "widgets/QtDialogs.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QTemporaryDir>
#include <QFile>
#include <QTimer>

#include <stdexcept>

using namespace widgets;
using platform::MessageButton;
using platform::MessageIcon;

namespace {

// A widget whose every key press fails, the way a handler fails that
// catches nothing.
class FailingWidget : public QWidget {
protected:
    // Neither handler accepts its event before throwing, which is why QtTest warns about an
    // unaccepted event in the test below.
    void keyPressEvent(QKeyEvent*) override { throw platform::Failure(QStringLiteral("The disk <b>is</b> full.")); }
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("bad state"); }
};

} // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

    platform::ScriptedDialogs* scripted = nullptr;

private Q_SLOTS:
    // QtTest runs this before every test function and every data row, so each row starts with a
    // new scripted service with no shown messages; the raw pointer stays valid because
    // installDialogs takes ownership.
    void init()
    {
        auto dialogs = std::make_unique<platform::ScriptedDialogs>();
        scripted = dialogs.get();
        platform::installDialogs(std::move(dialogs));
    }

    void failuresNoHandlerCaughtAreShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("message");
        // The same Failure text with markup is thrown on the key route and in the slot, while the
        // mouse route throws a std::runtime_error with "bad state".
        QTest::newRow("failure in an event handler") << "event"
                                                     << "The disk <b>is</b> full.";
        QTest::newRow("other exception in an event handler") << "mouse"
                                                             << "bad state";
        QTest::newRow("failure in a guarded slot") << "slot"
                                                   << "The disk <b>is</b> full.";
    }

    void failuresNoHandlerCaughtAreShownAndTheProgramGoesOn()
    {
        QFETCH(QString, route);
        QFETCH(QString, message);
        // The failure routes below depend on main having created an Application rather than a
        // plain QApplication.
        QVERIFY(qobject_cast<Application*>(QCoreApplication::instance()));
        FailingWidget widget;
        QPushButton button;
        // guarded wraps the throwing lambda. The button is also the context object, so the
        // connection ends when the button is destroyed.
        QObject::connect(&button, &QPushButton::clicked, &button,
                         guarded([] { throw platform::Failure(QStringLiteral("The disk <b>is</b> full.")); }));

        // Two rounds show that after a failure the program still takes events and reports the next
        // failure, so the count goes 1, then 2.
        for (int time = 1; time <= 2; ++time) {
            // QtTest remarks on an event that the failing handler left unaccepted.
            if (route == QLatin1String("event"))
                QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
            else if (route == QLatin1String("mouse"))
                QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MousePress\" not accepted by receiving widget");
            if (route == QLatin1String("event"))
                QTest::keyClick(&widget, Qt::Key_A);
            else if (route == QLatin1String("mouse"))
                QTest::mousePress(&widget, Qt::LeftButton);
            else
                button.click();
            // Each failure adds exactly one shown message.
            QCOMPARE(scripted->shownMessages().size(), time);
            // The text is compared exactly, markup included: the Failure's text, or what() of the
            // standard exception.
            QCOMPARE(scripted->lastMessage(), message);
            // The icon must be Error on every route.
            QCOMPARE(scripted->shownMessages().last().icon, MessageIcon::Error);
        }
    }

    void lowerCaseEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        QTest::newRow("capitals typed") << "ALICE" << QString() << "alice";
        QTest::newRow("mixed with digits") << "Bob42X" << QString() << "bob42x";
        QTest::newRow("letters beyond ASCII") << QStringLiteral("ÄÖÜ") << QString() << QStringLiteral("äöü");
        QTest::newRow("pasted") << QString() << "MiXeD"
                                << "mixed";
        // Twelve capitals typed into an edit limited to 10 keep only the first ten letters,
        // lowered.
        QTest::newRow("over the limit") << "ABCDEFGHIJKL" << QString() << "abcdefghij";
    }

    void lowerCaseEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        // The argument 10 is the length limit that the "over the limit" row runs into.
        LowerCaseEdit edit(10);
        QTest::keyClicks(&edit, typed);
        if (!pasted.isEmpty())
            edit.insert(pasted);
        QCOMPARE(edit.text(), result);
        // The cursor must end right after the last character, at the result's length.
        QCOMPARE(edit.cursorPosition(), int(result.size()));
    }

    void activityIndicatorRunsOnlyWhileStarted()
    {
        ActivityIndicator indicator;
        indicator.resize(34, 33);
        const int first = indicator.frame();
        // Without start(), waiting three frame intervals must leave the frame where it was.
        QTest::qWait(3 * ActivityIndicator::frameInterval);
        QCOMPARE(indicator.frame(), first);

        indicator.start();
        QVERIFY(indicator.isAnimating());
        // QTRY_VERIFY polls until the frame moves or the default timeout expires.
        QTRY_VERIFY(indicator.frame() != first);
        const QImage running = indicator.grab().toImage();
        // The painted image must change as well, not just the frame counter.
        QTRY_VERIFY(indicator.grab().toImage() != running);

        indicator.stop();
        const int stopped = indicator.frame();
        QTest::qWait(3 * ActivityIndicator::frameInterval);
        // After stop() the frame stays frozen.
        QCOMPARE(indicator.frame(), stopped);
    }

    void commonFrame()
    {
        QWidget window;
        window.resize(300, 250);
        // The caption is made too long for a 300-pixel window so that the caption font has to
        // shrink.
        CommonFrame frame(&window, QStringLiteral("A caption much too long for so narrow a band"));
        auto* left = new QPushButton(QStringLiteral("Left"));
        auto* right = new QPushButton(QStringLiteral("Right"));
        // Right is added before left, yet the check below expects left to lie left of right.
        frame.addRight(right);
        frame.addLeft(left);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(frame.titleBand->objectName(), QStringLiteral("RbPanel1"));
        QCOMPARE(frame.body->objectName(), QStringLiteral("RbPanel5"));
        QCOMPARE(frame.buttonBar->objectName(), QStringLiteral("RbPanel3"));
        QCOMPARE(frame.titleBand->height(), 75);
        QCOMPARE(frame.buttonBar->height(), 75);
        QCOMPARE(frame.titleBand->geometry().top(), 0);
        // QRect::bottom() is top plus height minus one, so the bar touching the window's bottom
        // edge gives height - 1.
        QCOMPARE(frame.buttonBar->geometry().bottom(), window.height() - 1);
        QVERIFY(left->geometry().right() < right->geometry().left());
        // The fitted font must be smaller than the title font, and the caption must fit the band's
        // width in it.
        QVERIFY(frame.titleBand->fittedCaptionFont().pointSize() < titleFont().pointSize());
        QVERIFY(QFontMetrics(frame.titleBand->fittedCaptionFont()).horizontalAdvance(frame.titleBand->caption()) <=
                frame.titleBand->width());

        frame.titleBand->setCaption(QStringLiteral("Short"));
        // A short caption fits and keeps the full title size.
        QCOMPARE(frame.titleBand->fittedCaptionFont().pointSize(), titleFont().pointSize());
        QCOMPARE(titleFont().family(), availableFamily(QStringLiteral("Carlito")));
        QVERIFY(titleFont().bold());
    }

    void splitterDragChangesThePanelWidth_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("width");
        // The panel starts 200 wide: a drag of +60 gives 260 and a drag of -80 gives 120.
        QTest::newRow("wider") << 60 << 260;
        QTest::newRow("narrower") << -80 << 120;
        QTest::newRow("not below the minimum") << -400 << PanelSplitter::minimumPanelWidth;
        // In a 600-wide window the panel is capped at 600 less the bar's width and one minimum
        // panel width.
        QTest::newRow("not past the window") << 900 << 600 - PanelSplitter::barWidth - PanelSplitter::minimumPanelWidth;
    }

    void splitterDragChangesThePanelWidth()
    {
        QFETCH(int, drag);
        QFETCH(int, width);
        QWidget window;
        window.resize(600, 300);
        auto* panel = new QWidget;
        panel->setFixedWidth(200);
        auto* splitter = new PanelSplitter(panel);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(panel);
        layout->addWidget(splitter);
        layout->addWidget(new QWidget, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // x = 4 lies inside the splitter bar, which sits just right of the panel.
        const QPoint start(4, 100);
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // The move is built by hand with the left button marked as held, so the splitter gets it
        // as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(drag, 0)),
                         QPointF(splitter->mapToGlobal(start + QPoint(drag, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(drag, 0));

        QCOMPARE(panel->width(), width);
    }

    void qtMessageBoxes_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxIcon");
        // Each row gives the icon and buttons asked for, the box button to press, the answer
        // expected and the QMessageBox icon expected.
        QTest::newRow("error, OK") << int(MessageIcon::Error) << int(MessageButton::Ok) << int(QMessageBox::Ok)
                                   << int(MessageButton::Ok) << int(QMessageBox::Critical);
        QTest::newRow("question, No") << int(MessageIcon::Question) << int(MessageButton::Yes | MessageButton::No)
                                      << int(QMessageBox::No) << int(MessageButton::No) << int(QMessageBox::Question);
        // A press of -1 means Escape, and with Ok and Cancel offered the answer must be Cancel.
        QTest::newRow("information closed with Escape")
            << int(MessageIcon::Information) << int(MessageButton::Ok | MessageButton::Cancel) << -1
            << int(MessageButton::Cancel) << int(QMessageBox::Information);
        QTest::newRow("plain box") << int(MessageIcon::None) << int(MessageButton::Ok) << int(QMessageBox::Ok)
                                   << int(MessageButton::Ok) << int(QMessageBox::NoIcon);
    }

    void qtMessageBoxes()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        QFETCH(int, boxIcon);
        QtDialogs dialogs;
        QString shownText, shownTitle;
        int shownIcon = -1;
        Qt::TextFormat shownFormat = Qt::AutoText;
        // message() blocks in the box's modal loop, so this zero-delay shot runs inside that loop:
        // it records what the box shows and then dismisses it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            shownTitle = box->windowTitle();
            shownIcon = box->icon();
            shownFormat = box->textFormat();
            if (press < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(press))->click();
        });

        // The title is empty on purpose; the checks expect the application's display name in its
        // place.
        const MessageButton pressed = dialogs.message(QStringLiteral("<b>Text</b>"), MessageIcon(icon),
                                                      platform::MessageButtons(buttons), QString());

        QCOMPARE(int(pressed), answer);
        QCOMPARE(shownText, QStringLiteral("<b>Text</b>"));
        // The markup must appear literally, because the box shows its text as plain text.
        QCOMPARE(shownFormat, Qt::PlainText);
        QCOMPARE(shownTitle, QGuiApplication::applicationDisplayName());
        QCOMPARE(shownIcon, boxIcon);
    }

    // The real shell open hands the file to the desktop's opener.
    void shellOpenStartsTheDesktopOpener()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("opened.txt"));
        // A fake opener script named xdg-open is written into the temporary folder.
        const QString opener = dir.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its first argument into the record file.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The document name contains a space, and the recorded argument must still equal the
        // document's file URL.
        const QString document = dir.filePath(QStringLiteral("report one.txt"));
        QFile(document).open(QIODevice::WriteOnly);

        const QByteArray oldPath = qgetenv("PATH");
        // The temporary folder goes first on PATH, so the fake opener is found before any other.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
        const bool started = widgets::openWithDesktop(document);
        // PATH is restored right after the call, so later tests search the normal path.
        qputenv("PATH", oldPath);

        QVERIFY(started);
        const auto recorded = [&record] {
            QFile opened(record);
            return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()).trimmed() : QString();
        };
        // The opener runs as a separate process and may write the record later, so the check
        // polls.
        QTRY_COMPARE(recorded(), QUrl::fromLocalFile(document).toString());
    }
};

int main(int argc, char** argv)
{
    // The Application is created before the tests, which need it as the running instance.
    Application application(argc, argv);
    // The application font is applied once before any test runs, ahead of the title-font checks in
    // commonFrame.
    applyApplicationFont();
    WidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WidgetsTest.moc"
