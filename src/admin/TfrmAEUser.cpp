#include "admin/TfrmAEUser.h"

namespace admin {

TfrmAEUser* frmAEUser = nullptr;

TfrmAEUser::TfrmAEUser(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Add/Edit User  "), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmAEUser"));
    setWindowTitle(QStringLiteral("Add/Edit User"));
    setFixedClientSize(QSize(322, 351));
    if (!frmAEUser)
        frmAEUser = this;
}

TfrmAEUser::~TfrmAEUser()
{
    if (frmAEUser == this)
        frmAEUser = nullptr;
}

} // namespace admin
