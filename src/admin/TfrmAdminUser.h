#pragma once

#include "admin/AdminListWindow.h"

namespace admin {

// The list of users, from which users are added and edited. Users are
// never deleted.
class TfrmAdminUser : public AdminListWindow {
    Q_OBJECT
public:
    explicit TfrmAdminUser(QWidget* parent = nullptr);
    ~TfrmAdminUser() override;

protected:
    std::unique_ptr<TableAdministration> administration() const override;
    AdminEditDialog& editDialog() const override;
};

extern TfrmAdminUser* frmAdminUser;

} // namespace admin
