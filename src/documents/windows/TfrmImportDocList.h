#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace documents {

// The user's import list: exported files waiting to be checked in.
class TfrmImportDocList : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmImportDocList(QWidget* parent = nullptr);
    ~TfrmImportDocList() override;

    widgets::CommonFrame frame;
};

extern TfrmImportDocList* frmImportDocList;

} // namespace documents
