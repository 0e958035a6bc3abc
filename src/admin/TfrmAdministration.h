#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace admin {

// The administration menu, open to security level 1 only.
class TfrmAdministration : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAdministration(QWidget* parent = nullptr);
    ~TfrmAdministration() override;

    widgets::CommonFrame frame;
};

extern TfrmAdministration* frmAdministration;

} // namespace admin
