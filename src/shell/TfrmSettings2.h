#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace shell {

// The preferences window: the default export folder and the behaviour
// switches, written to the options file on Save.
class TfrmSettings2 : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmSettings2(QWidget* parent = nullptr);
    ~TfrmSettings2() override;

    widgets::CommonFrame frame;
};

extern TfrmSettings2* frmSettings2;

} // namespace shell
