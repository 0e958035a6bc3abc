/*
 * Declares the dialog that adds or edits a category, with its labels and its two bound boxes
 * public, and frmAECategory, the pointer through which the category list reaches the registered
 * instance.
 */
#pragma once

#include "admin/AdminEditDialog.h"

class QLabel;

namespace admin {

class DBEdit;

// The dialog that adds a category or edits one.
class TfrmAECategory : public AdminEditDialog {
    Q_OBJECT
public:
    explicit TfrmAECategory(QWidget* parent = nullptr);
    ~TfrmAECategory() override;

    QLabel* Label1;
    DBEdit* DBEdit1;
    QLabel* Label2;
    DBEdit* DBEdit2;
    QLabel* Label3;

    void FormActivate() override;

protected:
    data::TableDataset& table() const override;
    void insertRow(qint32 savedBy) override;
    void updateRow(qint32 savedBy) override;
};

extern TfrmAECategory* frmAECategory;

} // namespace admin
