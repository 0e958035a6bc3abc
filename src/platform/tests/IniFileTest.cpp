/*
 * Tests IniFile, which reads and writes sectioned key=value files. Section and key names match
 * without case, and values are trimmed and stripped of quotes. Integer and boolean reads fall back
 * to their default on anything that is not a whole integer. A write changes one key and keeps
 * every other line, the line ends and the encoding. Each test writes raw bytes to one test.ini in
 * a temporary folder shared by the class, and cleanup restores owner permissions before removing
 * it, whether a file or a folder was left there. Further cases check file modes and check that a
 * file that exists but cannot be read is reported and never overwritten.
 */
#include "platform/Failure.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using platform::IniFile;

namespace {

// QVERIFY makes the calling test fail if the file cannot be created. The file closes when it
// leaves scope, so the bytes are on disk before IniFile reads them.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file gives empty bytes, which the comparisons then report as a mismatch.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class IniFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Every test uses this one path, and m_dir lives as long as the test object, so cleanup must
    // empty it between tests.
    QString path() const { return m_dir.filePath(QStringLiteral("test.ini")); }

private Q_SLOTS:
    void cleanup()
    {
        // Permissions are restored first because a test may leave the file write-only. A folder
        // made in the file's place needs removeRecursively.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path());
        QDir(path()).removeRecursively();
    }

    void missingFileReadsAsAbsent()
    {
        IniFile ini(path());
        // With no file, readString without a default gives an empty string, and the typed reads
        // give the default passed in.
        QCOMPARE(ini.readString(QStringLiteral("DBIni"), QStringLiteral("IniStr")), QString());
        QCOMPARE(ini.readString(QStringLiteral("Export Path"), QStringLiteral("Path"), QStringLiteral("C:\\")),
                 QStringLiteral("C:\\"));
        QCOMPARE(ini.readInteger(QStringLiteral("Export Path"), QStringLiteral("Path Index"), 2), 2);
        QCOMPARE(ini.readBool(QStringLiteral("Export Path"), QStringLiteral("Double Click"), true), true);
    }

