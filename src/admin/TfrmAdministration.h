#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <functional>

namespace widgets {
class PictureButton;
}

namespace admin {

// The administration menu, open to security level 1 only: users and
// categories.
class TfrmAdministration : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAdministration(QWidget* parent = nullptr);
    ~TfrmAdministration() override;

    widgets::CommonFrame frame;
    widgets::PictureButton* btnUserAdmin;
    widgets::PictureButton* btnCategoryAdmin;
    // Outstanding check-outs; shown once the program offers that window.
    widgets::PictureButton* btnCheckOuts;
    widgets::PictureButton* btnClose;

    // Shows a list window modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;

    // The check-outs window lives with the documents; the program hands
    // over how to show it, and the button appears.
    void offerCheckOuts(std::function<void()> show);

    void btnUserAdminClick();
    void btnCheckOutsClick();
    void btnCategoryAdminClick();
    void btnCloseClick();

private:
    std::function<void()> m_showCheckOuts;
};

extern TfrmAdministration* frmAdministration;

} // namespace admin
