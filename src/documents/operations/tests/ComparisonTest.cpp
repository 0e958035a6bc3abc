/*
 * Tests the comparison functions without a window: `decodeText` on raw bytes, `diffLines` on two
 * line lists, and `compareFiles` on two files written into a temporary folder that lives as long
 * as the test object. The helpers build line lists from "|"-separated literals and render each
 * diff row back into a marked string, so every data row reads as one expected table. The
 * `compareFiles` cases check the text flag, identity, summary, labels, sizes and SHA-256 against a
 * hash computed here. Two further tests cover a file that does not exist and a cancel flag that is
 * already set.
 */
#include "documents/operations/Comparison.h"

#include "platform/Failure.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace documents;

// Comparing two files without a window: which bytes read as text, the
// side-by-side line diff with its counts, and the size-and-hash comparison
// of everything else.
namespace {

// Splits on "|", so "a|b" gives {"a","b"}.
QStringList lines(const char* text)
{
    const QString all = QString::fromUtf8(text);
    // An empty text must give an empty list, not the one empty string that splitting "" would
    // give.
    return all.isEmpty() ? QStringList() : all.split(u'|');
}

// The rows as "=a|a" (same), "~a|b" (changed), "-a|" (removed), "+|b"
// (added): what a reader sees on each side.
QStringList rowTexts(const Comparison& comparison, const QStringList& left, const QStringList& right)
{
    QStringList texts;
    for (const DiffRow& row : comparison.rows) {
        const char* mark = row.kind == DiffRow::Kind::Same      ? "="
                           : row.kind == DiffRow::Kind::Changed ? "~"
                           : row.kind == DiffRow::Kind::Removed ? "-"
                                                                : "+";
        // An index of -1 on a side leaves that side blank, which is why a removal renders as "-x|"
        // and an addition as "+|b".
        texts << QString::fromLatin1(mark) + (row.left >= 0 ? left.at(row.left) : QString()) + u'|' +
                     (row.right >= 0 ? right.at(row.right) : QString());
    }
    return texts;
}

// Turns each C string into a QString, so a data row can list its expected rows as plain literals.
template <typename... Texts>
QStringList strings(Texts... texts)
{
    return QStringList{QString::fromUtf8(texts)...};
}

QString sha256Of(const QByteArray& bytes)
{
    // Lowercase hex of the SHA-256 digest, the form the comparison's `sha256` fields are checked
    // against.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class ComparisonTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each row reuses the same names, so opening write-only truncates and replaces the previous
    // row's file.
    QString fileOf(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Aborts if the file cannot be opened or is written short, so no case runs on a partial
        // file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

private Q_SLOTS:
    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding"); // empty: not text
        QTest::addColumn<QStringList>("expected");
        const QStringList two{QStringLiteral("grüße"), QStringLiteral("zwei")};
        // The literal is split after "\x9f" because a hex escape would otherwise take the
        // following "e" as another hex digit.
        QTest::newRow("UTF-8 without a mark") << QByteArray("gr\xc3\xbc\xc3\x9f"
                                                            "e\nzwei\n")
                                              << QStringLiteral("UTF-8") << two;
        QTest::newRow("UTF-8 mark, CR LF endings") << QByteArray("\xef\xbb\xbfgr\xc3\xbc\xc3\x9f"
                                                                 "e\r\nzwei")
                                                   << QStringLiteral("UTF-8") << two;
        // The length 22 is given because the literal holds NUL bytes: 2 for the mark plus 10
        // characters at 2 bytes each.
        QTest::newRow("UTF-16LE mark") << QByteArray("\xff\xfeg\0r\0\xfc\0\xdf\0e\0\n\0z\0w\0e\0i\0", 22)
                                       << QStringLiteral("UTF-16LE") << two;
        QTest::newRow("UTF-16BE mark") << QByteArray("\xfe\xff\0g\0r\0\xfc\0\xdf\0e\0\n\0z\0w\0e\0i", 22)
                                       << QStringLiteral("UTF-16BE") << two;
        // The lone bytes "\xfc" and "\xdf" are not valid UTF-8, so the expected result falls back
        // to Latin-1 with the same two lines.
        QTest::newRow("not UTF-8: Latin-1") << QByteArray("gr\xfc\xdf"
                                                          "e\nzwei\n")
                                            << QStringLiteral("Latin-1") << two;
        QTest::newRow("CR alone ends lines") << QByteArray("a\rb\r") << QStringLiteral("UTF-8") << lines("a|b");
        QTest::newRow("empty lines are kept") << QByteArray("a\n\n\nb") << QStringLiteral("UTF-8")
                                              << QStringList{QStringLiteral("a"), QString(), QString(),
                                                             QStringLiteral("b")};
        QTest::newRow("an empty file is an empty text") << QByteArray() << QStringLiteral("UTF-8") << QStringList();
        QTest::newRow("a form feed and tabs are text")
            << QByteArray("page\tone\fpage two") << QStringLiteral("UTF-8") << strings("page\tone\fpage two");
        // The explicit length 10 keeps the two NUL bytes and the rest, which a plain literal would
        // cut off.
        QTest::newRow("a NUL byte is not text") << QByteArray("PK\x03\x04\0\0rest", 10) << QString() << QStringList();
        QTest::newRow("control characters throughout are not text")
            << QByteArray("\x01\x02\x03\x04 ab\x05\x06") << QString() << QStringList();
    }

    void decodeText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QStringList, expected);
        const std::optional<DecodedText> text = documents::decodeText(bytes);
        // A row with an empty encoding expects no decoded text at all.
        QCOMPARE(text.has_value(), !encoding.isEmpty());
        if (!text)
            return;
        QCOMPARE(text->encoding, encoding);
        QCOMPARE(text->lines, expected);
    }

    void diffLines_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        // Each row gives the rendered rows, then the added and removed counts. A changed row
        // counts once on each side: two lines replaced by three give two "~" rows and one "+", so
        // 3 added and 2 removed.
        QTest::newRow("identical") << lines("a|b") << lines("a|b") << strings("=a|a", "=b|b") << 0 << 0;
        QTest::newRow("one line changed in the middle")
            << lines("a|b|c") << lines("a|B|c") << strings("=a|a", "~b|B", "=c|c") << 1 << 1;
        QTest::newRow("lines added at the end")
            << lines("a") << lines("a|b|c") << strings("=a|a", "+|b", "+|c") << 2 << 0;
        QTest::newRow("lines removed at the start")
            << lines("x|y|a") << lines("a") << strings("-x|", "-y|", "=a|a") << 0 << 2;
        QTest::newRow("from nothing") << QStringList() << lines("a|b") << strings("+|a", "+|b") << 2 << 0;
        QTest::newRow("to nothing") << lines("a") << QStringList() << strings("-a|") << 0 << 1;
        // A removal and an insertion with kept lines between them stay a "-" row and a "+" row
        // rather than being paired as a change.
        QTest::newRow("a removal and an insertion apart")
            << lines("a|b|c|d|e") << lines("a|c|d|X|e") << strings("=a|a", "-b|", "=c|c", "=d|d", "+|X", "=e|e") << 1
            << 1;
        QTest::newRow("two lines replaced by three")
            << lines("a|b|c|z") << lines("a|1|2|3|z") << strings("=a|a", "~b|1", "~c|2", "+|3", "=z|z") << 3 << 2;
        // Only the first "k" is dropped and one "k" is appended; the "a", "k", "b" between them
        // match, giving 1 added and 1 removed.
        QTest::newRow("a repeated line moved")
            << lines("k|a|k|b") << lines("a|k|b|k") << strings("-k|", "=a|a", "=k|k", "=b|b", "+|k") << 1 << 1;
    }

    void diffLines()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, rows);
        QFETCH(int, added);
        QFETCH(int, removed);
        Comparison comparison;
        documents::diffLines(left, right, comparison);
        QCOMPARE(rowTexts(comparison, left, right), rows);
        QCOMPARE(comparison.linesAdded, added);
        QCOMPARE(comparison.linesRemoved, removed);
    }

    // Far more edits than one search handles well: each is still found as
    // the edit it is, and the rows give back both files line by line.
    void manyEditsInALargeTextAreFoundOneByOne()
    {
        QStringList left;
        QStringList right;
        int changed = 0;
        int inserted = 0;
        for (int i = 0; i < 30000; ++i) {
            const QString line = QStringLiteral("line %1").arg(i);
            left << line;
            if (i % 20 == 0 && i > 0) {
                right << QStringLiteral("inserted before %1").arg(i);
                ++inserted;
            }
            if (i % 20 == 10) {
                right << QStringLiteral("changed %1").arg(i);
                ++changed;
            } else {
                right << line;
            }
        }
        Comparison comparison;
        documents::diffLines(left, right, comparison);
        QCOMPARE(comparison.linesRemoved, changed);
        // Each changed line is one removal plus one addition, so added is 1500 + 1499 = 2999 while
        // removed is 1500.
        QCOMPARE(comparison.linesAdded, changed + inserted);
        QStringList leftAgain;
        QStringList rightAgain;
        // Rebuilding both files from the row indices shows the rows cover every line of each side
        // exactly once and in order.
        for (const DiffRow& row : comparison.rows) {
            if (row.left >= 0)
                leftAgain << left.at(row.left);
            if (row.right >= 0)
                rightAgain << right.at(row.right);
        }
        QCOMPARE(leftAgain, left);
        QCOMPARE(rightAgain, right);
    }

    void compareFiles_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<QString>("summary");
        // The length 16 keeps the NUL bytes. Changing only the last byte gives a second binary of
        // the same size, so only the hash can tell them apart.
        const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QByteArray otherBinary = binary;
        otherBinary[15] = 'S';
        QTest::newRow("texts with changes") << QByteArray("one\ntwo\nthree\n") << QByteArray("one\n2\nthree\nfour\n")
                                            << true << false << QStringLiteral("2 lines added, 1 removed.");
        QTest::newRow("the same text") << QByteArray("one\ntwo\n") << QByteArray("one\ntwo\n") << true << true
                                       << QStringLiteral("The files are identical.");
        // The bytes differ, so the result is not identical, yet the files still compare as text,
        // with a summary saying every line reads the same.
        QTest::newRow("texts that differ only in line endings")
            << QByteArray("one\ntwo\n") << QByteArray("one\r\ntwo\r\n") << true << false
            << QStringLiteral("The files differ only in their encoding or line endings; every line reads the same.");
        QTest::newRow("the same binary") << binary << binary << false << true
                                         << QStringLiteral("The files are identical.");
        QTest::newRow("binaries of the same size that differ")
            << binary << otherBinary << false << false << QStringLiteral("The files differ.");
        // Once one side is not text, the pair is compared by size and hash alone.
        QTest::newRow("a text and a binary") << QByteArray("one\n") << binary << false << false
                                             << QStringLiteral("The files differ.");
    }

    void compareFiles()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(bool, asText);
        QFETCH(bool, identical);
        QFETCH(QString, summary);
        const Comparison comparison =
            documents::compareFiles(CompareSource{fileOf(QStringLiteral("left"), left), QStringLiteral("Version 3")},
                                    CompareSource{fileOf(QStringLiteral("right"), right), QStringLiteral("On disk")});
        QCOMPARE(comparison.asText, asText);
        QCOMPARE(comparison.identical, identical);
        QCOMPARE(comparison.summary(), summary);
        QCOMPARE(comparison.left.label, QStringLiteral("Version 3"));
        QCOMPARE(comparison.right.label, QStringLiteral("On disk"));
        // Sizes and hashes are expected for text pairs as well as binary ones.
        QCOMPARE(comparison.left.size, qint64(left.size()));
        QCOMPARE(comparison.right.size, qint64(right.size()));
        QCOMPARE(comparison.left.sha256, sha256Of(left));
        QCOMPARE(comparison.right.sha256, sha256Of(right));
        // Diff rows exist only when both sides were compared as text.
        QCOMPARE(comparison.rows.isEmpty(), !asText);
    }

    void anUnreadableFileFails()
    {
        // The path is never created, so reading it must throw `platform::Failure`.
        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        try {
            documents::compareFiles(CompareSource{missing, {}},
                                    CompareSource{fileOf(QStringLiteral("there"), "x"), {}});
            // Reached only if `compareFiles` returned instead of throwing.
            QFAIL("no failure");
        } catch (const platform::Failure& failure) {
            // Only the start of the message is fixed: "Cannot read the file " followed by the
            // path.
            QVERIFY2(failure.message().startsWith(QStringLiteral("Cannot read the file ") + missing),
                     qPrintable(failure.message()));
        }
    }

    void aCancelledComparisonStopsBeforeTheDiff()
    {
        // The flag is already set before the call, so the result has no rows and is not marked as
        // text, even though both files are plain text.
        std::atomic_bool cancelled{true};
        const Comparison comparison = documents::compareFiles(
            CompareSource{fileOf(QStringLiteral("a"), "one\n"), {}},
            CompareSource{fileOf(QStringLiteral("b"), "two\n"), {}}, &cancelled);
        QVERIFY(comparison.rows.isEmpty());
        QVERIFY(!comparison.asText);
    }
};

QTEST_GUILESS_MAIN(ComparisonTest)
#include "ComparisonTest.moc"
