#pragma once

#include "admin/DBGrid.h"
#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace widgets {
class PictureButton;
}

namespace admin {

class AdminEditDialog;
class TableAdministration;

// What tells the user list and the category list apart on the screen.
struct AdminListTexts {
    QString objectName;
    QString caption;
    QString titleBand;
    QString searchLabel; // beside the search box
    QString searchedFor; // the searched field as messages name it
    QString addTitle;    // the dialog's caption for Add
    QString editTitle;   // and for Edit
    QSize designClientSize;
    // Whether Edit on an empty list says "Nothing to Edit." in the compact
    // program (the category list does).
    bool saysNothingToEdit = false;
    int searchBoxWidth = 249;
};

// A list of administered rows (users or categories): search, refresh, and
// Add or Edit through the add/edit dialog. The grid shows the dataset's
// shared data, so every other view of it sees the same rows and the same
// current row.
class AdminListWindow : public widgets::Form {
    Q_OBJECT
public:
    widgets::CommonFrame frame;
    QLabel* Label1;
    QLineEdit* edtName;
    widgets::PictureButton* btnSearch;
    widgets::PictureButton* btnRefresh;
    DBGrid* DBGrid1;
    widgets::PictureButton* btnAdd;
    widgets::PictureButton* btnEdit;
    widgets::PictureButton* btnClose;

    // Shows the add/edit dialog modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;

    void FormActivate();
    void btnSearchClick();
    // A carriage return ('\r') is the Enter key; the handler sets a key it
    // uses to 0.
    void edtNameKeyPress(QChar& key);
    void btnRefreshClick();
    void btnAddClick();
    void btnEditClick();
    void DBGrid1DblClick();
    void btnCloseClick();

    // The gap between the window's height and its grid's.
    static constexpr int gridHeightAllowance = 265;
    static constexpr int compactGridHeight = 297;

protected:
    AdminListWindow(const AdminListTexts& texts, QWidget* parent);

    void bindGrid(data::DataSource& source, const QList<GridColumn>& columns);
    // The sequences on the program's data module; throws when there is none.
    virtual std::unique_ptr<TableAdministration> administration() const = 0;
    // The add/edit dialog; throws when it has not been created.
    virtual AdminEditDialog& editDialog() const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDialog(AdminEditDialog& dialog);
    void dialogClosed();

    AdminListTexts m_texts;
};

} // namespace admin
