// The program's start-up and main window: the windows it creates, the
// connection and login sequence, the button rule, the options and closing.

#include "ShellFixture.h"

#include "data/DataModule.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "shell/TfrmLogin.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/LinkLabel.h"
#include "widgets/PictureButton.h"

#include <QAccessible>
#include <QDir>
#include <QTreeWidget>

using namespace shell;
using namespace shell::testing;
using platform::MessageIcon;

namespace {

// Object names of the main-window controls that stay visible when no database connection is made.
// shownMainControls() is compared against this exact list, so its order matters as well as its
// members.
const QStringList notConnected{QStringLiteral("btnSettings"), QStringLiteral("Label1"), QStringLiteral("btnExit")};

// Fixed opening of the error message for a failed connection. connectionFailures checks that the
// real message starts with it and that more text, the reason, follows after the blank line.
QString notOnline()
{
    return QStringLiteral("The MSDE Server is not Online.\n\n");
}

} // namespace

// Each test function and each data row gets a fresh ShellFixture from init, which cleanup drops
// again. Windows, dialog records and ini files therefore never carry over from one case to the
// next.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;
    // Vault users. Each entry repeats its name in the second field, so startLoggedIn can pass the
    // login name twice. The third field is the level that the rows of buttonsAndCategoriesByLevel
    // name: ann 1, bert 2, cleo 3.
    QList<TestUser> users;

    // Starts the connection sequence with a vault of three users and logs in.
    void startLoggedIn(const QString& login)
    {
        // The vault and the scripted login answer are both set up before FormActivate, which makes
        // the connection and then shows the login window.
        f->makeVault(users);
        f->answerLogin(login, login);
        f->main().FormActivate();
        QVERIFY(f->main().LoginSucceeded);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ShellFixture>();
        // The three users cover levels 1 to 3, so each level-dependent data row can pick a
        // different one.
        users = {{QStringLiteral("ann"), QStringLiteral("ann"), 1},
                 {QStringLiteral("bert"), QStringLiteral("bert"), 2},
                 {QStringLiteral("cleo"), QStringLiteral("cleo"), 3}};
    }

    void cleanup()
    {
        // stuck() is checked before the fixture is destroyed. A case that leaves the fixture in
        // that state fails here even when its own checks passed.
        QVERIFY(!f->stuck());
        f.reset();
    }

    void createsEveryWindowOnceInOrder()
    {
        // Every window is created at start-up. The created names must match this list in both
        // content and creation order, with frmMain first.
        const QStringList expected{QStringLiteral("frmMain"),
                                   QStringLiteral("frmLogin"),
                                   QStringLiteral("frmSettings"),
                                   QStringLiteral("frmAdministration"),
                                   QStringLiteral("frmAdminUser"),
                                   QStringLiteral("frmAdminCategory"),
                                   QStringLiteral("frmAEUser"),
                                   QStringLiteral("frmAECategory"),
                                   QStringLiteral("frmDocumentAdmin"),
                                   QStringLiteral("frmHistory"),
                                   QStringLiteral("frmDocContainerHis"),
                                   QStringLiteral("frmImportDocList"),
                                   QStringLiteral("frmSettings2"),
                                   QStringLiteral("frmWaiting"),
                                   QStringLiteral("frmFindInput"),
                                   QStringLiteral("frmDocumentSearchList")};
        QStringList created;
        for (QWidget* window : f->program().windows()) {
            created.append(window->objectName());
            // Every window starts hidden. The object name is printed on failure to show which
            // window was visible.
            QVERIFY2(window->isHidden(), qPrintable(window->objectName()));
        }
        QCOMPARE(created, expected);
        // DataModule1 is a global pointer that must point at the program's own data module.
        // Straight after start-up the connection is still closed, and a reconnect is pending for
        // the first activation.
        QCOMPARE(data::DataModule1, &f->program().dataModule());
        QVERIFY(!data::DataModule1->adoConKorrimad.isConnected());
        QVERIFY(f->main().ReconnectPending);
    }

    void windowFrames_data()
    {
        // An invalid QSize in a row means the window's size is not checked. An empty title band
        // means the window must have no RbPanel1 band. The main and add/edit-user captions end in
        // two spaces, and the comparison checks them exactly.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<QString>("titleBand");
        QTest::newRow("main") << "frmMain"
                              << "Tessivar" << QSize(496, 301) << "Central Intelligence Control  ";
        QTest::newRow("login") << "frmLogin"
                               << "Login Prompt" << QSize(283, 228) << "Login Prompt";
        QTest::newRow("settings") << "frmSettings"
                                  << "Settings" << QSize(633, 185) << "Settings";
        QTest::newRow("preferences") << "frmSettings2"
                                     << "Settings" << QSize(388, 457) << "Settings";
        QTest::newRow("progress") << "frmWaiting"
                                  << "Processing Data..." << QSize(233, 148) << QString();
        QTest::newRow("administration") << "frmAdministration"
                                        << "Administration" << QSize(577, 304) << "Administration";
        QTest::newRow("add/edit user") << "frmAEUser"
                                       << "Add/Edit User" << QSize(322, 351) << "Add/Edit User  ";
        QTest::newRow("documents") << "frmDocumentAdmin"
                                   << "Document Administration" << QSize() << "Document Administration";
        QTest::newRow("search input") << "frmFindInput"
                                      << "Search for Document" << QSize(481, 180) << QString();
    }

    void windowFrames()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, clientSize);
        QFETCH(QString, titleBand);
        QWidget* found = nullptr;
        for (QWidget* candidate : f->program().windows()) {
            if (candidate->objectName() == window)
                found = candidate;
        }
        QVERIFY(found);
        QCOMPARE(found->windowTitle(), caption);
        // A fixed client size is checked as equal minimum and maximum sizes, so those windows
        // cannot be resized.
        if (clientSize.isValid()) {
            QCOMPARE(found->minimumSize(), clientSize);
            QCOMPARE(found->maximumSize(), clientSize);
        }
        auto* band = found->findChild<widgets::GradientPanel*>(QStringLiteral("RbPanel1"));
        // A missing band counts as an empty caption, so rows with an empty titleBand assert that
        // the window has no band at all.
        QCOMPARE(band ? band->caption() : QString(), titleBand);
        // The document window's band is 45 pixels tall; every other band checked here is 75.
        if (band)
            QCOMPARE(band->height(), window == QLatin1String("frmDocumentAdmin") ? 45 : 75);
    }

    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("document control") << "btnDocumentAccess"
                                          << "Document Control" << QString();
        QTest::newRow("preferences") << "btnSettings2"
                                     << ".i."
                                     << "Settings";
        QTest::newRow("admin") << "btnAdmin"
                               << "Admin" << QString();
        QTest::newRow("settings") << "btnSettings"
                                  << "Settings" << QString();
        QTest::newRow("exit") << "btnExit"
                              << "Exit" << QString();
        QTest::newRow("link") << "Label1"
                              << "www.tessivar.example" << QString();
    }

    void mainWindowControls()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QWidget* widget = f->main().findChild<QWidget*>(control);
        QVERIFY(widget);
        // Captions are read through the generic text property, so push buttons and the link label
        // are handled alike.
        const QString text = widget->property("text").toString();
        QCOMPARE(text, caption);
        QCOMPARE(widget->toolTip(), hint);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        // The accessible name must equal the visible caption. This holds even for the preferences
        // button, whose caption is only ".i." and whose tooltip carries the word instead.
        QCOMPARE(accessible->text(QAccessible::Name), caption);
    }

    void noConnectionString_data()
    {
        // Each row leaves the program without a usable connection string. An empty byte array
        // means no DB.ini is written, and only the first row also removes the Ini folder. The
        // binary row passes an explicit length of 10 so that its zero bytes are kept.
        QTest::addColumn<QString>("iniFolder");
        QTest::addColumn<QByteArray>("dbIni");
        QTest::newRow("no Ini folder") << "missing" << QByteArray();
        QTest::newRow("no DB.ini") << "present" << QByteArray();
        QTest::newRow("no DBIni section") << "present" << QByteArray("[Other]\nIniStr=Provider=SQLite;Data Source=x\n");
        QTest::newRow("empty IniStr") << "present" << QByteArray("[DBIni]\r\nIniStr=\r\n");
        QTest::newRow("garbage lines") << "present" << QByteArray("=\n[[[\n]\nIniStr\n;[DBIni]\n\x01\x02=\x03\n");
        QTest::newRow("binary bytes") << "present" << QByteArray("\xff\xfe\x00\xd8\x00\x00\x80\x81\xc3\x28", 10);
    }

    void noConnectionString()
    {
        QFETCH(QString, iniFolder);
        QFETCH(QByteArray, dbIni);
        // Writing happens only for rows with bytes, so the "no DB.ini" row starts from the Ini
        // folder as the fixture leaves it.
        if (iniFolder == QLatin1String("missing"))
            f->removeIniFolder();
        else if (!dbIni.isEmpty())
            f->writeIniFile(QStringLiteral("DB.ini"), dbIni);

        f->main().FormActivate();

        // Every one of these cases must stay silent. There is no dialog and no login window, only
        // the not-connected controls are shown, and the pending reconnect is cleared.
        QCOMPARE(f->dialogs().shown().size(), 0);
        QCOMPARE(f->loginShowings(), 0);
        QCOMPARE(f->shownMainControls(), notConnected);
        QVERIFY(!f->main().ReconnectPending);
        QVERIFY(!data::DataModule1->adoConKorrimad.isConnected());
    }

    // A connection file that is there but cannot be read is said so, naming
    // the file and the reason, instead of starting as if none were there.
    void unreadableConnectionFile()
    {
        // mkpath creates a folder where DB.ini should be. The name therefore exists but cannot be
        // read as a file.
        QVERIFY(QDir().mkpath(f->iniPath(QStringLiteral("DB.ini"))));

        f->main().FormActivate();

        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), 1);
        // The message is built from the full ini path, followed by the reason.
        QCOMPARE(messages[0].text,
                 QStringLiteral("Cannot read the file %1: it is a folder").arg(f->iniPath(QStringLiteral("DB.ini"))));
        QCOMPARE(messages[0].icon, MessageIcon::Error);
        QCOMPARE(f->loginShowings(), 0);
        QCOMPARE(f->shownMainControls(), notConnected);
        QVERIFY(!f->main().ReconnectPending);
        QVERIFY(!data::DataModule1->adoConKorrimad.isConnected());
    }

    void firstStartShowsTheMainWindowNotConnected()
    {
        // show() is used here rather than a direct FormActivate call, so activation comes from the
        // window being shown. QTRY_VERIFY keeps polling until the reconnect flag clears.
        f->removeIniFolder();
        f->main().show();
        QTRY_VERIFY(!f->main().ReconnectPending);
        QCOMPARE(f->dialogs().shown().size(), 0);
        QCOMPARE(f->shownMainControls(), notConnected);
        QVERIFY(f->main().btnSettings->isVisible());
        // Looking for the connection file on a first start must not create the Ini folder.
        QVERIFY(!QDir(f->programFolder()).exists(QStringLiteral("Ini")));
    }

    void connectionFailures_data()
    {
        // Each string fails in its own way: an unreachable port, a missing vault file, an
        // unsupported provider name, and text that is no connection string at all. All four must
        // still give the same single error.
        QTest::addColumn<QString>("connectionString");
        QTest::newRow("unreachable server") << "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x";
        QTest::newRow("missing vault file") << "Provider=SQLite;Data Source=/nonexistent/folder/vault.db";
        QTest::newRow("old provider") << "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=server";
        QTest::newRow("garbage") << "this is not a connection string";
    }

    void connectionFailures()
    {
        QFETCH(QString, connectionString);
        f->writeConnectionString(connectionString);

        f->main().FormActivate();

        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), 1);
        // The failure's reason is appended after the fixed prefix, so the message must also be
        // longer than the prefix alone.
        QVERIFY2(messages[0].text.startsWith(notOnline()), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.size() > notOnline().size());
        QCOMPARE(messages[0].icon, MessageIcon::Error);
        QCOMPARE(f->loginShowings(), 0);
        QCOMPARE(f->shownMainControls(), notConnected);
        QVERIFY(!f->main().ReconnectPending);

        // No retry on the next activation.
        f->main().FormActivate();
        // The failure cleared ReconnectPending, so a second activation shows nothing new and the
        // message count stays at one.
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
    }

    void buttonsAndCategoriesByLevel_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("categories");
        // Every level gets these two buttons, plus the link and Exit at the end. Only level 1 also
        // gets btnAdmin, placed between them.
        const QStringList common{QStringLiteral("btnDocumentAccess"), QStringLiteral("btnSettings2")};
        const QStringList tail{QStringLiteral("Label1"), QStringLiteral("btnExit")};
        // The category filter keeps levels at or above the user's. The record count drops by one
        // per level: 3 at level 1, 2 at level 2, 1 at level 3.
        QTest::newRow("level 1") << "ann" << (common + QStringList{QStringLiteral("btnAdmin")} + tail)
                                 << "Category_Security_Level >= 1" << 3;
        QTest::newRow("level 2") << "bert" << (common + tail) << "Category_Security_Level >= 2" << 2;
        QTest::newRow("level 3") << "cleo" << (common + tail) << "Category_Security_Level >= 3" << 1;
    }

    void buttonsAndCategoriesByLevel()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, shown);
        QFETCH(QString, filter);
        QFETCH(int, categories);
        startLoggedIn(login);

        QCOMPARE(f->shownMainControls(), shown);
        QCOMPARE(f->dialogs().shown().size(), 0);
        const data::TableDataset& category = data::DataModule1->adotCategory;
        QCOMPARE(category.filterText(), filter);
        QVERIFY(category.isFiltered());
        QCOMPARE(category.recordCount(), categories);
        // Options are loaded as part of a successful login.
        QVERIFY(f->main().optionsLoaded());
    }

    void buttonsOpenTheirWindows_data()
    {
        // An empty window name means nothing may open. In that case the message column holds the
        // text that must appear instead, as with level 2 asking for Administration.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("document control") << "bert"
                                          << "btnDocumentAccess"
                                          << "frmDocumentAdmin" << QString();
        QTest::newRow("preferences") << "bert"
                                     << "btnSettings2"
                                     << "frmSettings2" << QString();
        QTest::newRow("admin at level 1") << "ann"
                                          << "btnAdmin"
                                          << "frmAdministration" << QString();
        QTest::newRow("admin at level 2")
            << "bert"
            << "btnAdmin" << QString() << "Only Security Level 1 can access Administration.";
        QTest::newRow("connection settings") << "bert"
                                             << "btnSettings"
                                             << "frmSettings" << QString();
    }

    void buttonsOpenTheirWindows()
    {
        QFETCH(QString, login);
        QFETCH(QString, button);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        startLoggedIn(login);
        QStringList shownModally;
        // showModal is replaced by a recorder. A window that would run modally is only noted by
        // name, and the test never blocks in a modal loop.
        f->main().showModal = [&](QDialog& window) { shownModally.append(window.objectName()); };

        f->main().findChild<QPushButton*>(button)->click();

        // One click opens at most one window; a refused click opens none.
        QCOMPARE(shownModally, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(f->dialogs().lastMessage(), message);
        if (!message.isEmpty())
            QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Information);
    }

    void options_data()
    {
        QTest::addColumn<QByteArray>("optionsFile");
        QTest::addColumn<int>("pathIndex");
        QTest::addColumn<QString>("startFolder");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("deleteOnImport");
        QTest::addColumn<bool>("exportReport");
        // Index 2 is the fallback, and its start folder is the path for id 5. The optional is
        // dereferenced, so that path has to exist where the tests run.
        const QString documents = *platform::specialFolderPath(5);
        const QString logHint = QStringLiteral("Double-Click to view document log");
        const QString openHint = QStringLiteral("Export and open on double-click");
        QTest::newRow("no options file") << QByteArray() << 2 << documents << logHint << 200 << false << false;
        // Index 7 is kept as the stored index but sets no start folder. The "(unchanged)" marker
        // put in before login therefore survives.
        QTest::newRow("Path Index 7") << QByteArray("[Export Path]\nPath Index=7\n") << 7
                                      << QStringLiteral("(unchanged)") << logHint << 200 << false << false;
        QTest::newRow("Double Click 1") << QByteArray("[Export Path]\nDouble Click=1\n") << 2 << documents << openHint
                                        << 200 << false << false;
        QTest::newRow("Category Width 350") << QByteArray("[General settings]\nCategory Width=350\n") << 2 << documents
                                            << logHint << 350 << false << false;
        // Section and key names here are lower case, so lookups ignore case. A flag value of 5
        // counts as on, like 1. Index 4 takes the start folder from the Path key.
        QTest::newRow("own folder") << QByteArray("[export path]\npath=/srv/exports\npath index=4\n"
                                                  "delete on export=1\n[Export After Preview]\nExport Report=5\n")
                                    << 4 << QStringLiteral("/srv/exports") << logHint << 200 << true << true;
        QTest::newRow("system folder") << QByteArray("[Export Path]\nPath Index=1\n") << 1
                                       << *platform::specialFolderPath(37) << logHint << 200 << false << false;
        // Values that are not numbers fall back to the defaults: index 2, the log hint and width
        // 200.
        QTest::newRow("non-numeric values")
            << QByteArray("[Export Path]\nPath Index=two\nDouble Click=yes\n[General settings]\nCategory Width=wide\n")
            << 2 << documents << logHint << 200 << false << false;
        // 99999999999 is larger than an int can hold, and 2000000 is rejected as a width, so every
        // value in this row gives the defaults as well.
        QTest::newRow("huge values") << QByteArray("[Export Path]\nPath Index=99999999999\nDouble Click=99999999999\n"
                                                   "[General settings]\nCategory Width=2000000\n")
                                     << 2 << documents << logHint << 200 << false << false;
        // Negative values are rejected the same way: -3 gives index 2 and -40 gives width 200.
        QTest::newRow("negative and out of range")
            << QByteArray("[Export Path]\nPath Index=-3\n[General settings]\nCategory Width=-40\n") << 2 << documents
            << logHint << 200 << false << false;
        QTest::newRow("garbage lines") << QByteArray("\x00\x01[[General settings\n==\nCategory Width\n\xff\xfe", 40)
                                       << 2 << documents << logHint << 200 << false << false;
    }

    void options()
    {
        QFETCH(QByteArray, optionsFile);
        QFETCH(int, pathIndex);
        QFETCH(QString, startFolder);
        QFETCH(QString, hint);
        QFETCH(int, width);
        QFETCH(bool, deleteOnImport);
        QFETCH(bool, exportReport);
        if (!optionsFile.isEmpty())
            f->writeIniFile(QStringLiteral("TessivarOptions.ini"), optionsFile);
        // A marker start folder set before login shows whether loading the options touched the
        // dialog at all.
        documents::frmDocumentAdmin->psvDialog1->setStartFolder(QStringLiteral("(unchanged)"));

        startLoggedIn(QStringLiteral("ann"));

        const TfrmMain& main = f->main();
        QCOMPARE(int(main.ExportPathIndex), pathIndex);
        QCOMPARE(documents::frmDocumentAdmin->psvDialog1->startFolder(), startFolder);
        QCOMPARE(documents::frmDocumentAdmin->ListView1->toolTip(), hint);
        QCOMPARE(documents::frmDocumentAdmin->RbPanel2->width(), width);
        QCOMPARE(main.DeleteOnImport, deleteOnImport);
        QCOMPARE(main.ExportReportAfterPreview, exportReport);
        // OpenOnDoubleClick must agree with the list's tooltip. The export hint shows exactly when
        // the option is on.
        QCOMPARE(main.OpenOnDoubleClick, hint.startsWith(QLatin1String("Export")));
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void closeKeepsOrWritesCategoryWidth_data()
    {
        // The stored width is 350 beforehand. Only the successful-login path may overwrite it,
        // with the dragged 260; the other paths must leave 350.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("storedWidth");
        QTest::newRow("after login, panel dragged to 260") << "login"
                                                           << "260";
        QTest::newRow("login cancelled") << "cancel"
                                         << "350";
        QTest::newRow("not connected") << "no connection"
                                       << "350";
    }

    void closeKeepsOrWritesCategoryWidth()
    {
        QFETCH(QString, path);
        QFETCH(QString, storedWidth);
        f->writeIniFile(QStringLiteral("TessivarOptions.ini"), "[General settings]\nCategory Width=350\n");
        if (path == QLatin1String("no connection")) {
            f->main().FormActivate();
        } else {
            f->makeVault(users);
            if (path == QLatin1String("login"))
                f->answerLogin(QStringLiteral("ann"), QStringLiteral("ann"));
            else
                f->cancelLogin();
            // In the cancel path the cancelled login ends the program by itself, so no Exit click
            // follows. The end count is still expected to be one.
            f->main().FormActivate();
            if (path == QLatin1String("login")) {
                // Dragging is imitated by fixing the panel width. Exit must then write 260.
                documents::frmDocumentAdmin->RbPanel2->setFixedWidth(260);
                f->main().btnExit->click();
            }
        }
        // The not-connected window still offers Exit. Exit must end the program while leaving the
        // stored width at 350.
        if (path == QLatin1String("no connection"))
            f->main().btnExit->click();

        // Each path asks the program to end exactly once and shows no dialog.
        QCOMPARE(f->endRequests(), 1);
        QCOMPARE(f->dialogs().shown().size(), 0);
        const platform::IniFile options(f->iniPath(QStringLiteral("TessivarOptions.ini")));
        QCOMPARE(options.readString(QStringLiteral("General settings"), QStringLiteral("Category Width")), storedWidth);
    }

    void cancelledLoginEndsWithoutLoadingOptions()
    {
        // Double Click=1 would change the list's tooltip if options were loaded. An unchanged
        // tooltip therefore proves they were not.
        f->writeIniFile(QStringLiteral("TessivarOptions.ini"), "[Export Path]\nDouble Click=1\n");
        f->makeVault(users);
        f->cancelLogin();
        const QString hintBefore = documents::frmDocumentAdmin->ListView1->toolTip();

        f->main().FormActivate();

        // The login window was shown once, and cancelling it requested the program's end.
        QCOMPARE(f->loginShowings(), 1);
        QCOMPARE(f->endRequests(), 1);
        QVERIFY(!f->main().LoginSucceeded);
        QVERIFY(!f->main().optionsLoaded());
        QVERIFY(!f->main().OpenOnDoubleClick);
        QCOMPARE(documents::frmDocumentAdmin->ListView1->toolTip(), hintBefore);
        // 201 is the panel's width with no options applied. Loading options without a stored width
        // gives 200 instead, as the options cases show, so this checks that loading was skipped.
        QCOMPARE(documents::frmDocumentAdmin->RbPanel2->width(), 201);
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void closeReportsAnUnwritableOptionsFile()
    {
        startLoggedIn(QStringLiteral("ann"));
        // The Ini folder is removed after a successful login, so writing the options on close has
        // nowhere to go.
        f->removeIniFolder();

        f->main().close();

        // The failed write is reported by a single error message. The program still ends once, and
        // the folder is not recreated.
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Error);
        QVERIFY(!f->dialogs().lastMessage().isEmpty());
        QCOMPARE(f->endRequests(), 1);
        QVERIFY(!QDir(f->programFolder()).exists(QStringLiteral("Ini")));
    }

    void linkLabel()
    {
        widgets::LinkLabel* link = f->main().Label1;
        // An enter event underlines the link, and a leave event removes the underline again.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->isUnderlined());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->isUnderlined());

        // The click is recorded by the scripted dialogs as exactly one shell-open request carrying
        // the site's address.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().kind, platform::ScriptedDialogs::Kind::ShellOpen);
        QCOMPARE(f->dialogs().shown().first().text, QStringLiteral("https://tessivar.example/"));
    }
};

// Entry point for this test class. The .moc include after it is needed because the Q_OBJECT class
// is declared in this source file.
TESSIVAR_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
