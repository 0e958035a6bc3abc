#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace documents {

// The content history of a document: its stored versions, each of which can
// be written back to disk.
class TfrmDocContainerHis : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmDocContainerHis(QWidget* parent = nullptr);
    ~TfrmDocContainerHis() override;

    widgets::CommonFrame frame;
};

extern TfrmDocContainerHis* frmDocContainerHis;

} // namespace documents
