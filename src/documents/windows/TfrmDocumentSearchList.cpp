#include "documents/windows/TfrmDocumentSearchList.h"

namespace documents {

TfrmDocumentSearchList* frmDocumentSearchList = nullptr;

TfrmDocumentSearchList::TfrmDocumentSearchList(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Document Search List"), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmDocumentSearchList"));
    setWindowTitle(QStringLiteral("Document Search List"));
    setFixedClientSize(QSize(802, 540));
    if (!frmDocumentSearchList)
        frmDocumentSearchList = this;
}

TfrmDocumentSearchList::~TfrmDocumentSearchList()
{
    if (frmDocumentSearchList == this)
        frmDocumentSearchList = nullptr;
}

} // namespace documents
