#include "platform/ErrorHandler.h"
#include "platform/Failure.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

    // The real shell open hands the file to the desktop's opener.
    void shellOpenStartsTheDesktopOpener()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("opened.txt"));
        const QString opener = dir.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString document = dir.filePath(QStringLiteral("report one.txt"));
        QFile(document).open(QIODevice::WriteOnly);

        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
        const bool started = openWithDesktop(document);
        qputenv("PATH", oldPath);

        QVERIFY(started);
        const auto recorded = [&record] {
            QFile opened(record);
            return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()).trimmed() : QString();
        };
        QTRY_COMPARE(recorded(), QUrl::fromLocalFile(document).toString());
    }
};

QTEST_MAIN(ServicesTest)
#include "ServicesTest.moc"
