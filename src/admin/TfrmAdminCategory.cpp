#include "admin/TfrmAdminCategory.h"

namespace admin {

TfrmAdminCategory* frmAdminCategory = nullptr;

TfrmAdminCategory::TfrmAdminCategory(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Category Administration  "), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmAdminCategory"));
    setWindowTitle(QStringLiteral("Category Administration"));
    resize(633, 548);
    if (!frmAdminCategory)
        frmAdminCategory = this;
}

TfrmAdminCategory::~TfrmAdminCategory()
{
    if (frmAdminCategory == this)
        frmAdminCategory = nullptr;
}

} // namespace admin
