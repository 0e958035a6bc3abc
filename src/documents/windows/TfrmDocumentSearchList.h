#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace documents {

// The documents a search found, with their categories.
class TfrmDocumentSearchList : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmDocumentSearchList(QWidget* parent = nullptr);
    ~TfrmDocumentSearchList() override;

    widgets::CommonFrame frame;
};

extern TfrmDocumentSearchList* frmDocumentSearchList;

} // namespace documents
