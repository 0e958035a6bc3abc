#include "admin/TfrmAdminUser.h"

namespace admin {

TfrmAdminUser* frmAdminUser = nullptr;

TfrmAdminUser::TfrmAdminUser(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("User Administration  "), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmAdminUser"));
    setWindowTitle(QStringLiteral("User Administration"));
    resize(776, 560);
    if (!frmAdminUser)
        frmAdminUser = this;
}

TfrmAdminUser::~TfrmAdminUser()
{
    if (frmAdminUser == this)
        frmAdminUser = nullptr;
}

} // namespace admin
