#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {
class PictureButton;
}

namespace shell {

class ConnectionDialog;

// The connection settings: shows the connection string of the connection
// file, lets the user type it or compose it, and on Apply writes it and has
// the main window connect again and ask for a new login.
class TfrmSettings : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget* parent = nullptr);
    ~TfrmSettings() override;

    widgets::CommonFrame frame;
    QLabel* Label1;
    QLineEdit* edtDatabase;
    QPushButton* RbButton1;
    widgets::PictureButton* btnApply;
    widgets::PictureButton* btnClose;
    ConnectionDialog* dlgConnection;

    void FormActivate();
    void RbButton1Click();
    void btnApplyClick();
    void btnCloseClick();
};

extern TfrmSettings* frmSettings;

} // namespace shell
