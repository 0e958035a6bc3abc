#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QTableWidget;

namespace widgets {
class PictureButton;
}

namespace documents {

// The documents a search found, with their categories. Opened from the
// search input window; it searches once as it opens, with the input window's
// text and the user's security level, and a chosen row takes the document
// window to that document. However it ends, both search windows close.
class TfrmDocumentSearchList : public widgets::Form {
    Q_OBJECT
public:
    enum Column { CategoryNumber, Category, DocumentNumber, Filename };

    explicit TfrmDocumentSearchList(QWidget* parent = nullptr);
    ~TfrmDocumentSearchList() override;

    widgets::CommonFrame frame;
    widgets::GradientPanel* RbPanel1;
    widgets::ContentPanel* RbPanel5;
    // One row per document found, in the order the server returned them.
    QTableWidget* ListView1;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnFind;
    widgets::PictureButton* btnClose;

    // The selected row of the list, or -1.
    int selectedRow() const;

    void RunDocumentSearch();
    // Lists the documents found afresh. A failure is shown; the rows read
    // before it stay.
    void FillSearchResults();
    // Takes the document window to the document of this list row: its
    // category made current, the list refreshed, its row selected. A row
    // index without a row does nothing.
    void GoToSearchResult(int row);
    // Selects the document window's row for this document number, then
    // closes both search windows.
    void SelectDocumentInList(const QString& documentNo);

    void FormShow();
    void btnFindClick();
    void ListView1DblClick();
    void btnCloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TfrmDocumentSearchList* frmDocumentSearchList;

} // namespace documents
