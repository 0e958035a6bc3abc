/*
 * Data-driven QtTest cases check two pieces of text: the version line, which depends on the
 * edition set through compact::setEdition, and the found-documents summary, which has a header
 * line, then the listed entries, then a remainder count. Each row builds its own input, and
 * cleanup puts the edition back to Full after each test so that a Compact row does not carry over.
 */
#include "compact/Edition.h"
#include "compact/FoundDocuments.h"

#include <QTest>

class EditionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The edition is process-wide state set by setEdition, so it is reset here rather than relying
    // on the order in which rows run.
    void cleanup() { compact::setEdition(compact::Edition::Full); }

    void versionLine_data()
    {
        QTest::addColumn<compact::Edition>("edition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full program") << compact::Edition::Full << QStringLiteral("Tessivar 4.0.0.1");
        QTest::newRow("compact program") << compact::Edition::Compact << QStringLiteral("Tessivar Compact 3.0.2.5");
    }
    void versionLine()
    {
        QFETCH(compact::Edition, edition);
        QFETCH(QString, expected);
        compact::setEdition(edition);
        QCOMPARE(compact::versionLine(), expected);
    }

    void foundDocumentsText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("lastLine");
        // With nothing found the text is a single line, so the first line and the last line are
        // the same string.
        QTest::newRow("none found") << 0 << QStringLiteral("No document found.") << 1
                                    << QStringLiteral("No document found.");
        QTest::newRow("one found") << 1 << QStringLiteral("Found 1 document(s).") << 2
                                   << QStringLiteral("Cat 0: file0.txt");
        QTest::newRow("twenty are all listed")
            << 20 << QStringLiteral("Found 20 document(s).") << 21 << QStringLiteral("Cat 19: file19.txt");
        // 23 documents give 22 lines: the header, 20 listed entries, and one summary line for the
        // 23 - 20 = 3 that are not listed.
        QTest::newRow("beyond twenty the rest is counted")
            << 23 << QStringLiteral("Found 23 document(s).") << 22 << QStringLiteral("... and 3 more");
    }
    void foundDocumentsText()
    {
        QFETCH(int, count);
        QFETCH(QString, firstLine);
        QFETCH(int, lineCount);
        QFETCH(QString, lastLine);
        QList<compact::FoundDocument> found;
        // Entry i has category "Cat i" and file "filei.txt", so the last listed line for 20
        // documents is "Cat 19: file19.txt".
        for (int i = 0; i < count; ++i)
            found.append({QStringLiteral("Cat %1").arg(i), QStringLiteral("file%1.txt").arg(i)});
        const QStringList lines = compact::foundDocumentsText(found).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), lineCount);
        QCOMPARE(lines.first(), firstLine);
        QCOMPARE(lines.last(), lastLine);
    }
};

QTEST_APPLESS_MAIN(EditionTest)
#include "EditionTest.moc"