    void readsText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // A comment, a line with no '=', spaces around key and value, quotes, an empty value and a
        // CRLF line are all read past or handled.
        const QByteArray file = "; a comment\n"
                                "garbage line without equals\n"
                                "[DBIni]\n"
                                "  IniStr = Provider=SQLite;Data Source=vault.db  \n"
                                "Quoted=\"  spaced  \"\n"
                                "Empty=\n"
                                "[Other]\r\n"
                                "IniStr=other section\n";
        // Only the first '=' splits key from value, so the value keeps its own '=' signs and loses
        // its surrounding spaces.
        QTest::newRow("exact") << file << "DBIni"
                               << "IniStr"
                               << "Provider=SQLite;Data Source=vault.db";
        QTest::newRow("names without case") << file << "dbini"
                                            << "INISTR"
                                            << "Provider=SQLite;Data Source=vault.db";
        // The outer quotes go, but the spaces inside them stay.
        QTest::newRow("quotes stripped") << file << "DBIni"
                                         << "Quoted"
                                         << "  spaced  ";
        QTest::newRow("empty value") << file << "DBIni"
                                     << "Empty"
                                     << "";
        // The same key in [Other] gives that section's value, so a lookup stays within its
        // section's bounds.
        QTest::newRow("key of another section") << file << "Other"
                                                << "IniStr"
                                                << "other section";
        // A missing key or a missing section both return the default passed to readString.
        QTest::newRow("missing key") << file << "DBIni"
                                     << "Nothing"
                                     << "fallback";
        QTest::newRow("missing section") << file << "Nowhere"
                                         << "IniStr"
                                         << "fallback";
        // Bytes that are not valid UTF-8 are read as Latin-1. A UTF-8 BOM is taken off and does
        // not become part of the first section name.
        QTest::newRow("latin-1 bytes") << QByteArray("[A]\nName=Caf\xe9\n") << "A"
                                       << "Name" << QStringLiteral("Caf\u00e9");
        QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbf[A]\nName=Caf\xc3\xa9\n") << "A"
                                        << "Name" << QStringLiteral("Caf\u00e9");
    }

    void readsText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(path(), content);
        QCOMPARE(IniFile(path()).readString(section, key, QStringLiteral("fallback")), expected);
    }

    void readsUtf16()
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A UTF-16 BOM followed by the string's raw 16-bit code units, two bytes each.
        file.write("\xff\xfe");
        const QString text = QStringLiteral("[DBIni]\r\nIniStr=x\r\n");
        file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        file.close();
        QCOMPARE(IniFile(path()).readString(QStringLiteral("DBIni"), QStringLiteral("IniStr")), QStringLiteral("x"));
    }

    void readsNumbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("7") << 7;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        // Spaces around the number are trimmed before it is parsed.
        QTest::newRow("spaces") << QByteArray("  350 ") << 350;
        // A value that is not wholly an int gives the default 99; this covers trailing letters,
        // overflow and an empty value.
        QTest::newRow("not a number") << QByteArray("wide") << 99;
        QTest::newRow("trailing letters") << QByteArray("12px") << 99;
        QTest::newRow("too large") << QByteArray("99999999999999999999") << 99;
        QTest::newRow("empty") << QByteArray("") << 99;
    }

    void readsNumbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        writeBytes(path(), "[General settings]\nCategory Width=" + value + "\n");
        QCOMPARE(IniFile(path()).readInteger(QStringLiteral("General settings"), QStringLiteral("Category Width"), 99),
                 expected);
    }

    void readsBooleansAsIntegers()
    {
        // readBool reads an integer: 0 is false and any other integer is true. A word is not a
        // number, so it gives whichever default is passed.
        writeBytes(path(), "[S]\nZero=0\nOne=1\nTwo=2\nWord=yes\n");
        IniFile ini(path());
        const QString s = QStringLiteral("S");
        QCOMPARE(ini.readBool(s, QStringLiteral("Zero"), true), false);
        QCOMPARE(ini.readBool(s, QStringLiteral("One"), false), true);
        QCOMPARE(ini.readBool(s, QStringLiteral("Two"), false), true);
        QCOMPARE(ini.readBool(s, QStringLiteral("Word"), false), false);
        QCOMPARE(ini.readBool(s, QStringLiteral("Word"), true), true);
    }

    void longValuesAreCut()
    {
        const QByteArray longValue(3000, 'x');
        writeBytes(path(), "[S]\nK=" + longValue + "\n");
        // The read returns exactly maxValueLength characters, so that limit lies below the 3000
        // written.
        QCOMPARE(IniFile(path()).readString(QStringLiteral("S"), QStringLiteral("K")).size(), IniFile::maxValueLength);
    }

    void writesKeyByKeyKeepingOtherLines()
    {
        writeBytes(path(), "; keep me\n"
                           "[Export Path]\n"
                           "Path=/old\n"
                           "Unknown=stays\n"
                           "\n"
                           "[General settings]\n"
                           "Category Width=200\n");
        // The key is found without case and written back with the case given (PATH). A new key
        // goes after its section's last key, before the blank line, and a new section is appended
        // at the end. true is written as 1.
        IniFile ini(path());
        ini.writeString(QStringLiteral("export path"), QStringLiteral("PATH"), QStringLiteral("/new"));
        ini.writeInteger(QStringLiteral("Export Path"), QStringLiteral("Path Index"), 4);
        ini.writeBool(QStringLiteral("Export After Preview"), QStringLiteral("Export Report"), true);
        QCOMPARE(readBytes(path()), QByteArray("; keep me\n"
                                               "[Export Path]\n"
                                               "PATH=/new\n"
                                               "Unknown=stays\n"
                                               "Path Index=4\n"
                                               "\n"
                                               "[General settings]\n"
                                               "Category Width=200\n"
                                               "[Export After Preview]\n"
                                               "Export Report=1\n"));
        // The same object reads back its own write.
        QCOMPARE(ini.readString(QStringLiteral("Export Path"), QStringLiteral("Path")), QStringLiteral("/new"));
    }

    void writeKeepsLineEndsAndEncoding()
    {
        writeBytes(path(), "[A]\r\nName=Caf\xe9\r\n");
        // The new line takes the file's CRLF ends, and the existing Latin-1 line is written back
        // byte for byte.
        IniFile(path()).writeString(QStringLiteral("A"), QStringLiteral("Other"), QStringLiteral("1"));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nName=Caf\xe9\r\nOther=1\r\n"));
    }

    void writeCreatesFileButNeverFolder()
    {
        IniFile fresh(path());
        // A line break in a value becomes a space, which keeps the value on one line. The missing
        // file itself is created.
        fresh.writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("a\nb"));
        QCOMPARE(readBytes(path()), QByteArray("[DBIni]\nIniStr=a b\n"));

        const QString missingFolder = m_dir.filePath(QStringLiteral("Ini"));
        IniFile inMissingFolder(missingFolder + QStringLiteral("/DB.ini"));
        // Writing into a folder that does not exist throws Failure, and the folder is not created.
        QVERIFY_THROWS_EXCEPTION(
            platform::Failure,
            inMissingFolder.writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("x")));
        QVERIFY(!QDir(missingFolder).exists());
    }

    // A new file that may hold a password is created for its owner only; an
    // existing one keeps what its owner chose, wider or narrower.
    void permissions_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("before");   // permissions of the existing file
        QTest::addColumn<int>("expected"); // permissions after the write
        using P = QFile::Permission;
        // The expected values are compared only on the nine read, write and execute bits masked
        // below.
        const int ownerOnly = P::ReadOwner | P::WriteOwner;
        const int groupReadable = ownerOnly | P::ReadGroup;
        const int everyone = groupReadable | P::ReadOther;
        QTest::newRow("new file: owner only") << false << 0 << ownerOnly;
        QTest::newRow("existing group-readable file kept") << true << groupReadable << groupReadable;
        QTest::newRow("existing world-readable file kept") << true << everyone << everyone;
        QTest::newRow("existing owner-only file kept") << true << ownerOnly << ownerOnly;
    }

    void permissions()
    {
        QFETCH(bool, exists);
        QFETCH(int, before);
        QFETCH(int, expected);
        if (exists) {
            writeBytes(path(), "[DBIni]\nIniStr=old\n");
            // This is the mode the existing file must keep through the write.
            QVERIFY(QFile::setPermissions(path(), QFile::Permissions(before)));
        }
        // OwnerOnly only decides the mode of a file the write creates; an existing file keeps its
        // mode, as the rows show.
        IniFile(path(), IniFile::Access::OwnerOnly)
            .writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("Password=secret"));
        // Only the owner, group and other bits are compared. QFile::permissions also reports user
        // bits, which depend on the process.
        const QFile::Permissions ownerBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(int(QFile::permissions(path()) & ownerBits), expected);
        QCOMPARE(IniFile(path()).readString(QStringLiteral("DBIni"), QStringLiteral("IniStr")),
                 QStringLiteral("Password=secret"));
    }

    // No character is ever replaced: a file kept in Latin-1 stays so while
    // its text fits, and becomes UTF-8, every other line kept, when it does not.
    void writeNeverLosesACharacter_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QString beyondLatin1 = QStringLiteral("\u0160koda-\u20ac.db"); // Škoda-€.db
        QTest::newRow("latin-1 file, value fits latin-1")
            << QByteArray("[A]\nName=Caf\xe9\n") << QStringLiteral("M\u00fcller")
            << QByteArray("[A]\nName=Caf\xe9\nK=M\xfcller\n");
        // A value that Latin-1 cannot hold turns the whole file into UTF-8. The existing Latin-1
        // character is re-encoded, not replaced.
        QTest::newRow("latin-1 file, value beyond latin-1 becomes utf-8")
            << QByteArray("[A]\nName=Caf\xe9\n") << beyondLatin1
            << QByteArray("[A]\nName=Caf\xc3\xa9\nK=\xc5\xa0koda-\xe2\x82\xac.db\n");
        // The comment line is re-encoded too, the CRLF ends are kept, and the old K value is
        // replaced in place.
        QTest::newRow("latin-1 file with windows line ends")
            << QByteArray("; \xe9t\xe9\r\n[A]\r\nK=old\r\n") << beyondLatin1
            << QByteArray("; \xc3\xa9t\xc3\xa9\r\n[A]\r\nK=\xc5\xa0koda-\xe2\x82\xac.db\r\n");
        QTest::newRow("utf-8 file") << QByteArray("[A]\nName=Caf\xc3\xa9\n") << beyondLatin1
                                    << QByteArray("[A]\nName=Caf\xc3\xa9\nK=\xc5\xa0koda-\xe2\x82\xac.db\n");
        // An empty before means no file is written first, so the write creates a UTF-8 file.
        QTest::newRow("new file") << QByteArray() << beyondLatin1
                                  << QByteArray("[A]\nK=\xc5\xa0koda-\xe2\x82\xac.db\n");
    }

    void writeNeverLosesACharacter()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeBytes(path(), before);
        IniFile ini(path());
        ini.writeString(QStringLiteral("A"), QStringLiteral("K"), value);
        QCOMPARE(readBytes(path()), after);
        // Reading back gives the exact value, so no character was replaced on the way.
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("K")), value);
    }

    void utf16FileStaysUtf16()
    {
        QByteArray bytes("\xff\xfe");
        const QString text = QStringLiteral("[A]\r\nName=Caf\u00e9\r\n");
        bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeBytes(path(), bytes);
        const QString value = QStringLiteral("\u0160koda-\u20ac.db");
        IniFile ini(path());
        ini.writeString(QStringLiteral("A"), QStringLiteral("K"), value);
        // The BOM shows the file was written back as UTF-16, and both the new value and the old
        // one read back whole.
        QVERIFY(readBytes(path()).startsWith("\xff\xfe"));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("K")), value);
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("Name")), QStringLiteral("Caf\u00e9"));
    }

    // A file that is there but cannot be read is never taken for a missing
    // one: asking says why, and a write leaves it as it was.
    void unreadableFile_data()
    {
        QTest::addColumn<bool>("folder"); // a folder in the file's place, else a file without read permission
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << true << QStringLiteral("it is a folder");
        QTest::newRow("no read permission") << false << QStringLiteral("Permission denied");
    }

    void unreadableFile()
    {
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        if (folder) {
            QVERIFY(QDir().mkpath(path()));
        } else {
            if (geteuid() == 0)
                QSKIP("root reads every file whatever its permissions");
            writeBytes(path(), "[DBIni]\nIniStr=keep\nOther=1\n");
            // Write-only leaves the file present and writable but unreadable, so a writer that
            // took it for missing would overwrite it.
            QVERIFY(QFile::setPermissions(path(), QFile::WriteOwner));
        }
        IniFile ini(path(), IniFile::Access::OwnerOnly);
        QString message;
        try {
            // checkReadable throws Failure naming the path and the reason; for the permission
            // case, the reason is the system's error text.
            ini.checkReadable();
        } catch (const platform::Failure& failure) {
            message = failure.message();
        }
        QCOMPARE(message, QStringLiteral("Cannot read the file %1: %2").arg(path(), reason));
        // Reading the unreadable file gives the default instead of throwing.
        QCOMPARE(ini.readString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        // A write throws instead of replacing the file.
        QVERIFY_THROWS_EXCEPTION(
            platform::Failure, ini.writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("x")));
        if (folder) {
            QVERIFY(QFileInfo(path()).isDir());
        } else {
            // Read permission is restored only so the bytes can be compared and shown unchanged.
            QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(readBytes(path()), QByteArray("[DBIni]\nIniStr=keep\nOther=1\n"));
        }
    }

    void readableOrMissingFileIsReadable()
    {
        IniFile ini(path());
        // A missing file counts as readable and does not throw.
        ini.checkReadable();
        writeBytes(path(), "[DBIni]\nIniStr=x\n");
        ini.checkReadable();
        QCOMPARE(ini.readString(QStringLiteral("DBIni"), QStringLiteral("IniStr")), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
