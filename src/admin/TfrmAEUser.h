#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace admin {

// The dialog that adds a user or edits one.
class TfrmAEUser : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAEUser(QWidget* parent = nullptr);
    ~TfrmAEUser() override;

    widgets::CommonFrame frame;
};

extern TfrmAEUser* frmAEUser;

} // namespace admin
