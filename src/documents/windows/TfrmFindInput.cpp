#include "documents/windows/TfrmFindInput.h"

namespace documents {

TfrmFindInput* frmFindInput = nullptr;

TfrmFindInput::TfrmFindInput(QWidget* parent)
    : widgets::Form(parent), frame(this, QString(), widgets::CommonFrame::Bands::ButtonsOnly)
{
    setObjectName(QStringLiteral("frmFindInput"));
    setWindowTitle(QStringLiteral("Search for Document"));
    setFixedClientSize(QSize(481, 180));
    if (!frmFindInput)
        frmFindInput = this;
}

TfrmFindInput::~TfrmFindInput()
{
    if (frmFindInput == this)
        frmFindInput = nullptr;
}

} // namespace documents
