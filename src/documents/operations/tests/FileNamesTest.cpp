#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QTest>

using namespace documents;

class FileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileNamePart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux path") << QStringLiteral("/home/ada/report.doc") << QStringLiteral("report.doc");
        QTest::newRow("windows path") << QStringLiteral("C:\\Docs\\report.doc") << QStringLiteral("report.doc");
        QTest::newRow("drive only") << QStringLiteral("C:report.doc") << QStringLiteral("report.doc");
        QTest::newRow("log text") << QStringLiteral("IN:report.doc") << QStringLiteral("report.doc");
        QTest::newRow("version log text") << QStringLiteral("Exported from log table:plan v2.xls")
                                          << QStringLiteral("plan v2.xls");
        QTest::newRow("log text with windows path") << QStringLiteral("New File:C:\\a\\b.rtf") << QStringLiteral("b.rtf");
        QTest::newRow("mixed separators, last wins") << QStringLiteral("a:b\\c/d") << QStringLiteral("d");
        QTest::newRow("no separator: whole text") << QStringLiteral("plain name.txt") << QStringLiteral("plain name.txt");
        QTest::newRow("ends in separator") << QStringLiteral("/home/ada/") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void fileNamePart()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileNamePart(text), expected);
    }

    void exportTarget_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << QStringLiteral("/srv/out") << QStringLiteral("a.doc") << QStringLiteral("/srv/out/a.doc");
        QTest::newRow("folder ending in separator") << QStringLiteral("/srv/out/") << QStringLiteral("a.doc")
                                                    << QStringLiteral("/srv/out//a.doc");
        QTest::newRow("backslash stays in the name") << QStringLiteral("/srv/out") << QStringLiteral("..\\..\\a")
                                                     << QStringLiteral("/srv/out/..\\..\\a");
        QTest::newRow("dots inside a name") << QStringLiteral("/srv") << QStringLiteral("..a..") << QStringLiteral("/srv/..a..");
        QTest::newRow("parent path") << QStringLiteral("/srv/out") << QStringLiteral("../../.profile") << QString();
        QTest::newRow("slash inside") << QStringLiteral("/srv/out") << QStringLiteral("sub/a.doc") << QString();
        QTest::newRow("absolute") << QStringLiteral("/srv/out") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("dot dot") << QStringLiteral("/srv/out") << QStringLiteral("..") << QString();
        QTest::newRow("dot") << QStringLiteral("/srv/out") << QStringLiteral(".") << QString();
        QTest::newRow("empty") << QStringLiteral("/srv/out") << QString() << QString();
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
        QCOMPARE(message, expected.isEmpty() ? UnsafeFileNameMessage(name) : QString());
    }
};

QTEST_GUILESS_MAIN(FileNamesTest)
#include "FileNamesTest.moc"
