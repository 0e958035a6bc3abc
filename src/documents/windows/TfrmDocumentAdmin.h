#pragma once

#include "documents/windows/DocumentListModel.h"
#include "widgets/Form.h"

#include <functional>
#include <memory>

class QLabel;
class QListView;
class QTreeView;

namespace data {
class TDataModule1;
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
    std::function<void(QDialog&)> ShowModal;

    // Whether a category has been chosen since the program started.
    bool categorySelected() const { return m_categorySelected; }
    // The column the list was last sorted by (0 to 5).
    int sortColumn() const { return m_sortColumn; }
    DocumentListModel& documentList() const { return *m_documentList; }
    // The selected row of the document list, or -1.
    int selectedRow() const;
    // The document operations on the program's data module; throws
    // platform::Failure when there is no data module.
    DocumentOperations& operations();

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBand();
    void buildButtonBar();
    void bindCategories();
    void showCategoryState();
    bool refuseWhileRunning();

    DocumentListModel* m_documentList;
    std::unique_ptr<DocumentOperations> m_operations;
    bool m_categorySelected = false;
    int m_sortColumn = 0;
};

extern TfrmDocumentAdmin* frmDocumentAdmin;

} // namespace documents
