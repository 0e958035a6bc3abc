#include "platform/Failure.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::IniFile;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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
    QString path() const { return m_dir.filePath(QStringLiteral("test.ini")); }

private Q_SLOTS:
    void cleanup() { QFile::remove(path()); }

    void missingFileReadsAsAbsent()
    {
        IniFile ini(path());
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

        const QByteArray file = "; a comment\n"
                                "garbage line without equals\n"
                                "[DBIni]\n"
                                "  IniStr = Provider=SQLite;Data Source=vault.db  \n"
                                "Quoted=\"  spaced  \"\n"
                                "Empty=\n"
                                "[Other]\r\n"
                                "IniStr=other section\n";
        QTest::newRow("exact") << file << "DBIni" << "IniStr" << "Provider=SQLite;Data Source=vault.db";
        QTest::newRow("names without case") << file << "dbini" << "INISTR" << "Provider=SQLite;Data Source=vault.db";
        QTest::newRow("quotes stripped") << file << "DBIni" << "Quoted" << "  spaced  ";
        QTest::newRow("empty value") << file << "DBIni" << "Empty" << "";
        QTest::newRow("key of another section") << file << "Other" << "IniStr" << "other section";
        QTest::newRow("missing key") << file << "DBIni" << "Nothing" << "fallback";
        QTest::newRow("missing section") << file << "Nowhere" << "IniStr" << "fallback";
        QTest::newRow("latin-1 bytes") << QByteArray("[A]\nName=Caf\xe9\n") << "A" << "Name" << QStringLiteral("Caf\u00e9");
        QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbf[A]\nName=Caf\xc3\xa9\n") << "A" << "Name"
                                        << QStringLiteral("Caf\u00e9");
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
        QTest::newRow("spaces") << QByteArray("  350 ") << 350;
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
        QCOMPARE(ini.readString(QStringLiteral("Export Path"), QStringLiteral("Path")), QStringLiteral("/new"));
    }

    void writeKeepsLineEndsAndEncoding()
    {
        writeBytes(path(), "[A]\r\nName=Caf\xe9\r\n");
        IniFile(path()).writeString(QStringLiteral("A"), QStringLiteral("Other"), QStringLiteral("1"));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nName=Caf\xe9\r\nOther=1\r\n"));
    }

    void writeCreatesFileButNeverFolder()
    {
        IniFile fresh(path());
        fresh.writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("a\nb"));
        QCOMPARE(readBytes(path()), QByteArray("[DBIni]\nIniStr=a b\n"));

        const QString missingFolder = m_dir.filePath(QStringLiteral("Ini"));
        IniFile inMissingFolder(missingFolder + QStringLiteral("/DB.ini"));
        QVERIFY_THROWS_EXCEPTION(platform::Failure,
                                 inMissingFolder.writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"),
                                                             QStringLiteral("x")));
        QVERIFY(!QDir(missingFolder).exists());
    }

    void ownerOnlyFilesAreNotReadableByOthers()
    {
        writeBytes(path(), "[DBIni]\nIniStr=old\n");
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        IniFile(path(), IniFile::Access::OwnerOnly)
            .writeString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("Password=secret"));
        QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
