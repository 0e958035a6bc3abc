/*
 * Checks Options::load and save against real files in a temporary folder: defaults for a missing
 * file, section and key names in any case, range checks on the path index and category width,
 * reading and writing only the chosen sections while comments and unknown keys survive, a save and
 * load round trip, a failing save into a missing folder, and where optionsFilePath points for an
 * installed program and for a build folder. Data rows carry section flags as int and expectations
 * as whole Options. cleanup deletes the file after each test, so every test starts without one.
 */
#include "settings/Options.h"

#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "settings/ConfigFiles.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <functional>

using settings::Options;

// Registers Options as a metatype so QTest::addColumn<Options> can carry whole expected values.
Q_DECLARE_METATYPE(Options)

namespace {

// Builds default Options and applies the change, so each row states only how it differs from the
// defaults.
Options with(const std::function<void(Options&)>& change)
{
    Options options;
    change(options);
    return options;
}

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test function; cleanup empties it between them.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("TessivarOptions.ini")); }

    // The options file's bytes, line ends as written; empty when missing.
    QByteArray fileText() const
    {
        QFile file(path());
        // Turning CRLF into LF lets expected bytes be written with plain newlines whatever line
        // ends the save used.
        return file.open(QIODevice::ReadOnly) ? file.readAll().replace("\r\n", "\n") : QByteArray();
    }
    bool setFileText(const QByteArray& text) const
    {
        QFile file(path());
        // True only when the file opens and every byte is written.
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private Q_SLOTS:
    void cleanup() { QFile::remove(path()); }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Options>("expected");

        // An empty file column means no file is written at all (see load).
        QTest::newRow("missing file gives the defaults") << QByteArray() << Options();
        // Section and key names are deliberately spelled in another case than the canonical ones.
        QTest::newRow("every key, names in any case")
            << QByteArray("[export path]\nPATH=/srv/out\nPath Index=4\nDelete on export=1\nDouble Click=1\n"
                          "[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=260\n")
            << with([](Options& o) {
                   o.exportPath = QStringLiteral("/srv/out");
                   o.exportPathIndex = 4;
                   o.deleteOnImport = true;
                   o.openOnDoubleClick = true;
                   o.exportReportAfterPreview = true;
                   o.categoryWidth = 260;
               });
        // 256 does not fit 8 bits, so the default index comes back.
        QTest::newRow("path index beyond 8 bits is damage")
            << QByteArray("[Export Path]\nPath Index=256\n") << Options();
        QTest::newRow("negative path index is damage") << QByteArray("[Export Path]\nPath Index=-1\n") << Options();
        QTest::newRow("width above the maximum is damage")
            << QByteArray("[General settings]\nCategory Width=4001\n") << Options();
        QTest::newRow("width at the maximum is kept") << QByteArray("[General settings]\nCategory Width=4000\n")
                                                      << with([](Options& o) { o.categoryWidth = 4000; });
        QTest::newRow("zero width is kept")
            << QByteArray("[General settings]\nCategory Width=0\n") << with([](Options& o) { o.categoryWidth = 0; });
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(Options, expected);
        if (!file.isEmpty())
            QVERIFY(setFileText(file));
        const Options loaded = Options::load(path());
        // Compared field by field so a failure names the field that differs.
        QCOMPARE(loaded.exportPath, expected.exportPath);
        QCOMPARE(loaded.exportPathIndex, expected.exportPathIndex);
        QCOMPARE(loaded.deleteOnImport, expected.deleteOnImport);
        QCOMPARE(loaded.openOnDoubleClick, expected.openOnDoubleClick);
        QCOMPARE(loaded.exportReportAfterPreview, expected.exportReportAfterPreview);
        QCOMPARE(loaded.categoryWidth, expected.categoryWidth);
    }

    void loadReadsOnlyTheChosenSections_data()
    {
        QTest::addColumn<int>("sections");
        QTest::addColumn<Options>("expected");
        const auto exportPathKeys = [](Options& o) {
            o.exportPath = QStringLiteral("/srv/out");
            o.exportPathIndex = 4;
            o.deleteOnImport = true;
            o.openOnDoubleClick = true;
        };
        QTest::newRow("export path keys only, as the compact program reads")
            << int(Options::Section::ExportPath) << with(exportPathKeys);
        QTest::newRow("category width only") << int(Options::Section::General)
                                             << with([](Options& o) { o.categoryWidth = 260; });
        QTest::newRow("every section") << int(Options::allSections) << with([&](Options& o) {
            exportPathKeys(o);
            o.exportReportAfterPreview = true;
            o.categoryWidth = 260;
        });
    }

    void loadReadsOnlyTheChosenSections()
    {
        QFETCH(int, sections);
        QFETCH(Options, expected);
        QVERIFY(setFileText("[Export Path]\nPath=/srv/out\nPath Index=4\nDelete on export=1\nDouble Click=1\n"
                            "[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=260\n"));
        // The int is turned back into flags; operator== then compares every field, so fields of
        // unread sections must still equal the defaults.
        QVERIFY(Options::load(path(), Options::Sections(sections)) == expected);
    }

    void saveWritesOnlyTheChosenSections_data()
    {
        QTest::addColumn<int>("sections");
        QTest::addColumn<QByteArray>("expected");

        // Existing keys are replaced in place, Unknown stays between them, keys the file lacked
        // follow it, Double Click is written as 0 from the default, and the General section keeps
        // 150.
        QTest::newRow("export path keys only, as the compact program saves")
            << int(Options::Section::ExportPath)
            << QByteArray("; kept\n[Export Path]\nPath=/new\nUnknown=stays\nPath Index=4\nDelete on export=1\n"
                          "Double Click=0\n[General settings]\nCategory Width=150\n");
        // Only the width changes, to 300; Path stays /old even though the options hold /new.
        QTest::newRow("category width only, as the main window saves on closing")
            << int(Options::Section::General)
            << QByteArray("; kept\n[Export Path]\nPath=/old\nUnknown=stays\n[General settings]\nCategory Width=300\n");
    }

    void saveWritesOnlyTheChosenSections()
    {
        QFETCH(int, sections);
        QFETCH(QByteArray, expected);
        QVERIFY(
            setFileText("; kept\n[Export Path]\nPath=/old\nUnknown=stays\n[General settings]\nCategory Width=150\n"));
        Options options;
        options.exportPath = QStringLiteral("/new");
        options.exportPathIndex = 4;
        options.deleteOnImport = true;
        options.categoryWidth = 300;
        options.save(path(), Options::Sections(sections));
        QCOMPARE(fileText(), expected);
    }

    void saveAndLoadGiveTheSameOptions()
    {
        Options options;
        options.exportPath = QStringLiteral("/home/ada/out");
        options.exportPathIndex = 3;
        options.openOnDoubleClick = true;
        options.exportReportAfterPreview = true;
        options.categoryWidth = 321;
        // Every section is saved so that a full load gives back every field.
        options.save(path(), Options::allSections);
        QVERIFY(Options::load(path()) == options);
    }

    void saveIntoMissingFolderFails()
    {
        const QString inMissingFolder = m_dir.filePath(QStringLiteral("no-such-folder/TessivarOptions.ini"));
        // The save throws and leaves no file behind.
        QVERIFY_THROWS_EXCEPTION(platform::Failure, Options().save(inMissingFolder, Options::allSections));
        QVERIFY(!QFile::exists(inMissingFolder));
    }

    // Where the options file is, and whether its first save makes its folder:
    // an installed program (its install's data folder beside its own) keeps
    // it in the user's configuration folder; a program from a build folder
    // beside itself, where a missing Ini folder stays missing.
    void firstSaveOfTheProgramsOptions_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<bool>("saved");
        QTest::newRow("installed: in the configuration folder, made on save")
            << true << QStringLiteral("config/Tessivar/Ini/TessivarOptions.ini") << true;
        QTest::newRow("build folder: beside the program, never made")
            << false << QStringLiteral("prefix/bin/Ini/TessivarOptions.ini") << false;
    }

    void firstSaveOfTheProgramsOptions()
    {
        QFETCH(bool, installed);
        QFETCH(QString, expectedFile);
        QFETCH(bool, saved);
        QTemporaryDir root;
        // The program folder is two levels below the temporary root.
        const QString bin = root.filePath(QStringLiteral("prefix/bin"));
        QVERIFY(QDir().mkpath(bin));
        if (installed)
            QVERIFY(QDir().mkpath(platform::installedDataFolder(bin)));
        platform::setProgramFolder(bin);
        // Points Qt's configuration location into the temporary root so the user's own
        // configuration is never touched.
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        // The guard restores the program folder and the environment even when a failed check
        // returns early.
        const auto restore = qScopeGuard([] {
            platform::setProgramFolder(QString());
            qunsetenv("XDG_CONFIG_HOME");
        });

        const QString file = settings::config::optionsFilePath();
        QCOMPARE(file, root.filePath(expectedFile));
        Options options;
        options.categoryWidth = 250;
        if (saved) {
            options.save(file, Options::allSections);
            QCOMPARE(Options::load(file).categoryWidth, 250);
        } else {
            QVERIFY_THROWS_EXCEPTION(platform::Failure, options.save(file, Options::allSections));
            // The Ini folder itself is still missing after the failed save.
            QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
        }
    }
};

// QTEST_GUILESS_MAIN needs only a QCoreApplication, since no widgets are made.
QTEST_GUILESS_MAIN(OptionsTest)
#include "OptionsTest.moc"
