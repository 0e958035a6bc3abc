#include "admin/TfrmAECategory.h"

namespace admin {

TfrmAECategory* frmAECategory = nullptr;

TfrmAECategory::TfrmAECategory(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Add/Edit Category"), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmAECategory"));
    setWindowTitle(QStringLiteral("Add/Edit Category"));
    setFixedClientSize(QSize(348, 255));
    if (!frmAECategory)
        frmAECategory = this;
}

TfrmAECategory::~TfrmAECategory()
{
    if (frmAECategory == this)
        frmAECategory = nullptr;
}

} // namespace admin
