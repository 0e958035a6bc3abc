// The connection settings window and the connection dialog behind its
// "..." button.

#include "ShellFixture.h"

#include "data/DataModule.h"
#include "data/Vault.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "shell/ConnectionDialog.h"
#include "shell/TfrmSettings.h"
#include "widgets/PictureButton.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace shell;
using namespace shell::testing;
using platform::MessageIcon;

namespace {

// Points at port 1 on the loopback address. The tests expect connecting with it to fail and report
// an error, while its text still parses as a PostgreSQL string.
const QString unreachable = QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x");

// Reads IniStr from the DBIni section of the fixture's DB.ini. The fallback "(missing)" differs
// from every string the tests store, so an expected empty string matches only when the key was
// really written empty.
QString storedConnectionString(const ShellFixture& f)
{
    return platform::IniFile(f.iniPath(QStringLiteral("DB.ini")))
        .readString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QStringLiteral("(missing)"));
}

// Texts joined by "|", empty ones included.
QStringList texts(const char* joined)
{
    // Qt keeps empty parts by default, so "||5432||||prefer" yields seven entries, one per dialog
    // field: two empty, "5432", three empty, then "prefer".
    return QString::fromUtf8(joined).split(QLatin1Char('|'));
}

} // namespace

// Each test function gets a fresh ShellFixture from init. In cleanup it fails if the fixture had
// to reject a modal window that no queued action answered. frmSettings is used directly as a
// global window, whether shown or not.
class SettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;
    // Passed to makeVault, which writes each user's new id back into it.
    QList<TestUser> users;

    // Shows the settings window from the main window and runs `action` in it.
    void inSettings(std::function<void(QDialog&)> action)
    {
        // Registered before the click because the tests read what `action` captured as soon as the
        // click returns. The window must therefore be answered while the click runs, and the
        // fixture's polling does this once a visible dialog named frmSettings appears.
        f->onShown(QStringLiteral("frmSettings"), std::move(action));
        f->main().btnSettingsClick();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ShellFixture>();
        // Reset for every test so that no id written by makeVault carries over. Both texts are
        // "ann", matching the name and password that answerLogin types.
        users = {{QStringLiteral("ann"), QStringLiteral("ann"), 1}};
    }

    void cleanup()
    {
        // A stuck fixture rejected some modal window after about five seconds without an answer,
        // and this fails the test that left it.
        QVERIFY(!f->stuck());
        // Destroying the fixture closes the program windows and resets the dialogs and program
        // folder before the next test.
        f.reset();
    }

    void controls_data()
    {
        // The rows compare accessible names, not object names, and the label and the box share the
        // name Database.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("label") << "Label1"
                               << "Database";
        QTest::newRow("connection string box") << "edtDatabase"
                                               << "Database";
        QTest::newRow("compose") << "RbButton1"
                                 << "...";
        QTest::newRow("apply") << "btnApply"
                               << "Apply";
        QTest::newRow("close") << "btnClose"
                               << "Close";
    }

    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        // Looked up on the window without showing it. A missing child fails here rather than
        // reaching the null accessible interface below.
        QWidget* widget = frmSettings->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    }

    void opensWithTheStoredString()
    {
        // DB.ini holds one string while the box holds another. The check therefore shows that
        // opening reloads the file instead of keeping the box's old text, and that focus lands on
        // the box.
        f->writeConnectionString(unreachable);
        frmSettings->edtDatabase->setText(QStringLiteral("left from before"));
        QString shown;
        QWidget* focused = nullptr;
        inSettings([&](QDialog& settings) {
            shown = frmSettings->edtDatabase->text();
            focused = settings.focusWidget();
            frmSettings->btnClose->click();
        });
        QCOMPARE(shown, unreachable);
        QCOMPARE(focused, frmSettings->edtDatabase);
    }

    // Reading the file on opening fails: an error box says why, and the box
    // keeps its previous text.
    void unreadableConnectionFileIsReported()
    {
        // A folder where DB.ini should be makes the read fail with the "it is a folder" reason.
        QVERIFY(QDir().mkpath(f->iniPath(QStringLiteral("DB.ini"))));
        frmSettings->edtDatabase->setText(QStringLiteral("left from before"));
        QString shown;
        inSettings([&](QDialog&) {
            shown = frmSettings->edtDatabase->text();
            frmSettings->btnClose->click();
        });
        QCOMPARE(shown, QStringLiteral("left from before"));
        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text,
                 QStringLiteral("Cannot read the file %1: it is a folder").arg(f->iniPath(QStringLiteral("DB.ini"))));
        QCOMPARE(messages[0].icon, MessageIcon::Error);
    }

    void longStringsAreKeptWhole()
    {
        // This is 29 + 40000 = 40029 characters, over the 32767 a QLineEdit keeps by default. The
        // box must have a higher maximum length for the text to come back whole.
        const QString longString = QStringLiteral("Provider=SQLite;Data Source=/") + QString(40000, QLatin1Char('v'));
        frmSettings->edtDatabase->setText(longString);
        QCOMPARE(frmSettings->edtDatabase->text(), longString);
    }

    void closeWritesNothing()
    {
        // Close writes nothing, shows nothing and leaves ReconnectPending set, even with new text
        // typed in the box.
        f->writeConnectionString(unreachable);
        inSettings([](QDialog&) {
            frmSettings->edtDatabase->setText(QStringLiteral("Provider=SQLite;Data Source=/other.db"));
            frmSettings->btnClose->click();
        });
        QCOMPARE(storedConnectionString(*f), unreachable);
        QVERIFY(f->main().ReconnectPending);
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void applyWithoutIniFolder()
    {
        // Without the Ini folder the write fails. Apply reports it in a box with no icon, keeps
        // the window open, and must not create the folder beside the program.
        f->removeIniFolder();
        // Cleared first, so the final check shows the failed Apply did not set it.
        f->main().ReconnectPending = false;
        bool stillOpen = false;
        inSettings([&](QDialog& settings) {
            frmSettings->edtDatabase->setText(unreachable);
            frmSettings->btnApply->click();
            // Read inside the action, while the settings window would still be up had Apply not
            // closed it.
            stillOpen = settings.isVisible();
            frmSettings->btnClose->click();
        });
        QVERIFY(stillOpen);
        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Error while writing to file DB.ini."));
        QCOMPARE(messages[0].icon, MessageIcon::None);
        QVERIFY(!f->main().ReconnectPending);
        QVERIFY(!QDir(f->programFolder()).exists(QStringLiteral("Ini")));
    }

    // A new DB.ini may hold a password: it is its owner's only.
    void applyCreatesAnOwnerOnlyFile()
    {
        f->main().ReconnectPending = false;
        inSettings([](QDialog&) {
            // An empty text still gets written, and no box is shown for it. The check is on the
            // new file's mode, 0600. Qt's User flags match the Owner ones because the test's user
            // owns the file.
            frmSettings->edtDatabase->setText(QString());
            frmSettings->btnApply->click();
        });
        QCOMPARE(QFile::permissions(f->iniPath(QStringLiteral("DB.ini"))),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(f->dialogs().shownMessages().size(), 0);
    }

    // An installed program cannot write beside itself: its first Apply makes
    // its Ini folder in the user's configuration folder, the user's only.
    void applyOfAnInstalledProgramMakesItsIniFolder()
    {
        // A temporary root holding usr/bin and the folder platform::installedDataFolder gives for
        // it makes the program count as installed. XDG_CONFIG_HOME moves the user's configuration
        // folder under the same root.
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(platform::installedDataFolder(bin)));
        platform::setProgramFolder(bin);
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        // Declared after root, so it runs before the temporary folder is removed, and also when a
        // failed check returns early. It puts back the fixture's program folder and drops the
        // variable.
        const auto restore = qScopeGuard([this] {
            platform::setProgramFolder(f->programFolder());
            qunsetenv("XDG_CONFIG_HOME");
        });
        f->main().ReconnectPending = false;
        const QString vault = QStringLiteral("Provider=SQLite;Data Source=/srv/vault.db");
        inSettings([&](QDialog&) {
            frmSettings->edtDatabase->setText(vault);
            frmSettings->btnApply->click();
            frmSettings->btnClose->click();
        });
        // Only what the connection attempt says; nothing about writing DB.ini.
        for (const auto& message : f->dialogs().shownMessages())
            QVERIFY2(!message.text.contains(QStringLiteral("DB.ini")), qPrintable(message.text));
        // The Ini folder is made under the configuration folder's Tessivar subfolder with mode
        // 0700, as the Owner and User flags show, and nothing is made beside the binary.
        const QString folder = root.filePath(QStringLiteral("config/Tessivar/Ini"));
        QCOMPARE(platform::IniFile(folder + QStringLiteral("/DB.ini"))
                     .readString(QStringLiteral("DBIni"), QStringLiteral("IniStr"), QString()),
                 vault);
        QCOMPARE(QFile::permissions(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ExeUser);
        QVERIFY(!QDir(bin).exists(QStringLiteral("Ini")));
    }

    // Messages are compared by prefix because the text after the blank line varies. An empty
    // message means no box at all. "(vault)" stands for the string of the vault built by
    // makeVault, known only at run time.
    void applyOutcomes_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("empty box") << QString() << QString() << false;
        QTest::newRow("unreachable server")
            << unreachable << QStringLiteral("The MSDE Server is not Online.\n\n") << false;
        QTest::newRow("a vault") << QStringLiteral("(vault)") << QString() << true;
    }

    void applyOutcomes()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, message);
        QFETCH(bool, loggedIn);
        f->makeVault(users);
        if (connectionString == QLatin1String("(vault)"))
            connectionString = f->vaultConnectionString();
        // DB.ini exists before Apply, so the rewrite must keep its permissions instead of the
        // owner-only mode a new file gets.
        f->writeConnectionString(QStringLiteral("Provider=SQLite;Data Source=/before.db"));
        const QFile::Permissions permissionsBefore = QFile::permissions(f->iniPath(QStringLiteral("DB.ini")));
        f->main().ReconnectPending = false;
        // Queued for every row. In rows where no login window appears, the action stays unused in
        // the fixture's list.
        f->answerLogin(QStringLiteral("ann"), QStringLiteral("ann"));

        inSettings([&](QDialog&) {
            frmSettings->edtDatabase->setText(connectionString);
            frmSettings->btnApply->click();
        });

        // In all three rows Apply closes the settings window and stores the text as typed, even
        // when the connection fails.
        QVERIFY(!frmSettings->isVisible());
        QCOMPARE(storedConnectionString(*f), connectionString);
        // An existing file keeps the permissions its owner gave it.
        QCOMPARE(QFile::permissions(f->iniPath(QStringLiteral("DB.ini"))), permissionsBefore);
        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY2(messages[0].text.startsWith(message), qPrintable(messages[0].text));
            QCOMPARE(messages[0].icon, MessageIcon::Error);
        }
        // Only a reachable vault leads to the login. After it, the main window swaps the settings
        // button for document access.
        QCOMPARE(f->loginShowings(), loggedIn ? 1 : 0);
        QCOMPARE(f->main().LoginSucceeded, loggedIn);
        QCOMPARE(f->main().btnSettings->isVisibleTo(&f->main()), !loggedIn);
        QCOMPARE(f->main().btnDocumentAccess->isVisibleTo(&f->main()), loggedIn);
        QVERIFY(!f->main().ReconnectPending);
    }

    void applyTheUnchangedStringAsksForALoginAgain()
    {
        f->makeVault(users);
        f->answerLogin(QStringLiteral("ann"), QStringLiteral("ann"));
        // FormActivate makes the first connection and login. Applying the same string afterwards
        // must still ask for a login again and leave the connection open.
        f->main().FormActivate();
        QCOMPARE(f->loginShowings(), 1);

        f->answerLogin(QStringLiteral("ann"), QStringLiteral("ann"));
        QString shownString;
        inSettings([&](QDialog&) {
            shownString = frmSettings->edtDatabase->text();
            frmSettings->btnApply->click();
        });

        QCOMPARE(shownString, f->vaultConnectionString());
        QCOMPARE(f->loginShowings(), 2);
        QVERIFY(f->main().LoginSucceeded);
        QVERIFY(data::DataModule1->adoConKorrimad.isConnected());
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    // Missing fields fall back to port 5432 and SSL mode prefer, and a quoted password may hold a
    // semicolon. An unknown provider such as SQLOLEDB.1 yields SQLite and drops its Data Source.
    void connectionDialogStartsFromTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("fields"); // file, server, port, database, user, password, SSL mode
        QTest::newRow("SQLite") << "Provider=SQLite;Data Source=/data/office.db"
                                << "SQLite" << texts("/data/office.db||5432||||prefer");
        QTest::newRow("PostgreSQL") << "Provider=PostgreSQL;Data Source=db.local;Port=6543;Initial Catalog=vault;"
                                       "User ID=office;Password=\"p;w\""
                                    << "PostgreSQL" << texts("|db.local|6543|vault|office|p;w|prefer");
        QTest::newRow("PostgreSQL encrypted") << "Provider=PostgreSQL;Data Source=db.local;Initial Catalog=vault;"
                                                 "SSL Mode=require"
                                              << "PostgreSQL" << texts("|db.local|5432|vault|||require");
        QTest::newRow("empty") << ""
                               << "SQLite" << texts("||5432||||prefer");
        QTest::newRow("old provider") << "Provider=SQLOLEDB.1;Data Source=server"
                                      << "SQLite" << texts("||5432||||prefer");
    }

    void connectionDialogStartsFromTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, provider);
        QFETCH(QStringList, fields);
        // The connection dialog belongs to frmSettings and is filled here without being shown.
        ConnectionDialog* dialog = frmSettings->dlgConnection;
        dialog->setConnectionString(text);
        QCOMPARE(dialog->cmbProvider->currentText(), provider);
        const QStringList shown{
            dialog->edtFile->text(),          dialog->edtServer->text(), QString::number(dialog->spnPort->value()),
            dialog->edtDatabase->text(),      dialog->edtUser->text(),   dialog->edtPassword->text(),
            dialog->cmbSslMode->currentText()};
        QCOMPARE(shown, fields);
    }

    // Keys come out as Provider, Data Source, Port, Initial Catalog, User ID, Password. SSL Mode
    // is added only in the row that picks verify-full, not for the default prefer.
    void connectionDialogResult_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cancel leaves the text") << "cancel"
                                                << "typed by hand";
        QTest::newRow("SQLite file chosen") << "sqlite"
                                            << "Provider=SQLite;Data Source=/srv/vault.db";
        QTest::newRow("PostgreSQL with password")
            << "postgresql"
            << "Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=vault;User ID=office;"
               "Password=s3cret";
        QTest::newRow("PostgreSQL over SSL")
            << "postgresql ssl"
            << "Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=vault;User ID=office;"
               "Password=s3cret;SSL Mode=verify-full";
    }

    void connectionDialogResult()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        // Browse gets /srv/vault.db from the scripted file dialog, which gives the SQLite row its
        // expected string.
        f->dialogs().answerNextOpenFiles({QStringLiteral("/srv/vault.db")});
        f->onShown(QStringLiteral("dlgConnection"), [answer](QDialog& dialog) {
            auto* connection = static_cast<ConnectionDialog*>(&dialog);
            if (answer == QLatin1String("cancel")) {
                // Changed before Cancel to show that the dialog's edits are dropped and the box
                // keeps its hand-typed text.
                connection->edtFile->setText(QStringLiteral("/ignored.db"));
                connection->btnCancel->click();
                return;
            }
            if (answer == QLatin1String("sqlite")) {
                connection->btnBrowse->click();
            } else {
                // Index 1 is the provider that the expected strings name PostgreSQL.
                connection->cmbProvider->setCurrentIndex(1);
                connection->edtServer->setText(QStringLiteral("db.local"));
                connection->spnPort->setValue(5433);
                connection->edtDatabase->setText(QStringLiteral("vault"));
                connection->edtUser->setText(QStringLiteral("office"));
                connection->edtPassword->setText(QStringLiteral("s3cret"));
                if (answer == QLatin1String("postgresql ssl"))
                    connection->cmbSslMode->setCurrentText(QStringLiteral("verify-full"));
            }
            connection->btnOk->click();
        });
        frmSettings->edtDatabase->setText(QStringLiteral("typed by hand"));

        // Opens the connection dialog from the box's current text without showing the settings
        // window. On OK the box takes the composed string.
        frmSettings->RbButton1Click();

        QCOMPARE(frmSettings->edtDatabase->text(), expected);
    }

    // Test shows a result box and keeps the dialog open. OK refuses a SQLite string with no file,
    // but accepts an unreachable server without reporting a failure. The icon column is unused
    // when the message is empty.
    void connectionDialogChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("test a vault")
            << "(vault)"
            << "btnTest"
            << QStringLiteral("The connection succeeded. The vault is at version %1.").arg(data::currentSchemaVersion)
            << int(MessageIcon::Information) << false;
        QTest::newRow("test an empty database")
            << "(empty)"
            << "btnTest"
            << QStringLiteral("The connection succeeded, but the database holds no Tessivar vault; create one with "
                              "tessivar-admin init.")
            << int(MessageIcon::Warning) << false;
        QTest::newRow("test an unreachable server") << unreachable << "btnTest"
                                                    << "The connection failed.\n\n"
                                                    << int(MessageIcon::Error) << false;
        QTest::newRow("OK without a file")
            << ""
            << "btnOk"
            << "The connection string names no vault file" << int(MessageIcon::Error) << false;
        QTest::newRow("OK with an unreachable server") << unreachable << "btnOk" << QString() << 0 << true;
    }

    void connectionDialogChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(bool, accepted);
        f->makeVault(users);
        if (text == QLatin1String("(vault)"))
            text = f->vaultConnectionString();
        if (text == QLatin1String("(empty)")) {
            // A zero-byte file counts as a SQLite database without the vault's tables. QFile
            // closes it when `empty` leaves the block.
            const QString file = f->programFolder() + QStringLiteral("/empty.db");
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
            text = QStringLiteral("Provider=SQLite;Data Source=") + file;
        }
        bool stillOpen = false;
        f->onShown(QStringLiteral("dlgConnection"), [&](QDialog& dialog) {
            // A dialog still open after the click is rejected so that RbButton1Click can return.
            dialog.findChild<QPushButton*>(button)->click();
            stillOpen = dialog.isVisible();
            if (stillOpen)
                dialog.reject();
        });
        frmSettings->edtDatabase->setText(text);

        frmSettings->RbButton1Click();

        QCOMPARE(stillOpen, !accepted);
        // On acceptance the box gets the string as parse() and toString() render it, not the raw
        // text. On rejection it keeps the raw text.
        QCOMPARE(frmSettings->edtDatabase->text(), accepted ? data::ConnectionSettings::parse(text).toString() : text);
        const auto messages = f->dialogs().shownMessages();
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY2(messages[0].text.startsWith(message), qPrintable(messages[0].text));
            QCOMPARE(int(messages[0].icon), icon);
        }
    }
};

TESSIVAR_GUI_TEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
