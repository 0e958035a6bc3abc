#pragma once

#include "admin/AdminEditDialog.h"

class QLabel;

namespace widgets {
class LowerCaseEdit;
}

namespace admin {

class DBEdit;
struct UserEntry;

// The dialog that adds a user or edits one. The password box is not bound:
// it shows the password in clear, in lower case, and is emptied whenever
// the dialog closes.
class TfrmAEUser : public AdminEditDialog {
    Q_OBJECT
public:
    explicit TfrmAEUser(QWidget* parent = nullptr);
    ~TfrmAEUser() override;

    QLabel* Label1;
    DBEdit* DBEdit1;
    QLabel* Label2;
    DBEdit* DBEdit2;
    QLabel* Label3;
    widgets::LowerCaseEdit* edtPassword;
    QLabel* Label4;
    DBEdit* DBEdit3;
    QLabel* Label5;
    DBEdit* DBEdit4;

    // Shows the current user's password for an Edit.
    void prepareEdit() override;
    void FormActivate() override;

protected:
    data::TableDataset& table() const override;
    void insertRow(qint32 savedBy) override;
    void updateRow(qint32 savedBy) override;
    void clearUnboundBoxes() override;

private:
    UserEntry entry() const;
};

extern TfrmAEUser* frmAEUser;

} // namespace admin
