#include "admin/TfrmAdministration.h"

namespace admin {

TfrmAdministration* frmAdministration = nullptr;

TfrmAdministration::TfrmAdministration(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Administration"), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmAdministration"));
    setWindowTitle(QStringLiteral("Administration"));
    setFixedClientSize(QSize(577, 304));
    if (!frmAdministration)
        frmAdministration = this;
}

TfrmAdministration::~TfrmAdministration()
{
    if (frmAdministration == this)
        frmAdministration = nullptr;
}

} // namespace admin
