#include "documents/windows/TfrmDocContainerHis.h"

namespace documents {

TfrmDocContainerHis* frmDocContainerHis = nullptr;

TfrmDocContainerHis::TfrmDocContainerHis(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Document Content History"), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmDocContainerHis"));
    setWindowTitle(QStringLiteral("Document Content History"));
    setFixedClientSize(QSize(766, 550));
    if (!frmDocContainerHis)
        frmDocContainerHis = this;
}

TfrmDocContainerHis::~TfrmDocContainerHis()
{
    if (frmDocContainerHis == this)
        frmDocContainerHis = nullptr;
}

} // namespace documents
