/*
 * Table-driven tests of the name helpers in FileNames.h: the file name out of a local path, out of
 * a stored path that may come from a Windows client, out of a log text with its prefix, and the
 * export target inside a chosen folder. Each test fetches an input and the expected result, calls
 * the helper once and compares. ExportTargetIn can refuse a name by throwing platform::Failure, so
 * its test catches the message and expects UnsafeFileNameMessage(name) exactly when the expected
 * target is empty.
 */
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QTest>

using namespace documents;

class FileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A path on this machine: only "/" separates; ":" and "\\" are ordinary
    // characters of a Linux file name.
    void localFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux path") << QStringLiteral("/home/ada/report.doc") << QStringLiteral("report.doc");
        // On this machine ":" is part of the name, not a drive mark.
        QTest::newRow("colon in the name")
            << QStringLiteral("/home/ada/minutes 10:30.txt") << QStringLiteral("minutes 10:30.txt");
        // "\\" is an ordinary character here, so it stays in the name.
        QTest::newRow("backslash in the name") << QStringLiteral("/home/ada/a\\b.txt") << QStringLiteral("a\\b.txt");
        QTest::newRow("no separator: whole text")
            << QStringLiteral("plain name.txt") << QStringLiteral("plain name.txt");
        // Nothing after the last "/" gives an empty name.
        QTest::newRow("ends in separator") << QStringLiteral("/home/ada/") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void localFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(LocalFileName(path), expected);
    }

    // A stored path may come from a Windows client; anything else is a path
    // of this machine.
    void storedPathFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // A path starting with "/" is read as local, so ":" and "\\" in it stay.
        QTest::newRow("linux path") << QStringLiteral("/home/ada/out/report.doc") << QStringLiteral("report.doc");
        QTest::newRow("linux name with colon")
            << QStringLiteral("/home/ada/out/minutes 10:30.txt") << QStringLiteral("minutes 10:30.txt");
        QTest::newRow("linux name with backslash")
            << QStringLiteral("/home/ada/out/a\\b.txt") << QStringLiteral("a\\b.txt");
        // A drive letter with backslashes, with forward slashes, or a "\\\\" share marks a Windows
        // path; each reduces to what follows its last separator.
        QTest::newRow("windows drive path") << QStringLiteral("C:\\docs\\a.txt") << QStringLiteral("a.txt");
        QTest::newRow("windows drive, forward slashes") << QStringLiteral("d:/docs/a.txt") << QStringLiteral("a.txt");
        QTest::newRow("windows network share") << QStringLiteral("\\\\server\\share\\a.txt") << QStringLiteral("a.txt");
        // A Windows folder path with no name gives an empty result.
        QTest::newRow("windows folder only") << QStringLiteral("C:\\docs\\") << QString();
        // With no separator the whole text is the name.
        QTest::newRow("bare name") << QStringLiteral("a.txt") << QStringLiteral("a.txt");
    }

    void storedPathFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(StoredPathFileName(path), expected);
    }

    // A log text is a known prefix and a name; the name may hold ":" and "\\"
    // of its own, or be a whole path written by a Windows client.
    void logTextFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each known prefix is removed before the name is taken.
        QTest::newRow("new file") << QStringLiteral("New File:report.doc") << QStringLiteral("report.doc");
        QTest::newRow("out") << QStringLiteral("OUT:report.doc") << QStringLiteral("report.doc");
        QTest::newRow("in") << QStringLiteral("IN:report.doc") << QStringLiteral("report.doc");
        QTest::newRow("version export") << QStringLiteral("Exported from log table:plan v2.xls")
                                        << QStringLiteral("plan v2.xls");
        QTest::newRow("colon in the name")
            << QStringLiteral("IN:minutes 10:30.txt") << QStringLiteral("minutes 10:30.txt");
        // Only the prefix is removed; the colon that belongs to the name stays.
        QTest::newRow("colon in the name after the longest prefix")
            << QStringLiteral("Exported from log table:minutes 10:30.txt") << QStringLiteral("minutes 10:30.txt");
        QTest::newRow("backslash in the name") << QStringLiteral("New File:a\\b.txt") << QStringLiteral("a\\b.txt");
        // After the prefix, a Windows path reduces to its last part.
        QTest::newRow("windows path after the prefix") << QStringLiteral("OUT:C:\\x\\a.txt") << QStringLiteral("a.txt");
        QTest::newRow("windows share after the prefix")
            << QStringLiteral("New File:\\\\srv\\docs\\b.rtf") << QStringLiteral("b.rtf");
        // A relative path after the prefix is cut to its last part too: "../../up.txt" gives
        // "up.txt".
        QTest::newRow("linux path after the prefix")
            << QStringLiteral("New File:../../up.txt") << QStringLiteral("up.txt");
        // A prefix with nothing after it gives an empty name.
        QTest::newRow("nothing after the prefix") << QStringLiteral("IN:") << QString();
        QTest::newRow("windows path without a prefix") << QStringLiteral("C:\\docs\\a.txt") << QStringLiteral("a.txt");
        // Without a known prefix the text is cut after its last separator, whether ":" or "\\":
        // "Moved:x:y\\z.txt" gives "z.txt".
        QTest::newRow("unknown prefix: after the last separator")
            << QStringLiteral("Moved:x:y\\z.txt") << QStringLiteral("z.txt");
        // "in:" is not "IN:", so the last-separator rule applies and "in:a:b.txt" gives "b.txt".
        QTest::newRow("prefixes are matched exactly") << QStringLiteral("in:a:b.txt") << QStringLiteral("b.txt");
        QTest::newRow("no separator: whole text")
            << QStringLiteral("plain name.txt") << QStringLiteral("plain name.txt");
        QTest::newRow("empty") << QString() << QString();
    }

    void logTextFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogTextFileName(text), expected);
    }

    void exportTarget_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << QStringLiteral("/srv/out") << QStringLiteral("a.doc")
                               << QStringLiteral("/srv/out/a.doc");
        // The folder is not normalized: a trailing "/" gets a second one.
        QTest::newRow("folder ending in separator")
            << QStringLiteral("/srv/out/") << QStringLiteral("a.doc") << QStringLiteral("/srv/out//a.doc");
        // Backslashes are ordinary characters, so "..\\..\\a" is one name inside the folder.
        QTest::newRow("backslash stays in the name")
            << QStringLiteral("/srv/out") << QStringLiteral("..\\..\\a") << QStringLiteral("/srv/out/..\\..\\a");
        // Dots are refused only as a whole name, not inside one.
        QTest::newRow("dots inside a name")
            << QStringLiteral("/srv") << QStringLiteral("..a..") << QStringLiteral("/srv/..a..");
        // Anything with a "/" is refused, whether it climbs up, goes down or is absolute.
        QTest::newRow("parent path") << QStringLiteral("/srv/out") << QStringLiteral("../../.profile") << QString();
        QTest::newRow("slash inside") << QStringLiteral("/srv/out") << QStringLiteral("sub/a.doc") << QString();
        QTest::newRow("absolute") << QStringLiteral("/srv/out") << QStringLiteral("/etc/passwd") << QString();
        // "." and ".." name folders, not files, and are refused.
        QTest::newRow("dot dot") << QStringLiteral("/srv/out") << QStringLiteral("..") << QString();
        QTest::newRow("dot") << QStringLiteral("/srv/out") << QStringLiteral(".") << QString();
        QTest::newRow("empty") << QStringLiteral("/srv/out") << QString() << QString();
        // A name with a NUL character is refused.
        QTest::newRow("nul") << QStringLiteral("/srv/out") << (QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                             << QString();
    }

    void exportTarget()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QString target;
        QString message;
        try {
            target = ExportTargetIn(folder, name);
        } catch (const platform::Failure& failure) {
            message = failure.message();
        }
        QCOMPARE(target, expected);
        // A refusal must carry exactly the unsafe-name message; an accepted name must throw
        // nothing.
        QCOMPARE(message, expected.isEmpty() ? UnsafeFileNameMessage(name) : QString());
    }
};

QTEST_GUILESS_MAIN(FileNamesTest)
#include "FileNamesTest.moc"
