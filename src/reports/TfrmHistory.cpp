#include "reports/TfrmHistory.h"

namespace reports {

TfrmHistory* frmHistory = nullptr;

TfrmHistory::TfrmHistory(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Document History"));
    if (!frmHistory)
        frmHistory = this;
}

TfrmHistory::~TfrmHistory()
{
    if (frmHistory == this)
        frmHistory = nullptr;
}

} // namespace reports
