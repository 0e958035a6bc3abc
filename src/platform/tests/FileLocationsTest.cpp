/*
 * Checks where initialisation files and report layouts are placed. With no installed data folder,
 * files sit in Ini and Reports below the program folder. Once installedDataFolder(m_bin) exists,
 * ini files move below the XDG config home and reports move below that data folder. init gives
 * each test a fresh temporary root, holding prefix/bin as the program folder and a config folder
 * named by XDG_CONFIG_HOME. cleanup clears both again, so no test sees another's folders. Tests
 * that want the installed layout create the data folder first.
 */
#include "platform/Failure.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Where the initialisation files and report layouts are: beside a program in
// a build folder, apart from an installed one.
class FileLocationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Assigning a new QTemporaryDir destroys the previous test's one, which removes its
        // folders with it.
        m_root = std::make_unique<QTemporaryDir>(); // a fresh program and user for each test
        QVERIFY(m_root->isValid());
        m_bin = QDir(m_root->path()).filePath(QStringLiteral("prefix/bin"));
        m_config = QDir(m_root->path()).filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(m_bin));
        // The program folder is set before any location is asked for, since every location in
        // these tests is derived from it.
        platform::setProgramFolder(m_bin);
        // Points the user's config folder into the temporary root, so installed-layout ini folders
        // are made there and not in the real account.
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
    }

    void cleanup()
    {
        // An empty program folder and no XDG_CONFIG_HOME leave nothing of this test for the next
        // one.
        platform::setProgramFolder(QString());
        qunsetenv("XDG_CONFIG_HOME");
    }

    void buildFolderKeepsFilesBesideTheProgram()
    {
        const platform::FileLocations locations = platform::fileLocations();
        QCOMPARE(locations.layout, platform::FileLayout::BesideProgram);
        QCOMPARE(locations.iniFolder, QDir(m_bin).filePath(QStringLiteral("Ini")));
        QCOMPARE(locations.reportsFolder, QDir(m_bin).filePath(QStringLiteral("Reports")));
        QCOMPARE(platform::iniFile(QStringLiteral("DB.ini")), QDir(m_bin).filePath(QStringLiteral("Ini/DB.ini")));
    }

    void buildFolderNeverCreatesAMissingIniFolder()
    {
        // In the build layout, preparing for a save makes neither the Ini folder nor the config
        // folder.
        platform::prepareIniFolderForSave();
        QVERIFY(!QFileInfo::exists(QDir(m_bin).filePath(QStringLiteral("Ini"))));
        QVERIFY(!QFileInfo::exists(m_config));
    }

    void installedProgramUsesConfigAndDataFolders()
    {
        // The data folder is derived from the bin folder, and creating it is what makes the
        // program count as installed here.
        const QString data = platform::installedDataFolder(m_bin);
        QVERIFY(QDir().mkpath(data));
        const platform::FileLocations locations = platform::fileLocations();
        QCOMPARE(locations.layout, platform::FileLayout::Installed);
        QCOMPARE(locations.iniFolder, QDir(m_config).filePath(QStringLiteral("Tessivar/Ini")));
        QCOMPARE(locations.reportsFolder, QDir(data).filePath(QStringLiteral("Reports")));
        QCOMPARE(platform::reportFile(QStringLiteral("History_Report.QR2")),
                 QDir(data).filePath(QStringLiteral("Reports/History_Report.QR2")));
        // The data folder lies below the prefix that holds bin, so an installed program's data is
        // found relative to where it runs.
        QVERIFY2(data.startsWith(QDir::cleanPath(QDir(m_root->path()).filePath(QStringLiteral("prefix")))),
                 qPrintable(data));
    }

    void installedProgramCreatesItsIniFolderOnSave()
    {
        QVERIFY(QDir().mkpath(platform::installedDataFolder(m_bin)));
        const QString ini = QDir(m_config).filePath(QStringLiteral("Tessivar/Ini"));
        QVERIFY(!QFileInfo::exists(ini));
        platform::prepareIniFolderForSave();
        QVERIFY(QFileInfo(ini).isDir());
        // The created folder has both its group and its other read bits clear.
        QCOMPARE(QFileInfo(ini).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        platform::prepareIniFolderForSave(); // a second save finds it there
        QVERIFY(QFileInfo(ini).isDir());
    }

    void withoutXdgConfigHomeTheHomeConfigFolderIsUsed()
    {
        QVERIFY(QDir().mkpath(platform::installedDataFolder(m_bin)));
        qunsetenv("XDG_CONFIG_HOME");
        // Unset, and then set to a relative path, XDG_CONFIG_HOME gives the same ~/.config folder
        // both times.
        QCOMPARE(platform::fileLocations().iniFolder, QDir::home().filePath(QStringLiteral(".config/Tessivar/Ini")));
        qputenv("XDG_CONFIG_HOME", "relative/ignored");
        QCOMPARE(platform::fileLocations().iniFolder, QDir::home().filePath(QStringLiteral(".config/Tessivar/Ini")));
    }

    void uncreatableIniFolderFailsWithItsName()
    {
        QVERIFY(QDir().mkpath(platform::installedDataFolder(m_bin)));
        // m_config is the XDG config home, so a plain file there makes the folder below it
        // impossible to create.
        QFile blocker(m_config);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        try {
            platform::prepareIniFolderForSave();
            QFAIL("no failure");
        } catch (const platform::Failure& failure) {
            // The failure message must name the folder that could not be made.
            QVERIFY2(failure.message().contains(QStringLiteral("Tessivar/Ini")), qPrintable(failure.message()));
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_bin;
    QString m_config;
};

QTEST_GUILESS_MAIN(FileLocationsTest)
#include "FileLocationsTest.moc"
