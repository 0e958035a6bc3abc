#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QTableWidget;

namespace widgets {
class PictureButton;
}

namespace documents {

class DocumentOperations;

// Every document that is out, for administrators: who holds it, since when,
// where the file went; Release gives a check-out back with a reason (someone
// ill or gone). Opened from the administration menu.
class TfrmCheckOuts : public widgets::Form {
    Q_OBJECT
public:
    enum Column { DocumentNo, Filename, Category, HeldBy, Since, ExportedTo, ColumnCount };

    explicit TfrmCheckOuts(QWidget* parent = nullptr);
    ~TfrmCheckOuts() override;

    widgets::CommonFrame frame;
    QTableWidget* lvwCheckOuts;
    widgets::PictureButton* btnRelease;
    widgets::PictureButton* btnRefresh;
    widgets::PictureButton* btnClose;

    void useOperations(DocumentOperations& operations) { m_operations = &operations; }

    // Reads the documents that are out afresh; a failure is shown and the
    // rows read so far stay.
    void FillCheckOuts();
    void btnReleaseClick();
    void btnCloseClick();

private:
    int selectedRow() const;

    DocumentOperations* m_operations = nullptr;
};

extern TfrmCheckOuts* frmCheckOuts;

} // namespace documents
