// The preferences window: what it shows, what Save writes and puts into
// effect at once, and what Cancel leaves alone.

#include "ShellFixture.h"

#include "documents/windows/TfrmDocumentAdmin.h"
#include "documents/windows/TfrmImportDocList.h"
#include "platform/IniFile.h"
#include "reports/HistoryReport.h"
#include "platform/SpecialFolders.h"
#include "shell/TfrmSettings2.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/FolderEdit.h"
#include "widgets/PictureButton.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

using namespace shell;
using namespace shell::testing;
using platform::MessageIcon;

namespace {

// Name of the options file in the Ini folder. Every check of stored values reads this file.
const QString optionsFile = QStringLiteral("TessivarOptions.ini");

// Returns an empty string when the id has no path, so radioButtonsShowTheirRealFolders fails on an
// empty path. Without that check it would pass silently, since every tooltip contains the empty
// string.
QString folder(int id)
{
    return platform::specialFolderPath(id).value_or(QString());
}

TfrmSettings2& window()
{
    // frmSettings2 is the global preferences window. It already exists before any login, which
    // lets controls() inspect it without logging in.
    return *frmSettings2;
}

QString stored(const ShellFixture& f, const char* section, const char* key)
{
    // "(missing)" is the default for an absent key. A key saved with an empty value therefore
    // compares as empty, while an absent key does not.
    return platform::IniFile(f.iniPath(optionsFile))
        .readString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("(missing)"));
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;
    // Only ann, at level 1, is needed, since every case here logs in the same way.
    QList<TestUser> users;

    void startLoggedIn()
    {
        f->makeVault(users);
        f->answerLogin(QStringLiteral("ann"), QStringLiteral("ann"));
        f->main().FormActivate();
        QVERIFY(f->main().LoginSucceeded);
    }

    // Opens the preferences from the main window's ".i." button and runs
    // `action` while the window is shown; returns once it has closed.
    void inPreferences(std::function<void(TfrmSettings2&)> action)
    {
        // The callback runs while the window is shown. action has to close the window itself, by
        // Save, Cancel, Escape or the close box, as every use here does. Once the click returns,
        // the window must be hidden.
        f->onShown(QStringLiteral("frmSettings2"), [action = std::move(action)](QDialog&) { action(window()); });
        f->main().btnSettings2->click();
        QVERIFY(!window().isVisible());
    }

    // Looks up a radio button by object name, so data rows can name one as a string.
    QRadioButton* radio(const QString& name) { return window().findChild<QRadioButton*>(name); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ShellFixture>();
        users = {{QStringLiteral("ann"), QStringLiteral("ann"), 1}};
    }

