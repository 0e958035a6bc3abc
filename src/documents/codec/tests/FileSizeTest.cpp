/*
 * Checks FormatFileSize against a table of sizes and FileSizeOf against real files in a temporary
 * folder. Each size is formatted twice, under an English and then a German default locale, and the
 * German expectation is the English one with its decimal point turned into a comma. The size rows
 * sit on the unit boundaries, where a unit is used only once the size passes 1024 of the one
 * below. The file rows cover a file that is never created, an empty file, and files that are given
 * a length without being written.
 */
#include "documents/codec/FileSize.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class FileSizeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, so a German default locale set by formatFileSize never
    // reaches the tests that run after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void formatFileSize_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("dot");   // expected under an English locale
        QTest::addColumn<QString>("comma"); // expected under German

        // Only the English text is written out; the German one is derived from it, so "1.50 KB" is
        // also expected as "1,50 KB".
        auto row = [](const char* name, quint64 size, const char* dot) {
            const QString expected = QString::fromLatin1(dot);
            QString comma = expected;
            comma.replace(QLatin1Char('.'), QLatin1Char(','));
            QTest::newRow(name) << size << expected << comma;
        };
        row("nothing", 0, "0 Bytes");
        row("one byte, also the not-found value", 1, "1 Bytes");
        row("1024 stays in bytes", 1024, "1024 Bytes");
        row("1025 is the first KB", 1025, "1.00 KB");
        row("half a KB", 1536, "1.50 KB");
        // 1152 / 1024 is exactly 1.125, so this row pins rounding half away from zero to two
        // places, while 1034 / 1024 ≈ 1.0098 only has to round to 1.01.
        row("exact half hundredth rounds up", 1152, "1.13 KB");
        row("just under 1.01 KB rounds up", 1034, "1.01 KB");
        row("1 MiB stays in KB", 1048576, "1024.00 KB");
        row("1048577 is the first MB", 1048577, "1.00 MB");
        row("1 GiB stays in MB", 1073741824, "1024.00 MB");
        row("1073741825 is the first GB", 1073741825, "1.00 GB");
        row("largest 32-bit size", 4294967295ULL, "4.00 GB");
        row("4 GiB keeps all its bits", 4294967296ULL, "4.00 GB");
        // GB is the largest unit, so larger sizes grow the whole part, and the English text has no
        // thousands separator.
        row("1 TiB has no grouping", 1099511627776ULL, "1024.00 GB");
        // The largest 64-bit value is 2^34 GiB, which is 17179869184, so the division has to keep
        // every one of its digits.
        row("beyond double precision", 18446744073709551615ULL, "17179869184.00 GB");
    }

    void formatFileSize()
    {
        QFETCH(quint64, size);
        QFETCH(QString, dot);
        QFETCH(QString, comma);

        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(documents::FormatFileSize(size), dot);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(documents::FormatFileSize(size), comma);
    }

    void fileSizeOf_data()
    {
        QTest::addColumn<QString>("name");  // created under a fresh folder, empty: none
        QTest::addColumn<qint64>("length"); // size the file is given (sparse)
        QTest::addColumn<quint64>("expected");

        QTest::newRow("missing file") << QString() << qint64(0) << quint64(1);
        QTest::newRow("empty file") << QStringLiteral("empty.bin") << qint64(0) << quint64(0);
        QTest::newRow("small file") << QStringLiteral("small.txt") << qint64(5000) << quint64(5000);
        QTest::newRow("4 GiB file") << QStringLiteral("large.bin") << qint64(4294967296LL) << quint64(4294967296ULL);
    }

    void fileSizeOf()
    {
        QFETCH(QString, name);
        QFETCH(qint64, length);
        QFETCH(quint64, expected);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString path = folder.filePath(QStringLiteral("missing.bin"));
        // An empty name leaves the path at "missing.bin" in a fresh folder, so nothing exists
        // there and the row expects 1.
        if (!name.isEmpty()) {
            path = folder.filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Setting the length on a newly opened empty file gives it that size without writing
            // any data, so the 4 GiB row stays cheap.
            QVERIFY(file.resize(length));
        }
        QCOMPARE(documents::FileSizeOf(path), expected);
    }
};

QTEST_GUILESS_MAIN(FileSizeTest)
#include "FileSizeTest.moc"
