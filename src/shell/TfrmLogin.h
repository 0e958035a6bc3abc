#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QLabel;

namespace widgets {
class LowerCaseEdit;
class PictureButton;
} // namespace widgets

namespace shell {

// The login window: checks a user name and password against the users the
// data module holds and tells the main window who is logged in. It stays
// open after a failed attempt, and keeps its texts between logins.
class TfrmLogin : public widgets::Form {
    Q_OBJECT
public:
    static constexpr int maxNameLength = 30;
    static constexpr int maxPasswordLength = 50;

    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    widgets::CommonFrame frame;
    QLabel* Label1;
    widgets::LowerCaseEdit* edtName;
    QLabel* Label2;
    widgets::LowerCaseEdit* edtPassword;
    widgets::PictureButton* btnLogin;
    widgets::PictureButton* btnCancel;

    void FormShow();
    void FormActivate();
    // Key handlers: a carriage return ('\r') is the Enter key; a handler
    // that uses the key sets it to 0.
    void edtNameKeyPress(QChar& key);
    void edtPasswordKeyPress(QChar& key);
    void btnCancelClick();
    void btnLoginClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuse(const QString& message);
};

extern TfrmLogin* frmLogin;

} // namespace shell