    void cleanup()
    {
        // A fixture left stuck fails the case even when its own checks passed.
        QVERIFY(!f->stuck());
        f.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("checked");
        // Only radDocuments starts checked. The checked column is ignored for the group box and
        // the two push buttons, which are not checkable.
        QTest::newRow("group") << "gpbExportFolder"
                               << "Default Export Folder" << false;
        QTest::newRow("system") << "radSystem"
                                << "Windows System Folder" << false;
        QTest::newRow("documents") << "radDocuments"
                                   << "Windows My Documents Folder" << true;
        QTest::newRow("history") << "radHistory"
                                 << "Windows Folder" << false;
        QTest::newRow("custom") << "radCustom"
                                << "Own Defined Folder" << false;
        QTest::newRow("delete on import") << "chkDeleteImport"
                                          << "Delete original file on import" << false;
        QTest::newRow("double-click") << "chkDoubleClick"
                                      << "Open document on double-click (Direct access)" << false;
        QTest::newRow("export report") << "chkExportReport"
                                       << "Export Report after Preview" << false;
        QTest::newRow("save") << "btnSave"
                              << "Save" << false;
        QTest::newRow("cancel") << "btnCancel"
                                << "Cancel" << false;
    }

    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QFETCH(bool, checked);
        QWidget* widget = window().findChild<QWidget*>(control);
        QVERIFY(widget);
        // Accessible names must equal the visible caption. The group box shows it as its title,
        // the other controls through the text property.
        QCOMPARE(widget->accessibleName(), caption);
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(group->title(), caption);
        else
            QCOMPARE(widget->property("text").toString(), caption);
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable())
            QCOMPARE(button->isChecked(), checked);
        QCOMPARE(window().windowTitle(), QStringLiteral("Settings"));
        // Before any opening, the own-folder box shows "/" and is disabled, because own folder is
        // not the selected choice.
        QCOMPARE(window().dirCustom->text(), QStringLiteral("/"));
        QVERIFY(!window().dirCustom->isEnabled());
    }

    void radioButtonsShowTheirRealFolders_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("folders");
        // The number in each row name is the id passed to folder(). The history button's tooltip
        // must name two folders: the one stored on Save and the one the document dialog starts in.
        QTest::newRow("system folder, 37") << "radSystem" << QStringList{folder(37)};
        QTest::newRow("documents, 5") << "radDocuments" << QStringList{folder(5)};
        QTest::newRow("history stored, 34; dialog starts in 36") << "radHistory" << QStringList{folder(34), folder(36)};
    }

    void radioButtonsShowTheirRealFolders()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, folders);
        for (const QString& path : folders) {
            // An empty path would match any tooltip, so it fails on its own first.
            QVERIFY(!path.isEmpty());
            QVERIFY2(radio(control)->toolTip().contains(path), qPrintable(radio(control)->toolTip()));
        }
    }

    void onlyOwnFolderEnablesTheBox()
    {
        startLoggedIn();
        inPreferences([this](TfrmSettings2& w) {
            QVERIFY(!w.dirCustom->isEnabled());
            w.radCustom->click();
            QVERIFY(w.dirCustom->isEnabled());
            QVERIFY(!w.radDocuments->isChecked());
            // Own folder is selected again before each other button. Every switch away then starts
            // from an enabled box, and it must disable the box and uncheck own folder.
            for (QRadioButton* other : {w.radSystem, w.radDocuments, w.radHistory}) {
                w.radCustom->click();
                other->click();
                QVERIFY(!w.dirCustom->isEnabled());
                QVERIFY(!w.radCustom->isChecked());
            }
            w.btnCancel->click();
        });
    }

    void browseStartsAtTheRootAndFillsTheBox_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        // An empty answer stands for a cancelled browse, which leaves the box at "/".
        QTest::newRow("folder chosen") << "/srv/exports"
                                       << "/srv/exports";
        QTest::newRow("browse cancelled") << QString() << "/";
    }

    void browseStartsAtTheRootAndFillsTheBox()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        startLoggedIn();
        inPreferences([&](TfrmSettings2& w) {
            w.radCustom->click();
            f->dialogs().answerNextBrowseFolder(answer);
            w.dirCustom->browseButton->click();
            QCOMPARE(f->dialogs().shown().last().kind, platform::ScriptedDialogs::Kind::BrowseFolder);
            // In both rows the browse dialog starts at "/", whatever the box holds.
            QCOMPARE(f->dialogs().shown().last().folder, QStringLiteral("/"));
            QCOMPARE(w.dirCustom->text(), text);
            w.btnCancel->click();
        });
    }

    void openingShowsTheStoredOptions_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("deleteImport");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("exportReport");
        // Rows map the stored index to the selected button: absent or 2 gives documents, 1 system,
        // 3 history, and 4 own folder, with the box enabled and showing Path. Index 7 keeps the
        // default documents button and keeps Path out of the box.
        QTest::newRow("no file: documents")
            << QByteArray() << "radDocuments" << false << "/" << false << false << false;
        QTest::newRow("Path Index 1") << QByteArray("[Export Path]\nPath Index=1\nDouble Click=1\n") << "radSystem"
                                      << false << "/" << false << true << false;
        QTest::newRow("Path Index 3") << QByteArray("[Export Path]\nPath Index=3\nDelete on export=1\n") << "radHistory"
                                      << false << "/" << true << false << false;
        QTest::newRow("Path Index 4 enables the box with the stored path")
            << QByteArray("[Export Path]\nPath=/srv/own\nPath Index=4\n[Export After Preview]\nExport Report=1\n")
            << "radCustom" << true << "/srv/own" << false << false << true;
        QTest::newRow("Path Index 7 selects nothing new") << QByteArray("[Export Path]\nPath=/srv/own\nPath Index=7\n")
                                                          << "radDocuments" << false << "/" << false << false << false;
    }

    void openingShowsTheStoredOptions()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, selected);
        QFETCH(bool, boxEnabled);
        QFETCH(QString, boxText);
        QFETCH(bool, deleteImport);
        QFETCH(bool, doubleClick);
        QFETCH(bool, exportReport);
        if (!file.isEmpty())
            f->writeIniFile(optionsFile, file);
        startLoggedIn();
        inPreferences([&](TfrmSettings2& w) {
            QVERIFY(radio(selected)->isChecked());
            QCOMPARE(w.dirCustom->isEnabled(), boxEnabled);
            QCOMPARE(w.dirCustom->text(), boxText);
            QCOMPARE(w.chkDeleteImport->isChecked(), deleteImport);
            QCOMPARE(w.chkDoubleClick->isChecked(), doubleClick);
            QCOMPARE(w.chkExportReport->isChecked(), exportReport);
            w.btnCancel->click();
        });
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void saveStoresTheChoiceAndTakesEffect_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("startFolder");
        QTest::addColumn<bool>("switches");
        // Each row names a button together with the index and path Save must store. The values are
        // 1 and the id 37 folder, 2 and id 5, and 3 with the id 34 folder stored while the dialog
        // starts in id 36. 4 stores what was typed. switches turns on all three check boxes, so
        // their stored flags become 1.
        QTest::newRow("system folder") << "radSystem" << QString() << folder(37) << 1 << folder(37) << true;
        QTest::newRow("my documents") << "radDocuments" << QString() << folder(5) << 2 << folder(5) << false;
        QTest::newRow("Windows Folder stores the History folder and 3")
            << "radHistory" << QString() << folder(34) << 3 << folder(36) << true;
        QTest::newRow("own folder typed") << "radCustom"
                                          << "/srv/exports"
                                          << "/srv/exports" << 4 << "/srv/exports" << false;
        QTest::newRow("own folder left empty stores an empty path and 4") << "radCustom"
                                                                          << "" << QString() << 4 << QString() << true;
    }

    void saveStoresTheChoiceAndTakesEffect()
    {
        QFETCH(QString, choice);
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QFETCH(int, index);
        QFETCH(QString, startFolder);
        QFETCH(bool, switches);
        // The file already holds index 2 and an unrelated section, which Save must keep.
        f->writeIniFile(optionsFile, "[Export Path]\nPath Index=2\n[Other]\nKept=yes\n");
        startLoggedIn();
        // "(before)" marks the start folder, so the check shows that Save replaced it. This holds
        // even when the own folder is left empty.
        documents::frmDocumentAdmin->psvDialog1->setStartFolder(QStringLiteral("(before)"));
        inPreferences([&](TfrmSettings2& w) {
            radio(choice)->click();
            if (choice == QLatin1String("radCustom")) {
                // The box is cleared first, so the typed text, possibly empty, becomes the whole
                // path.
                w.dirCustom->edit->clear();
                QTest::keyClicks(w.dirCustom->edit, typed);
            }
            if (switches) {
                w.chkDeleteImport->click();
                w.chkDoubleClick->click();
                w.chkExportReport->click();
            }
            w.btnSave->click();
        });

        QCOMPARE(f->dialogs().shown().size(), 0);
        const QString flag = switches ? QStringLiteral("1") : QStringLiteral("0");
        QCOMPARE(stored(*f, "Export Path", "Path"), path);
        QCOMPARE(stored(*f, "Export Path", "Path Index"), QString::number(index));
        QCOMPARE(stored(*f, "Export Path", "Delete on export"), flag);
        QCOMPARE(stored(*f, "Export Path", "Double Click"), flag);
        QCOMPARE(stored(*f, "Export After Preview", "Export Report"), flag);
        // Sections that Save does not own survive the rewrite.
        QCOMPARE(stored(*f, "Other", "Kept"), QStringLiteral("yes"));

        // In effect at once, without a new login.
        const TfrmMain& main = f->main();
        // Save also updates the main window's fields, the history report's flag, the document
        // window's start folder and tooltip, and the import list's delete box, all without a new
        // login.
        QCOMPARE(main.ExportPath, path);
        QCOMPARE(int(main.ExportPathIndex), index);
        QCOMPARE(main.DeleteOnImport, switches);
        QCOMPARE(main.OpenOnDoubleClick, switches);
        QCOMPARE(main.ExportReportAfterPreview, switches);
        QCOMPARE(f->program().historyReport().ExportReportAfterPreview(), switches);
        QCOMPARE(documents::frmDocumentAdmin->psvDialog1->startFolder(), startFolder);
        QCOMPARE(documents::frmDocumentAdmin->ListView1->toolTip(),
                 switches ? QStringLiteral("Export and open on double-click")
                          : QStringLiteral("Double-Click to view document log"));
        // The delete box is read while the import list is shown, then the list is hidden again.
        documents::frmImportDocList->show();
        QCOMPARE(documents::frmImportDocList->chkDelete->isChecked(), switches);
        documents::frmImportDocList->hide();

        // And shown again on the next opening.
        inPreferences([&](TfrmSettings2& w) {
            // The next opening reads back what Save stored. For index 4 that includes the typed
            // path.
            QVERIFY(radio(choice)->isChecked());
            QCOMPARE(w.chkDoubleClick->isChecked(), switches);
            if (index == 4)
                QCOMPARE(w.dirCustom->text(), path);
            w.btnCancel->click();
        });
    }

    void saveWritesTheKeysInOrder()
    {
        startLoggedIn();
        // With no options file, Save writes the defaults: an empty Path, index 2 and every flag 0.
        QFile::remove(f->iniPath(optionsFile));
        inPreferences([](TfrmSettings2& w) { w.btnSave->click(); });

        const QByteArray text = f->readIniFile(optionsFile);
        qsizetype at = 0;
        for (const char* line :
             {"[Export Path]", "Path=", "Path Index=2", "Delete on export=0", "Double Click=0",
              "[Export After Preview]", "Export Report=0", "[General settings]", "Category Width="}) {
            // Each search starts after the end of the previous match, so the lines must appear in
            // this order. For example, "[Export Path]" found at 0 moves the start to 13 for
            // "Path=". A line not found gives -1, which fails next >= at.
            const qsizetype next = text.indexOf(line, at);
            QVERIFY2(next >= at, line);
            at = next + qsizetype(qstrlen(line));
        }
    }

    void saveRewritesTheCategoryWidth()
    {
        f->writeIniFile(optionsFile, "[General settings]\nCategory Width=350\n");
        startLoggedIn();
        QCOMPARE(documents::frmDocumentAdmin->RbPanel2->width(), 350);
        // Save writes the panel's current width, 260, not the 350 loaded at login.
        documents::frmDocumentAdmin->RbPanel2->setFixedWidth(260);

        inPreferences([](TfrmSettings2& w) { w.btnSave->click(); });

        QCOMPARE(stored(*f, "General settings", "Category Width"), QStringLiteral("260"));
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }

    void cancelWritesNothing()
    {
        QFETCH(QString, way);
        // The stored choice is own folder with a path, and Double Click is on. Every control is
        // then changed the other way before the window is dismissed.
        const QByteArray file("[Export Path]\nPath=/srv/own\nPath Index=4\nDouble Click=1\n");
        f->writeIniFile(optionsFile, file);
        startLoggedIn();
        const QString startFolder = documents::frmDocumentAdmin->psvDialog1->startFolder();

        inPreferences([&](TfrmSettings2& w) {
            w.radHistory->click();
            w.chkDoubleClick->click();
            w.chkDeleteImport->click();
            w.chkExportReport->click();
            if (way == QLatin1String("button"))
                w.btnCancel->click();
            else if (way == QLatin1String("escape"))
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.close();
        });

        // The file must stay byte for byte the same, and the main window must keep the values
        // loaded at login.
        QCOMPARE(f->readIniFile(optionsFile), file);
        QCOMPARE(f->main().ExportPathIndex, quint8(4));
        QVERIFY(f->main().OpenOnDoubleClick);
        QVERIFY(!f->main().DeleteOnImport);
        QCOMPARE(documents::frmDocumentAdmin->psvDialog1->startFolder(), startFolder);
        // Reopening shows the stored options again, not the choices made before dismissing.
        inPreferences([](TfrmSettings2& w) {
            QVERIFY(w.radCustom->isChecked());
            QVERIFY(w.dirCustom->isEnabled());
            QCOMPARE(w.dirCustom->text(), QStringLiteral("/srv/own"));
            QVERIFY(w.chkDoubleClick->isChecked());
            QVERIFY(!w.chkDeleteImport->isChecked());
            QVERIFY(!w.chkExportReport->isChecked());
            w.btnCancel->click();
        });
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void failedWriteKeepsTheWindowOpenAndTheOldOptions()
    {
        startLoggedIn();
        // Removing the Ini folder after login makes Save's write fail.
        f->removeIniFolder();
        const QString hint = documents::frmDocumentAdmin->ListView1->toolTip();

        inPreferences([&](TfrmSettings2& w) {
            w.radSystem->click();
            w.chkDoubleClick->click();
            w.btnSave->click();
            // A failed Save leaves the window open, so Cancel is still needed to close it.
            QVERIFY(w.isVisible());
            w.btnCancel->click();
        });

        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Error);
        QVERIFY(!f->dialogs().lastMessage().isEmpty());
        // Nothing chosen in the window took effect. The index stays at the default 2, Double Click
        // stays off, and the tooltip is unchanged.
        QCOMPARE(f->main().ExportPathIndex, quint8(2));
        QVERIFY(!f->main().OpenOnDoubleClick);
        QCOMPARE(documents::frmDocumentAdmin->ListView1->toolTip(), hint);
        // The failed Save did not recreate the Ini folder.
        QVERIFY(!QDir(f->programFolder()).exists(QStringLiteral("Ini")));
    }
};

TESSIVAR_GUI_TEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
