#pragma once

#include "widgets/Form.h"

namespace reports {

// The fixed layout of the document history report; it holds the report
// and is never shown as a window of its own.
class TfrmHistory : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmHistory(QWidget* parent = nullptr);
    ~TfrmHistory() override;
};

extern TfrmHistory* frmHistory;

} // namespace reports
