#include "platform/ErrorHandler.h"
#include "platform/Failure.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QTest>

using namespace platform;

class ServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void specialFolders_data()
    {
        QTest::addColumn<int>("folderId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("documents") << 5 << QDir::homePath() + QStringLiteral("/Documents");
        QTest::newRow("history") << 34 << QDir::homePath() + QStringLiteral("/.local/share/Tessivar/History");
        QTest::newRow("windows") << 36 << QDir::homePath();
        QTest::newRow("system") << 37 << QDir::tempPath();
    }

    void specialFolders()
    {
        QFETCH(int, folderId);
        QFETCH(QString, expected);
        QCOMPARE(specialFolderPath(folderId), std::optional<QString>(expected));
    }

    void unknownSpecialFolderFails()
    {
        QCOMPARE(specialFolderPath(0), std::nullopt);
        QCOMPARE(specialFolderPath(38), std::nullopt);
    }

    void unhandledFailureIsShownAsError()
    {
        auto* script = new ScriptedDialogs;
        auto previous = installDialogs(std::unique_ptr<Dialogs>(script));
        reportUnhandled(Failure(QStringLiteral("Could not find document number 7")));
        QCOMPARE(script->shownMessages().size(), 1);
        QCOMPARE(script->lastMessage(), QStringLiteral("Could not find document number 7"));
        QCOMPARE(script->shownMessages().first().icon, MessageIcon::Error);
        installDialogs(std::move(previous));
    }

    void scriptedAnswersComeInOrderAndDefaultsOtherwise()
    {
        ScriptedDialogs script;
        script.answerNextMessage(MessageButton::No);
        script.answerNextBrowseFolder(QStringLiteral("/tmp/out"));
        QCOMPARE(script.message(QStringLiteral("Overwrite?"), MessageIcon::Question,
                                MessageButton::Yes | MessageButton::No, {}),
                 MessageButton::No);
        QCOMPARE(script.browseFolder(QStringLiteral("Export"), QStringLiteral("/home")), QStringLiteral("/tmp/out"));
        // Nothing scripted: the first button offered, and cancel for dialogs.
        QCOMPARE(script.message(QStringLiteral("Again?"), MessageIcon::Question,
                                MessageButton::Yes | MessageButton::No, {}),
                 MessageButton::Yes);
        QCOMPARE(script.openFiles(QStringLiteral("Open"), QStringLiteral("/home"), {}), QStringList());
        QCOMPARE(script.shown().size(), 4);
        QCOMPARE(script.shown()[1].folder, QStringLiteral("/home"));
    }

    void answerForAnotherKindOfDialogIsReported_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("problem");
        QTest::newRow("folder answer met by a message box")
            << int(ScriptedDialogs::Kind::Message)
            << "The next scripted answer is for a folder dialog, but a message box was asked for (\"Overwrite?\").";
        QTest::newRow("folder answer met by a file dialog")
            << int(ScriptedDialogs::Kind::OpenFiles)
            << "The next scripted answer is for a folder dialog, but a file dialog was asked for (\"\").";
    }

    void answerForAnotherKindOfDialogIsReported()
    {
        QFETCH(int, asked);
        QFETCH(QString, problem);
        ScriptedDialogs script;
        QStringList problems;
        script.onMisuse = [&](const QString& text) { problems << text; };
        script.answerNextBrowseFolder(QStringLiteral("/tmp/out"));
        if (ScriptedDialogs::Kind(asked) == ScriptedDialogs::Kind::Message)
            QCOMPARE(script.message(QStringLiteral("Overwrite?"), MessageIcon::Question,
                                    MessageButton::Yes | MessageButton::No, {}),
                     MessageButton::Yes);
        else
            QCOMPARE(script.openFiles(QStringLiteral("Open"), QStringLiteral("/home"), {}), QStringList());
        QCOMPARE(problems, QStringList{problem});
        // The answer stays for the dialog it was meant for.
        QCOMPARE(script.browseFolder(QStringLiteral("Export"), QStringLiteral("/home")), QStringLiteral("/tmp/out"));
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "ServicesTest.moc"
