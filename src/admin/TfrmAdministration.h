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
    widgets::PictureButton* btnClose;

    // Shows a list window modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;

    void btnUserAdminClick();
    void btnCategoryAdminClick();
    void btnCloseClick();
};

extern TfrmAdministration* frmAdministration;

} // namespace admin
