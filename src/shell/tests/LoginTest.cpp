// The login window, driven through the main window's connection sequence.

#include "ShellFixture.h"

#include "shell/TfrmLogin.h"
#include "shell/TfrmSettings.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"

#include <QAccessible>
#include <QLineEdit>

using namespace shell;
using namespace shell::testing;
using platform::MessageIcon;

// init builds a fresh ShellFixture for each test and gives makeVault three users, so no state
// carries over from one test to the next.
class LoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;
    QList<TestUser> users;

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ShellFixture>();
        // bert's password has a capital and cleo's is short; rows below use these to test case and
        // trailing blanks.
        users = {{QStringLiteral("ann"), QStringLiteral("secret"), 1},
                 {QStringLiteral("bert"), QStringLiteral("Secret"), 2},
                 {QStringLiteral("cleo"), QStringLiteral("pw"), 3}};
        f->makeVault(users);
    }

    void cleanup()
    {
        // A test that left the fixture stuck fails in cleanup, before the fixture is destroyed.
        QVERIFY(!f->stuck());
        f.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("user name label") << "Label1"
                                         << "User Name";
        QTest::newRow("user name box") << "edtName"
                                       << "User Name";
        QTest::newRow("password label") << "Label2"
                                        << "Password";
        QTest::newRow("password box") << "edtPassword"
                                      << "Password";
        QTest::newRow("login") << "btnLogin"
                               << "Login";
        QTest::newRow("cancel") << "btnCancel"
                                << "Cancel";
    }

    // Each row checks one control's accessible name. The length limits and password echo are
    // checked on every row, whichever control the row names.
    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget* widget = frmLogin->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
        QCOMPARE(frmLogin->edtName->maxLength(), 30);
        QCOMPARE(frmLogin->edtPassword->maxLength(), 50);
        QCOMPARE(frmLogin->edtPassword->echoMode(), QLineEdit::Password);
    }

    void refusedAttemptsKeepTheWindowOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("Please enter User Name and Password.");
        QTest::newRow("empty name") << ""
                                    << "secret" << empty;
        QTest::newRow("empty password") << "ann"
                                        << "" << empty;
        QTest::newRow("both empty") << ""
                                    << "" << empty;
        QTest::newRow("unknown user") << "nobody"
                                      << "secret"
                                      << "User not found.";
        QTest::newRow("wrong password") << "ann"
                                        << "secrets"
                                        << "User Name or Password invalid.";
        // Typed capitals arrive in lower case (see capitalsTypedArriveInLowerCase), so "Secret"
        // arrives as "secret" and can never match bert's stored password.
        QTest::newRow("password stored with a capital") << "bert"
                                                        << "Secret"
                                                        << "User Name or Password invalid.";
        // The trailing blank is not trimmed, so "pw " fails against "pw".
        QTest::newRow("password with a trailing blank") << "cleo"
                                                        << "pw "
                                                        << "User Name or Password invalid.";
    }

    void refusedAttemptsKeepTheWindowOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        bool stillOpen = false;
        QWidget* focused = nullptr;
        f->onShown(QStringLiteral("frmLogin"), [&](QDialog& login) {
            // Focus is first put on the password box, so the later check that focus is on edtName
            // shows that a refusal moves it back there.
            frmLogin->edtPassword->setFocus();
            ShellFixture::typeLogin(login, name, password);
            stillOpen = login.isVisible();
            focused = login.focusWidget();
            // Cancelling ends the attempt, which accounts for the single end request checked
            // below.
            frmLogin->btnCancel->click();
        });

        f->main().FormActivate();

        QVERIFY(stillOpen);
        QCOMPARE(focused, frmLogin->edtName);
        const auto messages = f->dialogs().shownMessages();
        // Exactly one message per refused attempt, with the error icon. After a refusal no options
        // are loaded.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].icon, MessageIcon::Error);
        QVERIFY(!f->main().LoginSucceeded);
        QCOMPARE(f->endRequests(), 1);
        QVERIFY(!f->main().optionsLoaded());
    }

    void capitalsTypedArriveInLowerCase()
    {
        // Mixed-case input becomes "ann"/"secret", which matches ann's stored password, so the
        // login succeeds with no message at all.
        f->answerLogin(QStringLiteral("ANN"), QStringLiteral("SeCrEt"));

        f->main().FormActivate();

        QCOMPARE(frmLogin->edtName->text(), QStringLiteral("ann"));
        QCOMPARE(frmLogin->edtPassword->text(), QStringLiteral("secret"));
        QVERIFY(f->main().LoginSucceeded);
        QCOMPARE(f->main().LoggedInUserID, users[0].id);
        QCOMPARE(f->main().UserSecurityLevel, qint16(1));
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void lengthLimits_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        QTest::newRow("name at its limit") << "edtName" << 30 << 30;
        QTest::newRow("name over its limit") << "edtName" << 45 << 30;
        QTest::newRow("password over its limit") << "edtPassword" << 70 << 50;
    }

    void lengthLimits()
    {
        QFETCH(QString, box);
        QFETCH(int, typed);
        QFETCH(int, kept);
        auto* edit = frmLogin->findChild<QLineEdit*>(box);
        edit->clear();
        // Upper-case X is typed and lower-case x compared, so each row checks both the
        // lower-casing and the cut at the limit; for example, 45 typed keeps 30.
        QTest::keyClicks(edit, QString(typed, QLatin1Char('X')));
        QCOMPARE(edit->text(), QString(kept, QLatin1Char('x')));
    }

    void enterMovesOnThenLogsIn()
    {
        QWidget* afterNameEnter = nullptr;
        f->onShown(QStringLiteral("frmLogin"), [&](QDialog& login) {
            frmLogin->edtName->clear();
            frmLogin->edtPassword->clear();
            QTest::keyClicks(frmLogin->edtName, QStringLiteral("cleo"));
            // Return in the name box only moves focus to the password box; Enter on the keypad in
            // the password box then logs in.
            QTest::keyClick(frmLogin->edtName, Qt::Key_Return);
            afterNameEnter = login.focusWidget();
            QTest::keyClicks(frmLogin->edtPassword, QStringLiteral("pw"));
            QTest::keyClick(frmLogin->edtPassword, Qt::Key_Enter);
        });

        f->main().FormActivate();

        QCOMPARE(afterNameEnter, frmLogin->edtPassword);
        QVERIFY(f->main().LoginSucceeded);
        QCOMPARE(f->main().LoggedInUserID, users[2].id);
        QCOMPARE(f->main().UserSecurityLevel, qint16(3));
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void wrongPasswordsThenTheRightOne()
    {
        f->onShown(QStringLiteral("frmLogin"), [&](QDialog& login) {
            // Each of the three wrong attempts adds one message, and the right fourth attempt
            // succeeds without ending the program and loads the options.
            for (int attempt = 0; attempt < 3; ++attempt)
                ShellFixture::typeLogin(login, QStringLiteral("ann"), QStringLiteral("wrong"));
            ShellFixture::typeLogin(login, QStringLiteral("ann"), QStringLiteral("secret"));
        });

        f->main().FormActivate();

        QCOMPARE(f->dialogs().shownMessages().size(), 3);
        QVERIFY(f->main().LoginSucceeded);
        QCOMPARE(f->main().LoggedInUserID, users[0].id);
        QCOMPARE(f->endRequests(), 0);
        QVERIFY(f->main().optionsLoaded());
    }

    void cancellingEndsTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape key") << "escape";
    }

    void cancellingEndsTheProgram()
    {
        QFETCH(QString, how);
        f->onShown(QStringLiteral("frmLogin"), [&](QDialog& login) {
            QTest::keyClicks(frmLogin->edtName, QStringLiteral("ann"));
            QTest::keyClicks(frmLogin->edtPassword, QStringLiteral("secret"));
            // Cancel, the close box and Escape must each end the program once and leave the user
            // ID at 0.
            if (how == QLatin1String("cancel"))
                frmLogin->btnCancel->click();
            else if (how == QLatin1String("close"))
                login.close();
            else
                QTest::keyClick(&login, Qt::Key_Escape);
        });

        f->main().FormActivate();

        QVERIFY(!frmLogin->isVisible());
        QVERIFY(!f->main().LoginSucceeded);
        QCOMPARE(f->main().LoggedInUserID, 0);
        QCOMPARE(f->endRequests(), 1);
        QVERIFY(!f->main().optionsLoaded());
    }

    void textsAreKeptForTheNextLogin()
    {
        f->answerLogin(QStringLiteral("ann"), QStringLiteral("secret"));
        f->main().FormActivate();
        QVERIFY(f->main().LoginSucceeded);

        // Apply in the connection settings asks for a login again.
        QString nameShown, passwordShown;
        bool succeededOnShow = true;
        // Both handlers are registered before btnSettingsClick. The settings window's Apply brings
        // up the login a second time, and that second login shows the texts of the first.
        f->onShown(QStringLiteral("frmSettings"), [](QDialog&) { frmSettings->btnApply->click(); });
        f->onShown(QStringLiteral("frmLogin"), [&](QDialog&) {
            nameShown = frmLogin->edtName->text();
            passwordShown = frmLogin->edtPassword->text();
            succeededOnShow = f->main().LoginSucceeded;
            frmLogin->btnLogin->click();
        });
        f->main().btnSettingsClick();

        QCOMPARE(nameShown, QStringLiteral("ann"));
        QCOMPARE(passwordShown, QStringLiteral("secret"));
        // LoginSucceeded is already false when the second login appears, so the user stays logged
        // out until that login succeeds.
        QVERIFY(!succeededOnShow);
        QCOMPARE(f->loginShowings(), 2);
        QVERIFY(f->main().LoginSucceeded);
        // Apply closed the settings window after the main window had reconnected.
        QVERIFY(!frmSettings->isVisible());
    }
};

TESSIVAR_GUI_TEST_MAIN(LoginTest)
#include "LoginTest.moc"
