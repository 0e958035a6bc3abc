#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace admin {

// The list of users, from which users are added and edited.
class TfrmAdminUser : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAdminUser(QWidget* parent = nullptr);
    ~TfrmAdminUser() override;

    widgets::CommonFrame frame;
};

extern TfrmAdminUser* frmAdminUser;

} // namespace admin
