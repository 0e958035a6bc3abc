#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace documents {

// Asks for the name of the document to search for.
class TfrmFindInput : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmFindInput(QWidget* parent = nullptr);
    ~TfrmFindInput() override;

    widgets::CommonFrame frame;
};

extern TfrmFindInput* frmFindInput;

} // namespace documents
