#pragma once

#include "documents/windows/DocumentListModel.h"
#include "widgets/Form.h"

#include <functional>
#include <memory>

class QLabel;
class QListView;
class QMenu;
class QTreeView;

namespace data {
class TDataModule1;
}

namespace settings {
struct Options;
}

namespace widgets {
class ContentPanel;
class FolderBrowseDialog;
class GradientPanel;
class PanelSplitter;
class PictureButton;
} // namespace widgets

namespace documents {

class DocumentOperations;

// The document administration window: categories on the left, the chosen
// category's documents on the right, the document operations along the
// bottom. Opens maximized; created once and kept for the whole run, so its
// list, selection and state survive between showings.
class TfrmDocumentAdmin : public widgets::Form {
    Q_OBJECT
public:
    static constexpr int initialCategoryWidth = 201;

    explicit TfrmDocumentAdmin(QWidget* parent = nullptr);
    ~TfrmDocumentAdmin() override;

    widgets::GradientPanel* RbPanel1;
    QLabel* Label1;
    // Category_Security_Level of the current category; shown once a
    // category has been chosen.
    QLabel* DBText1;
    widgets::PictureButton* btnRefresh;
    // The category panel; its width is fixed until the splitter is dragged.
    QWidget* RbPanel2;
    QListView* DBLookupListBox1;
    widgets::PanelSplitter* RxSplitter1;
    widgets::ContentPanel* RbPanel5;
    QTreeView* ListView1;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnSearch;
    widgets::PictureButton* btnNew;
    widgets::PictureButton* btnIn;
    widgets::PictureButton* btnOut;
    widgets::PictureButton* btnHistory;
    widgets::PictureButton* btnVC;
    widgets::PictureButton* btnClose;
    widgets::FolderBrowseDialog* psvDialog1;

    // Cleared when a long operation starts, set when it ends or fails; the
    // progress window closes itself once it sees it set.
    bool OperationFinished = false;

    // Shows another window modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;
    // Previews the history report of the document listed with this Document
    // No caption and file name, and returns once the preview has closed. The
    // program puts in the report engine; nothing is shown without it.
    std::function<void(const QString& documentNo, const QString& fileName)> ShowHistoryReport;
    // The compact program's Report: previews the fixed history layout over
    // the log query the program opened for this document; returns once the
    // preview has closed.
    std::function<void(int documentNo)> PreviewFixedHistory;

    // Whether a category has been chosen since the program started.
    bool categorySelected() const { return m_categorySelected; }
    // The column the list was last sorted by (0 to 5).
    int sortColumn() const { return m_sortColumn; }
    DocumentListModel& documentList() const { return *m_documentList; }
    // The selected row of the document list, or -1.
    int selectedRow() const;

    // The program's one DocumentOperations object, handed over by the code
    // that creates the windows; the window runs its operations there.
    void useOperations(DocumentOperations& operations) { m_operations = &operations; }
    // Throws platform::Failure when none has been handed over.
    DocumentOperations& operations() const;

    // The user's options that shape this window: the category panel's width
    // and what a double-click on the list does.
    void applyOptions(const settings::Options& options);
    // The list's hint for what a double-click on it does.
    void showDoubleClickHint(bool openOnDoubleClick);
    // The category panel's width, as the user last dragged it.
    int categoryWidth() const;
    // Where the export folder dialog starts.
    void setExportStartFolder(const QString& folder);
    // Asks for an export folder; an empty text when cancelled.
    QString chooseExportFolder();
    // Puts the focus back on the document list, when it can take it.
    void focusDocumentList();

    // For the search: makes this category current, as setting the category
    // list to it does; when it is not listed, the first listed category.
    void goToCategory(int categoryNo);
    // For the search: selects the listed row of this document number (the
    // whole caption, not a prefix) and focuses the list; false when no row
    // shows it.
    bool selectDocument(const QString& documentNo);
    // For the search: shows the current category as chosen.
    void showCategoryChosen();

    void ArrangeButtons();
    void OpenDocumentList();
    void RefreshDocumentList();

    void FormActivate();
    void FormResize();
    void DBLookupListBox1Click(int row);
    void btnRefreshClick();
    void ListView1ColumnClick(int column);
    int ListView1Compare(const DocumentListModel::Row& a, const DocumentListModel::Row& b) const;
    void ListView1SelectItem(int row);
    void btnCloseClick();
    void btnNewClick();
    void btnOutClick();
    void ListView1DblClick();
    void btnInClick();
    void btnVCClick();
    void btnSearchClick();
    void btnHistoryClick();

    // The document list's context menu for the selected row: "Undo
    // Check-out" only on a document the logged-in user holds. Null when it
    // would offer nothing.
    std::unique_ptr<QMenu> makeDocumentMenu();
    // Undo Check-out on the selected row: asks, gives the check-out back,
    // says what became of the document and its exported file.
    void UndoCheckOutClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBand();
    void buildButtonBar();
    void buildCompactButtonBar();
    void btnRefreshClickCompact();
    void btnSearchClickCompact();
    void btnHistoryClickCompact();
    void bindCategories();
    void showCategoryState();
    bool refuseWhileRunning();
    void showDocumentMenu(const QPoint& position);

    DocumentListModel* m_documentList;
    DocumentOperations* m_operations = nullptr;
    bool m_categorySelected = false;
    int m_sortColumn = 0;
};

extern TfrmDocumentAdmin* frmDocumentAdmin;
// frmDocumentAdmin; throws platform::Failure when it has not been created.
TfrmDocumentAdmin& documentWindow();

} // namespace documents
