#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace admin {

// The list of categories, from which categories are added and edited.
class TfrmAdminCategory : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAdminCategory(QWidget* parent = nullptr);
    ~TfrmAdminCategory() override;

    widgets::CommonFrame frame;
};

extern TfrmAdminCategory* frmAdminCategory;

} // namespace admin
