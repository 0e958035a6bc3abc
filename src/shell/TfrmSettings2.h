#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace widgets {
class FolderEdit;
class PictureButton;
} // namespace widgets

namespace shell {

// The preferences window: the default export folder and the behaviour
// switches. Save writes them to the options file and puts them into effect
// in the running program at once; Cancel, Escape and the close box change
// nothing. Save writes the program's own sections of the options file
// (TfrmMain::ownOptionSections) and no others.
class TfrmSettings2 : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmSettings2(QWidget* parent = nullptr);
    ~TfrmSettings2() override;

    widgets::CommonFrame frame;
    QGroupBox* gpbExportFolder;
    QRadioButton* radSystem;
    QRadioButton* radDocuments;
    QRadioButton* radHistory;
    QRadioButton* radCustom;
    widgets::FolderEdit* dirCustom;
    QCheckBox* chkDeleteImport;
    QCheckBox* chkDoubleClick;
    QCheckBox* chkExportReport; // null in the compact program
    widgets::PictureButton* btnSave;
    widgets::PictureButton* btnCancel;

    void FormActivate();
    void radSystemClick();
    void radDocumentsClick();
    void radHistoryClick();
    void radCustomClick();
    void btnCancelClick();
    void btnSaveClick();

    // Escape and the close box cancel.
    void reject() override;

private:
    void showFolderHints();
};

extern TfrmSettings2* frmSettings2;

} // namespace shell
