#include "shell/TfrmSettings2.h"

namespace shell {

TfrmSettings2* frmSettings2 = nullptr;

TfrmSettings2::TfrmSettings2(QWidget* parent) : widgets::Form(parent), frame(this, QStringLiteral("Settings"))
{
    setObjectName(QStringLiteral("frmSettings2"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedClientSize(QSize(388, 457));
    if (!frmSettings2)
        frmSettings2 = this;
}

TfrmSettings2::~TfrmSettings2()
{
    if (frmSettings2 == this)
        frmSettings2 = nullptr;
}

} // namespace shell
