#pragma once

#include "documents/operations/DocumentOperations.h"
#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <QList>

#include <functional>
#include <memory>

class QCheckBox;

namespace widgets {
class CheckListView;
class PictureButton;
} // namespace widgets

namespace documents {

class TfrmCompare;

// The user's import list: the files that exports wrote and that wait to be
// checked in. The user checks the files that are ready and presses Import;
// each becomes its document's new content in a transaction of its own.
// Shown modally by the document window, created once and kept for the run.
class TfrmImportDocList : public widgets::Form {
    Q_OBJECT
public:
    enum Column { ListNumber, Category, Filename };

    explicit TfrmImportDocList(QWidget* parent = nullptr);
    ~TfrmImportDocList() override;

    widgets::CommonFrame frame;
    widgets::GradientPanel* RbPanel1;
    widgets::ContentPanel* RbPanel5;
    // One row per entry: its number, its category and the path that is
    // checked in (and deleted, with chkDelete).
    widgets::CheckListView* ListView1;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnIn;
    // Its caption, "Select All" or "Deselect All", is the toggle's state.
    widgets::PictureButton* btnSelectAll;
    QCheckBox* chkDelete;
    widgets::PictureButton* btnClose;

    // The program's one DocumentOperations object; see TfrmDocumentAdmin.
    void useOperations(DocumentOperations& operations) { m_operations = &operations; }
    DocumentOperations& operations() const;

    // The logged-in user's entries from the server, left open: the check-in
    // finds each checked row's entry in it.
    void OpenImportList();
    // Lists the entries afresh, none checked. A failure is shown; the rows
    // read before it stay.
    void FillImportList();
    void SetAllChecked(bool checked);
    // The checked rows, top to bottom.
    QList<ImportListItem> checkedEntries() const;

    void FormShow();
    void FormActivate();
    void btnSelectAllClick();
    void btnCloseClick();
    void btnInClick();

    // The question before a stale file is checked in: Yes, No, or Compare
    // (the file with the document's current content), after which it is
    // asked again. True for Yes.
    bool askCheckInStale(const StaleCheckIn& stale);
    // The comparison window, once a comparison has been asked for.
    TfrmCompare* compareWindow() const { return m_compare.get(); }
    // How the comparison window is shown: modally; tests show it without
    // blocking.
    std::function<void(QDialog&)> showModal;

private:
    DocumentOperations* m_operations = nullptr;
    std::unique_ptr<TfrmCompare> m_compare;
};

extern TfrmImportDocList* frmImportDocList;

} // namespace documents
