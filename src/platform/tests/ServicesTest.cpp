/*
 * Tests the platform services. specialFolderPath is checked against a temporary home, and
 * reportUnhandled must show a Failure through the installed dialogs. ScriptedDialogs must answer
 * in script order, give defaults when nothing is scripted, and report answers meant for another
 * kind of dialog. The special-folder test swaps HOME for a fresh folder and restores it right
 * after the lookup, before comparing. The dialog tests either install a ScriptedDialogs and put
 * the previous service back afterwards, or call one directly.
 */
#include "platform/ErrorHandler.h"
#include "platform/Failure.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace platform;

class ServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each folder as the user's account has it; a mapped folder that does
    // not exist gives the home folder, where a folder dialog can choose.
    void specialFolders_data()
    {
        QTest::addColumn<int>("folderId");
        QTest::addColumn<QString>("existing"); // made below home first, if any
        QTest::addColumn<QString>("expected"); // below home, or the temporary folder
        QTest::newRow("documents") << 5 << QStringLiteral("Documents") << QStringLiteral("Documents");
        // With no Documents folder, the result is the home folder itself, where a folder dialog
        // can still choose.
        QTest::newRow("no documents folder") << 5 << QString() << QString();
        QTest::newRow("history") << 34 << QStringLiteral(".local/share/Tessivar/History")
                                 << QStringLiteral(".local/share/Tessivar/History");
        QTest::newRow("no history folder") << 34 << QString() << QString();
        // 36 maps to the home folder. 37 maps to QDir::tempPath and is marked <temp>, since that
        // path does not follow HOME.
        QTest::newRow("windows") << 36 << QString() << QString();
        QTest::newRow("system") << 37 << QString() << QStringLiteral("<temp>");
    }

    void specialFolders()
    {
        QFETCH(int, folderId);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // With XDG_DATA_HOME unset, the generic data location falls back to .local/share below the
        // swapped HOME, which the history rows rely on.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        if (!existing.isEmpty())
            QVERIFY(QDir(home.path()).mkpath(existing));
        // cleanPath below matches the cleaning specialFolderPath does, so both sides compare in
        // the same form.
        const QString wanted = expected == QLatin1String("<temp>") ? QDir::tempPath()
                               : expected.isEmpty()                ? home.path()
                                                                   : home.path() + QLatin1Char('/') + expected;
        const std::optional<QString> path = specialFolderPath(folderId);
        // HOME is restored before the comparison, so a failing QCOMPARE does not leave it changed.
        qputenv("HOME", oldHome);
        QCOMPARE(path, std::optional<QString>(QDir::cleanPath(wanted)));
    }

    void unknownSpecialFolderFails()
    {
        // 0 and 38 are not SpecialFolder values, so the switch default gives no path.
        QCOMPARE(specialFolderPath(0), std::nullopt);
        QCOMPARE(specialFolderPath(38), std::nullopt);
    }

    void unhandledFailureIsShownAsError()
    {
        // script is still read through the raw pointer after ownership passes to installDialogs.
        // The previous service it returns is installed again at the end.
        auto* script = new ScriptedDialogs;
        auto previous = installDialogs(std::unique_ptr<Dialogs>(script));
        // The failure's message must appear as exactly one message box with the error icon.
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
        // Answers are taken in the order scripted: No for the first message, then the folder for
        // the browse.
        QCOMPARE(script.message(QStringLiteral("Overwrite?"), MessageIcon::Question,
                                MessageButton::Yes | MessageButton::No, {}),
                 MessageButton::No);
        QCOMPARE(script.browseFolder(QStringLiteral("Export"), QStringLiteral("/home")), QStringLiteral("/tmp/out"));
        // Nothing scripted: the first button offered, and cancel for dialogs.
        QCOMPARE(
            script.message(QStringLiteral("Again?"), MessageIcon::Question, MessageButton::Yes | MessageButton::No, {}),
            MessageButton::Yes);
        QCOMPARE(script.openFiles(QStringLiteral("Open"), QStringLiteral("/home"), {}), QStringList());
        // All four dialogs are recorded, answered or not; shown()[1] is the browse, with its start
        // folder.
        QCOMPARE(script.shown().size(), 4);
        QCOMPARE(script.shown()[1].folder, QStringLiteral("/home"));
    }

    void answerForAnotherKindOfDialogIsReported_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("problem");
        // The misuse text names the scripted kind, the kind asked for and the asked dialog's text.
        // The file dialog records an empty text.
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
        // Replacing onMisuse collects the problems instead of stopping the test.
        script.onMisuse = [&](const QString& text) { problems << text; };
        script.answerNextBrowseFolder(QStringLiteral("/tmp/out"));
        // The mismatched dialog still gets its default: Yes, the first button offered, or no
        // files.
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
