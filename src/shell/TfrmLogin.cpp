/*
 * Implements the login prompt: two edits for name and password, and Login and Cancel buttons in a
 * common frame. Enter in the name moves to the password, and Enter in the password submits; an
 * event filter turns the key press into the handlers' '\r' convention. A login looks the user up
 * in the data module, compares the stored password, and on success writes the user ID and security
 * level into the main window's login state, then accepts. Each activation clears the success flag
 * first.
 */
#include "shell/TfrmLogin.h"

#include "compact/Edition.h"

#include "data/DataModule.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"

#include <QKeyEvent>
#include <QLabel>

namespace shell {

// Points at the first login window made and is cleared by its destructor. The main window opens
// the login through it.
TfrmLogin* frmLogin = nullptr;

namespace {

using platform::Failure;

// Every use of the login state goes through here, so acting with no main window registered throws
// a Failure instead of dereferencing null.
settings::LoginState& loginState()
{
    if (!settings::mainState())
        throw Failure(QStringLiteral("There is no main window to log in to."));
    return *settings::mainState();
}

using data::dataModule;

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Login Prompt")),
      Label1(new QLabel(QStringLiteral("User Name"), frame.body)),
      edtName(new widgets::LowerCaseEdit(maxNameLength, frame.body)),
      Label2(new QLabel(QStringLiteral("Password"), frame.body)),
      edtPassword(new widgets::LowerCaseEdit(maxPasswordLength, frame.body)),
      btnLogin(new widgets::PictureButton(QStringLiteral("Login"), QStyle::SP_DialogOkButton, frame.buttonBar)),
      btnCancel(new widgets::PictureButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, frame.buttonBar))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login Prompt"));
    setFixedClientSize(QSize(283, 228));
    setWhiteBackground();

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    Label1->setBuddy(edtName);
    Label1->setGeometry(16, 10, 90, 26);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(Label1->text());
    edtName->setGeometry(108, 10, 160, 26);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleName(Label2->text());
    Label2->setBuddy(edtPassword);
    Label2->setGeometry(16, 42, 90, 26);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setAccessibleName(Label2->text());
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setGeometry(108, 42, 160, 26);

    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The plain compact look gives the captions mnemonics and renames Cancel to btnClose, so any
    // lookup by object name must use that name there.
    if (compact::plainLoginWindows()) {
        frame.usePlainLook();
        // The compact login's Close does what Cancel does.
        btnLogin->setCaption(QStringLiteral("&Login"));
        btnCancel->setCaption(QStringLiteral("&Close"));
        btnCancel->setObjectName(QStringLiteral("btnClose"));
    }
    frame.addLeft(btnLogin);
    frame.addRight(btnCancel);
    setTabOrder(edtName, edtPassword);
    setTabOrder(edtPassword, btnLogin);
    setTabOrder(btnLogin, btnCancel);

    edtName->installEventFilter(this);
    edtPassword->installEventFilter(this);
    connect(this, &Form::shown, this, &TfrmLogin::FormShow);
    connect(this, &Form::activated, this, &TfrmLogin::FormActivate);
    using widgets::guarded;
    connect(btnLogin, &QPushButton::clicked, this, guarded([this] { btnLoginClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
    setCloseButton(btnCancel);

    // Only the first login window registers itself; a later one leaves the global pointing at the
    // first.
    if (!frmLogin)
        frmLogin = this;
}

TfrmLogin::~TfrmLogin()
{
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::FormShow()
{
    edtName->setFocus();
}

void TfrmLogin::FormActivate()
{
    // Clearing the flag on each activation stops an earlier success from counting for a new
    // prompt.
    loginState().LoginSucceeded = false;
}

void TfrmLogin::edtNameKeyPress(QChar& key)
{
    if (key != QLatin1Char('\r'))
        return;
    // A null key tells eventFilter the press was used, so the edit never receives it.
    key = QChar();
    edtPassword->setFocus();
}

void TfrmLogin::edtPasswordKeyPress(QChar& key)
{
    if (key != QLatin1Char('\r'))
        return;
    key = QChar();
    btnLoginClick();
}

void TfrmLogin::btnCancelClick()
{
    close();
}

void TfrmLogin::btnLoginClick()
{
    // The checks stop at the first failure. Each one shows an error and returns focus to the name,
    // leaving both texts as typed.
    if (edtName->text().isEmpty() || edtPassword->text().isEmpty()) {
        refuse(QStringLiteral("Please enter User Name and Password."));
        return;
    }
    data::TDataModule1& dm = dataModule();
    if (!dm.locateUser(edtName->text())) {
        refuse(QStringLiteral("User not found."));
        return;
    }
    // Compared as exact text with the User_Password field of the row that locateUser moved to.
    if (dm.adotUser.text(QStringLiteral("User_Password")) != edtPassword->text()) {
        refuse(QStringLiteral("User Name or Password invalid."));
        return;
    }
    settings::LoginState& state = loginState();
    state.LoggedInUserID = dm.adotUser.value(QStringLiteral("User_ID")).toInt();
    // The level is narrowed to 16 bits. The main window shows Admin only for level 1.
    state.UserSecurityLevel = qint16(dm.adotUser.value(QStringLiteral("User_Security_Level")).toInt());
    state.LoginSucceeded = true;
    // accept() ends the modal run that the main window's FormActivate started, with LoginSucceeded
    // already true.
    accept();
}

void TfrmLogin::refuse(const QString& message)
{
    platform::dialogs().message(message, platform::MessageIcon::Error);
    edtName->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Non-key events go to the base filter. Keys other than Return and keypad Enter pass on
    // untouched.
    if (event->type() != QEvent::KeyPress)
        return widgets::Form::eventFilter(watched, event);
    const int pressed = static_cast<QKeyEvent*>(event)->key();
    if (pressed != Qt::Key_Return && pressed != Qt::Key_Enter)
        return false;
    // Both Return and keypad Enter become '\r' for the handlers, which run inside
    // widgets::runGuarded. If the handler nulls the key, the event is consumed (true). If watched
    // is neither edit, the key stays '\r' and the event passes on.
    QChar key(QLatin1Char('\r'));
    widgets::runGuarded([&] {
        if (watched == edtName)
            edtNameKeyPress(key);
        else if (watched == edtPassword)
            edtPasswordKeyPress(key);
    });
    return key.isNull();
}

} // namespace shell
