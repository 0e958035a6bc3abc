#include "documents/windows/TfrmImportDocList.h"

namespace documents {

TfrmImportDocList* frmImportDocList = nullptr;

TfrmImportDocList::TfrmImportDocList(QWidget* parent)
    : widgets::Form(parent), frame(this, QStringLiteral("Document Import List"), widgets::CommonFrame::Bands::TitleAndButtons)
{
    setObjectName(QStringLiteral("frmImportDocList"));
    setWindowTitle(QStringLiteral("Document Import List"));
    setFixedClientSize(QSize(734, 459));
    if (!frmImportDocList)
        frmImportDocList = this;
}

TfrmImportDocList::~TfrmImportDocList()
{
    if (frmImportDocList == this)
        frmImportDocList = nullptr;
}

} // namespace documents
