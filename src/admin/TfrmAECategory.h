#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace admin {

// The dialog that adds a category or edits one.
class TfrmAECategory : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmAECategory(QWidget* parent = nullptr);
    ~TfrmAECategory() override;

    widgets::CommonFrame frame;
};

extern TfrmAECategory* frmAECategory;

} // namespace admin
