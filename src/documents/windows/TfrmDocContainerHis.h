#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <functional>
#include <memory>

class QMenu;
class QTableWidget;

namespace widgets {
class PictureButton;
}

namespace documents {

class DocumentOperations;
class TfrmCompare;
class TfrmDocumentAdmin;

// The content history of a document: the log entries that keep a copy of
// its content, each of which can be written back to disk into a folder the
// user picks. The copy is logged and put on the user's import list, so it
// can be checked in again as the current content. Shown modally by the
// document window, created once and kept for the run.
class TfrmDocContainerHis : public widgets::Form {
    Q_OBJECT
public:
    enum Column { LogNo, DocNo, LogDescription, LastAccessed, FileSize, User };

    explicit TfrmDocContainerHis(QWidget* parent = nullptr);
    ~TfrmDocContainerHis() override;

    widgets::CommonFrame frame;
    widgets::GradientPanel* RbPanel1;
    widgets::ContentPanel* RbPanel5;
    // One row per content version, in the server's order.
    QTableWidget* ListView1;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnOut;
    widgets::PictureButton* btnClose;

    // The program's one DocumentOperations object; see TfrmDocumentAdmin.
    void useOperations(DocumentOperations& operations) { m_operations = &operations; }
    DocumentOperations& operations() const;

    // The document window's History button: opens the versions of the
    // document selected there and shows this window modally (through the
    // document window's showModal); afterwards the document list gets the
    // focus back. Without a selected document it only says so.
    void showForSelectedDocument(TfrmDocumentAdmin& documents);

    // Lists the rows of the open content history query, none selected. A
    // failure is shown; the rows read before it stay.
    void FillContentHistory();
    // The selected row, or -1.
    int selectedRow() const;

    void FormShow();
    // Makes the version of this list row the query's current row.
    void ListView1SelectItem(int row);
    void btnOutClick();
    void btnCloseClick();

    // The list's context menu for the selected version: "Compare with" each
    // other version, and "Compare with File...". Nothing without a selection
    // or in the compact program.
    std::unique_ptr<QMenu> makeVersionMenu();
    // Compares the selected version with the one at otherRow, the older
    // (lower log number) on the left.
    void CompareWithVersionClick(int otherRow);
    // Compares the selected version with a file the user picks.
    void CompareWithFileClick();
    // The comparison window, once a comparison has been asked for.
    TfrmCompare* compareWindow() const { return m_compare.get(); }
    // How the comparison window is shown: modally; tests show it without
    // blocking.
    std::function<void(QDialog&)> showModal;

private:
    void showVersionMenu(const QPoint& position);
    // The version at a list row as the comparison names it.
    QString versionLabel(int row) const;
    int logNoAt(int row) const;

    DocumentOperations* m_operations = nullptr;
    std::unique_ptr<TfrmCompare> m_compare;
};

extern TfrmDocContainerHis* frmDocContainerHis;

} // namespace documents
