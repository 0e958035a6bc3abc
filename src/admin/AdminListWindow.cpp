/*
 * Builds the list window for one administered table: a search box with Search and Refresh above a
 * data grid, and Add, Edit and Close in the button bar, laid out from the texts and design size in
 * AdminListTexts. Each button runs through widgets::guarded, and each action asks administration()
 * for a TableAdministration to search, reload, begin an insert or begin an edit. Add and Edit
 * prepare the derived window's edit dialog and show it through showModal. When that dialog closes,
 * FormActivate runs again to fit the window and clear the search box. In compact mode the window
 * keeps its design size.
 */
#include "admin/AdminListWindow.h"

#include "compact/Edition.h"

#include "admin/AdminEditDialog.h"
#include "admin/operations/AdminOperations.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QScreen>

namespace admin {

namespace {

using platform::MessageIcon;

constexpr int margin = 16;
constexpr int topRowHeight = 39;
// 16 + 39 + 12 puts the grid's top at 67.
constexpr int gridTop = margin + topRowHeight + 12;

void showError(const std::exception& error)
{
    platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
}

} // namespace

// showModal starts as a plain exec; as a member it can be swapped for another way of showing the
// dialog.
AdminListWindow::AdminListWindow(const AdminListTexts& texts, QWidget* parent)
    : widgets::Form(parent),
      frame(this, texts.titleBand),
      Label1(new QLabel(texts.searchLabel, frame.body)),
      edtName(new QLineEdit(frame.body)),
      btnSearch(new widgets::PictureButton(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, frame.body)),
      btnRefresh(new widgets::PictureButton(QStringLiteral("Refresh"), QStyle::SP_BrowserReload, frame.body)),
      DBGrid1(new DBGrid(frame.body)),
      btnAdd(new widgets::PictureButton(QStringLiteral("Add"), QStyle::SP_FileIcon, frame.buttonBar)),
      btnEdit(new widgets::PictureButton(QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView, frame.buttonBar)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar)),
      showModal([](QDialog& dialog) { dialog.exec(); }),
      m_texts(texts)
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    setFixedClientSize(texts.designClientSize);
    setWhiteBackground();

    const int width = texts.designClientSize.width();
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    // The buddy lets the label's mnemonic move focus to the search box.
    Label1->setBuddy(edtName);
    Label1->adjustSize();
    // Centres the label in the top row: a label 15 pixels high sits at 16 + (39 - 15) / 2 = 28.
    Label1->move(margin, margin + (topRowHeight - Label1->height()) / 2);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(Label1->text());
    // The box sits 10 pixels right of the label and 6 below the margin, 39 - 12 = 27 pixels high.
    edtName->setGeometry(Label1->geometry().right() + 10, margin + 6, texts.searchBoxWidth, topRowHeight - 12);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->move(edtName->geometry().right() + 10, margin);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    // Right-aligned: in a window 600 wide, a button 75 wide starts at 600 - 16 - 75 = 509.
    btnRefresh->move(width - margin - btnRefresh->width(), margin);

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(texts.caption);
    DBGrid1->setGeometry(margin, gridTop, width - 2 * margin,
                         compact::compactAdminLists() ? compactGridHeight
                                                      : texts.designClientSize.height() - gridHeightAllowance);

    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addLeft(btnAdd);
    frame.addLeft(btnEdit);
    frame.addRight(btnClose);
    setTabOrder(edtName, btnSearch);
    setTabOrder(btnSearch, btnRefresh);
    setTabOrder(btnRefresh, DBGrid1);
    setTabOrder(DBGrid1, btnAdd);
    setTabOrder(btnAdd, btnEdit);
    setTabOrder(btnEdit, btnClose);

    // The filter catches Enter in the search box and turns it into a search.
    edtName->installEventFilter(this);
    using widgets::guarded;
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(btnSearch, &QPushButton::clicked, this, guarded([this] { btnSearchClick(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guarded([this] { btnRefreshClick(); }));
    connect(btnAdd, &QPushButton::clicked, this, guarded([this] { btnAddClick(); }));
    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { btnEditClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);
    // A double click runs the same path as Edit.
    connect(DBGrid1, &DBGrid::gridDoubleClicked, this, guarded([this] { DBGrid1DblClick(); }));
}

void AdminListWindow::bindGrid(data::DataSource& source, const QList<GridColumn>& columns)
{
    DBGrid1->bind(source, columns);
    // The compact window is a few pixels narrower than the columns' design
    // widths: the widest column gives them up, rather than a scroll bar
    // hiding the last column's edge and a row.
    if (compact::compactAdminLists()) {
        QHeaderView* header = DBGrid1->horizontalHeader();
        // The overflow beyond the grid's inside: columns totalling 520 in a grid 512 wide with a
        // 1-pixel frame give 520 - 510 = 10.
        const int excess = header->length() - (DBGrid1->width() - 2 * DBGrid1->frameWidth());
        int widest = -1;
        for (int column = 0; column < header->count(); ++column) {
            // Hidden columns are skipped; on a tie the first column stays the widest.
            if (!header->isSectionHidden(column) &&
                (widest < 0 || header->sectionSize(column) > header->sectionSize(widest)))
                widest = column;
        }
        // Nothing shrinks when the columns already fit or no column is visible.
        if (excess > 0 && widest >= 0)
            header->resizeSection(widest, header->sectionSize(widest) - excess);
    }
}

void AdminListWindow::FormActivate()
{
    // The compact lists keep their design size and place.
    if (compact::compactAdminLists()) {
        edtName->clear();
        edtName->setFocus();
        return;
    }
    // The list takes the whole height of the screen's work area.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect workArea = screen->availableGeometry();
        // The height of the title bar and borders, so the outer frame fits the work area: a
        // 1040-pixel work area with 30 of frame leaves 1010 for the client.
        const int frameExtra = frameGeometry().height() - height();
        move(frameGeometry().x(), workArea.top());
        setFixedHeight(workArea.height() - frameExtra);
        // The grid's height follows the work area, less the same allowance used at construction.
        DBGrid1->setFixedHeight(workArea.height() - gridHeightAllowance);
    }
    edtName->clear();
    edtName->setFocus();
}

void AdminListWindow::btnSearchClick()
{
    const QString text = edtName->text();
    if (text.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Please enter %1.").arg(m_texts.searchedFor), MessageIcon::None);
        edtName->setFocus();
        return;
    }
    // A found row clears the box; otherwise the text stays for correction, and the message reads
    // "<searchedFor> <text> not found."
    if (administration()->search(text)) {
        edtName->clear();
        edtName->setFocus();
        return;
    }
    platform::dialogs().message(QStringLiteral("%1 %2 not found.").arg(m_texts.searchedFor, text), MessageIcon::None);
    edtName->setFocus();
}

void AdminListWindow::edtNameKeyPress(QChar& key)
{
    if (key != QLatin1Char('\r'))
        return;
    // A null key tells eventFilter that the press was handled.
    key = QChar();
    btnSearchClick();
}

void AdminListWindow::btnRefreshClick()
{
    // The compact list starts again at the first row, and a failure goes to
    // the general error handler.
    if (compact::compactAdminLists()) {
        administration()->reopenAtFirstRow();
        return;
    }
    try {
        // Failures of the full reload are shown here, unlike the compact reopen.
        administration()->reloadKeepingPosition();
    } catch (const std::exception& error) {
        showError(error);
    }
}

void AdminListWindow::btnAddClick()
{
    AdminEditDialog* dialog = nullptr;
    try {
        // rows is held so the inner catch can cancel a half-begun insert, which also happens when
        // editDialog itself throws.
        std::unique_ptr<TableAdministration> rows = administration();
        try {
            dialog = &editDialog();
            rows->beginInsert();
            dialog->setTitle(m_texts.addTitle);
        } catch (...) {
            rows->cancel();
            throw;
        }
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    // Outside the try: once the insert has begun, errors from the dialog are not caught here.
    showDialog(*dialog);
}

void AdminListWindow::btnEditClick()
{
    AdminEditDialog* dialog = nullptr;
    try {
        std::unique_ptr<TableAdministration> rows = administration();
        try {
            dialog = &editDialog();
            // No row to edit: the message shows only when the texts ask for it in compact mode,
            // and no dialog opens.
            if (!rows->beginEdit()) {
                if (m_texts.saysNothingToEdit && compact::compactAdminLists())
                    platform::dialogs().message(QStringLiteral("Nothing to Edit."), MessageIcon::Information);
                return;
            }
            dialog->setTitle(m_texts.editTitle);
            // Runs after beginEdit, so it fills from the row now being edited.
            dialog->prepareEdit();
        } catch (...) {
            rows->cancel();
            throw;
        }
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    showDialog(*dialog);
}

void AdminListWindow::DBGrid1DblClick()
{
    btnEditClick();
}

void AdminListWindow::btnCloseClick()
{
    close();
}

void AdminListWindow::showDialog(AdminEditDialog& dialog)
{
    // The list's activation runs again whenever the dialog closes over it.
    connect(&dialog, &Form::closed, this, &AdminListWindow::dialogClosed, Qt::UniqueConnection);
    showModal(dialog);
}

void AdminListWindow::dialogClosed()
{
    // A list that was hidden meanwhile is not re-fitted.
    if (isVisible())
        widgets::runGuarded([this] { FormActivate(); });
}

bool AdminListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edtName || event->type() != QEvent::KeyPress)
        return widgets::Form::eventFilter(watched, event);
    const int pressed = static_cast<QKeyEvent*>(event)->key();
    // Other keys return false and reach the box as usual.
    if (pressed != Qt::Key_Return && pressed != Qt::Key_Enter)
        return false;
    QChar key(QLatin1Char('\r'));
    widgets::runGuarded([&] { edtNameKeyPress(key); });
    // The press is eaten only when the handler cleared the key.
    return key.isNull();
}

} // namespace admin
