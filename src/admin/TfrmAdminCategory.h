#pragma once

#include "admin/AdminListWindow.h"

namespace admin {

// The list of categories, from which categories are added and edited. It
// shows the same rows as the document window's category list: those the
// logged-in user's level may see, in description order.
class TfrmAdminCategory : public AdminListWindow {
    Q_OBJECT
public:
    explicit TfrmAdminCategory(QWidget* parent = nullptr);
    ~TfrmAdminCategory() override;

protected:
    std::unique_ptr<TableAdministration> administration() const override;
    AdminEditDialog& editDialog() const override;
};

extern TfrmAdminCategory* frmAdminCategory;

} // namespace admin
