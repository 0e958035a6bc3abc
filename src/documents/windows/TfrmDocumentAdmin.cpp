/*
 * The document administration window: a category list on the left, the documents of the current
 * category in a sortable list, and a bar of buttons for search, new, import, export, report,
 * history and close. Choosing a category moves the shared category dataset, shows its security
 * level and refills the document list from the administration stored procedure opened for the
 * session's current category. Selecting a document row locates that document in the procedure, so
 * export, double-click and undo check-out read the selected document from its current row.
 * Operations run through runWindowOperation, and a second one is refused while one is running.
 */
#include "documents/windows/TfrmDocumentAdmin.h"

#include "compact/Edition.h"
#include "compact/FoundDocuments.h"
#include "data/DataModule.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmDocumentSearchList.h"
#include "documents/windows/TfrmFindInput.h"
#include "documents/windows/TfrmImportDocList.h"
#include "documents/windows/WindowOperation.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "settings/Options.h"
#include "widgets/Application.h"
#include "widgets/Appearance.h"
#include "widgets/ContentPanel.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/GradientPanel.h"
#include "widgets/PanelSplitter.h"
#include "widgets/PictureButton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

namespace documents {

// documentWindow throws while this is null; the first window constructed sets it and only that
// window's destructor clears it.
TfrmDocumentAdmin* frmDocumentAdmin = nullptr;

namespace {

using platform::Failure;
using platform::MessageButton;
using platform::MessageIcon;

const QString OpenDialogTitle = QStringLiteral("Select Files To Import");

// "All Files" is "*" here: on Linux "*.*" would hide every file whose name
// has no dot. Qt separates the patterns of one filter with blanks.
QStringList openDialogFilters()
{
    return {QStringLiteral("All Files (*)"),
            QStringLiteral("Rich Text Format (*.rtf)"),
            QStringLiteral("Word Document (*.doc)"),
            QStringLiteral("Excel Spreadsheet (*.xls)"),
            QStringLiteral("Comma Separated Values (*.csv)"),
            QStringLiteral("Bitmap Images (*.bmp)"),
            QStringLiteral("Jpeg Images (*.jpg *.jpeg)"),
            QStringLiteral("GIF Images (*.gif)")};
}

// The title bar's button and the button bar's Close keep their left edge
// this far from the window's right edge.
constexpr int rightButtonOffset = 115;
// The compact program's Close keeps its left edge this far from the right edge.
constexpr int compactCloseOffset = 100;
// Label1, DBText1 and btnRefresh are centred vertically in a band of this height, e.g. a 39-pixel
// button sits at (45 − 39) / 2 = 3.
constexpr int titleBarHeight = 45;

// Every button-bar button is centred vertically within this height.
int buttonBarHeight()
{
    return widgets::frameMetrics().bandHeight;
}

void inform(const QString& text)
{
    platform::dialogs().message(text, MessageIcon::Information);
}

// The compact program uses the shared text font; the full program uses the frame's text family, or
// an available one, at 16 pixels.
QFont listFont()
{
    if (compact::compactDocumentWindow())
        return widgets::textFont();
    QFont font(widgets::availableFamily(widgets::frameMetrics().textFamily));
    font.setPixelSize(16);
    return font;
}

// The category list: a click on a line chooses that category, and so does
// the keyboard: moving to a line, or Space on the line that has the focus.
// Lines highlighted by the program choose nothing.
class CategoryListBox : public QListView {
public:
    using QListView::QListView;

    // Called with the chosen row; choose runs it through runGuarded.
    std::function<void(int row)> onChosen;

protected:
    // The base handler runs first, so the view has done its own selection before choose replaces
    // it; a release with another button or below the last line chooses nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QListView::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            choose(index.row());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const QModelIndex before = currentIndex();
        // The focus alone puts the first line under the cursor without
        // choosing it: Up, Home or Space there must still choose it.
        const bool wasChosen = before.isValid() && selectionModel()->isSelected(before);
        QListView::keyPressEvent(event);
        const QModelIndex after = currentIndex();
        if (!after.isValid())
            return;
        const bool moved = after != before;
        const bool space =
            (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && event->modifiers() == Qt::NoModifier;
        // Moving to another line chooses it; Space or Select without modifiers chooses the current
        // line even if it did not move; a moving key that does not move, such as Up on the first
        // line, chooses only a line not already selected, so a repeated Home on the chosen first
        // line does not refill the document list again.
        if (moved || space || (isMovingKey(event->key()) && !wasChosen))
            choose(after.row());
    }

private:
    static bool isMovingKey(int key)
    {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
        }
    }

    // ClearAndSelect leaves exactly this one line selected.
    void choose(int row)
    {
        // Space leaves a line chosen even where the toolkit would toggle it.
        selectionModel()->select(model()->index(row, modelColumn()), QItemSelectionModel::ClearAndSelect);
        if (onChosen)
            widgets::runGuarded([this, row] { onChosen(row); });
    }
};

// The one column the category list shows, so that the list, and what
// assistive technology reads of it, holds the description of each category
// and nothing of the other columns of the shared category table.
class OneColumn : public QSortFilterProxyModel {
public:
    // The column function is asked on each filter call, so the proxy follows the description
    // column wherever the shared source puts it; a result of -1 accepts no column and the list
    // shows nothing.
    OneColumn(std::function<int()> column, QObject* parent) : QSortFilterProxyModel(parent), m_column(std::move(column))
    {}

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex&) const override { return sourceColumn == m_column(); }

private:
    std::function<int()> m_column;
};

// Grid lines between the cells of the document list.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The normal cell is drawn first; then a light grey line is drawn on its right and bottom
    // edges, with save and restore keeping the painter's pen for the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

TfrmDocumentAdmin::TfrmDocumentAdmin(QWidget* parent)
    : widgets::Form(parent),
      RbPanel1(widgets::GradientPanel::titleBand(QStringLiteral("Document Administration"), this)),
      Label1(new QLabel(QStringLiteral("Security Level:"), RbPanel1)),
      DBText1(new QLabel(RbPanel1)),
      btnRefresh(new widgets::PictureButton(QStringLiteral("Refresh"), QStyle::SP_BrowserReload, RbPanel1)),
      RbPanel2(new QWidget(this)),
      DBLookupListBox1(new CategoryListBox(RbPanel2)),
      RxSplitter1(new widgets::PanelSplitter(RbPanel2, this)),
      RbPanel5(new widgets::ContentPanel(this)),
      ListView1(new QTreeView(RbPanel5)),
      RbPanel3(widgets::GradientPanel::buttonBar(this)),
      btnSearch(new widgets::PictureButton(QStringLiteral("Search..."), QStyle::SP_FileDialogContentsView,
                                           QSize(95, 39), RbPanel3)),
      btnNew(new widgets::PictureButton(QStringLiteral("New"), QStyle::SP_FileIcon, RbPanel3)),
      btnIn(new widgets::PictureButton(QStringLiteral("Import"), QStyle::SP_ArrowDown, RbPanel3)),
      btnOut(new widgets::PictureButton(QStringLiteral("Export"), QStyle::SP_ArrowUp, RbPanel3)),
      btnHistory(new widgets::PictureButton(QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView, RbPanel3)),
      btnVC(new widgets::PictureButton(QStringLiteral("History"), QStyle::SP_FileDialogInfoView, RbPanel3)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, RbPanel3)),
      psvDialog1(new widgets::FolderBrowseDialog(QStringLiteral("Document Export Folder"), this)),
      showModal([](QDialog& window) { window.exec(); }),
      m_documentList(new DocumentListModel(this))
{
    setObjectName(QStringLiteral("frmDocumentAdmin"));
    setWindowTitle(QStringLiteral("Document Administration"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The window opens maximized; 1000 by 658 is its size when it is restored.
    resize(1000, 658);
    setWindowState(Qt::WindowMaximized);

    RbPanel1->setObjectName(QStringLiteral("RbPanel1"));
    RbPanel1->setFixedHeight(titleBarHeight);
    RbPanel2->setObjectName(QStringLiteral("RbPanel2"));
    RbPanel2->setFixedWidth(initialCategoryWidth);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RxSplitter1->setAccessibleName(QStringLiteral("Category width"));
    RbPanel5->setObjectName(QStringLiteral("RbPanel5"));
    RbPanel3->setObjectName(QStringLiteral("RbPanel3"));
    RbPanel3->setFixedHeight(buttonBarHeight());
    psvDialog1->setObjectName(QStringLiteral("psvDialog1"));

    // The compact program rearranges the button bar instead of using the fixed positions of the
    // full program.
    buildTitleBand();
    if (compact::compactDocumentWindow())
        buildCompactButtonBar();
    else
        buildButtonBar();

    DBLookupListBox1->setObjectName(QStringLiteral("DBLookupListBox1"));
    DBLookupListBox1->setAccessibleName(QStringLiteral("Categories"));
    DBLookupListBox1->setFont(listFont());
    DBLookupListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBLookupListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBLookupListBox1->setUniformItemSizes(true);
    // DBLookupListBox1 is created as a CategoryListBox in the initializer list, so the cast
    // reaches its onChosen.
    static_cast<CategoryListBox*>(DBLookupListBox1)->onChosen = [this](int row) { DBLookupListBox1Click(row); };
    auto* categoryLayout = new QVBoxLayout(RbPanel2);
    categoryLayout->setContentsMargins(6, 8, 0, 8);
    categoryLayout->addWidget(DBLookupListBox1);

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Documents"));
    ListView1->setFont(listFont());
    ListView1->setModel(m_documentList);
    // Every row is one line: the view then measures a single row instead of
    // all of them, which keeps a list of 100,000 documents quick to fill.
    ListView1->setUniformRowHeights(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setItemDelegate(new GridLineDelegate(ListView1));
    ListView1->setToolTip(QStringLiteral("Export and open on double-click"));
    // The viewport's double-clicks go to eventFilter rather than to the view's own handling.
    ListView1->viewport()->installEventFilter(this);
    QHeaderView* header = ListView1->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // Filename and User stretch and share the remaining width; the other columns keep fixed pixel
    // widths.
    header->resizeSection(DocumentListModel::DocumentNo, 100);
    header->setSectionResizeMode(DocumentListModel::Filename, QHeaderView::Stretch);
    header->resizeSection(DocumentListModel::FileSize, 100);
    header->resizeSection(DocumentListModel::Status, 60);
    header->resizeSection(DocumentListModel::LastAccessed, 200);
    header->setSectionResizeMode(DocumentListModel::User, QHeaderView::Stretch);

    auto* listLayout = new QVBoxLayout(RbPanel5);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(ListView1);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(RbPanel2);
    middle->addWidget(RxSplitter1);
    // Stretch 1 gives the document panel all the extra width, while the category panel keeps its
    // fixed width.
    middle->addWidget(RbPanel5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RbPanel1);
    layout->addLayout(middle, 1);
    layout->addWidget(RbPanel3);

    using widgets::guarded;
    // Each activation re-evaluates the History button's visibility and the right-hand button
    // positions.
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guarded([this] { btnRefreshClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, guarded([this] { btnSearchClick(); }));
    connect(btnNew, &QPushButton::clicked, this, guarded([this] { btnNewClick(); }));
    connect(btnIn, &QPushButton::clicked, this, guarded([this] { btnInClick(); }));
    connect(btnOut, &QPushButton::clicked, this, guarded([this] { btnOutClick(); }));
    connect(btnHistory, &QPushButton::clicked, this, guarded([this] { btnHistoryClick(); }));
    connect(btnVC, &QPushButton::clicked, this, guarded([this] { btnVCClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { widgets::runGuarded([this, section] { ListView1ColumnClick(section); }); });
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Only a row that becomes selected moves the query; losing
                // the selection leaves it where it is.
                if (selected.isEmpty())
                    return;
                const int row = selected.indexes().first().row();
                widgets::runGuarded([this, row] { ListView1SelectItem(row); });
            });

    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { widgets::runGuarded([this, position] { showDocumentMenu(position); }); });

    // bindCategories must run before showCategoryState, which reads the list's model;
    // ArrangeButtons then places the right-hand buttons for the starting width.
    bindCategories();
    showCategoryState();
    ArrangeButtons();

    if (!frmDocumentAdmin)
        frmDocumentAdmin = this;
}

TfrmDocumentAdmin::~TfrmDocumentAdmin()
{
    if (frmDocumentAdmin == this)
        frmDocumentAdmin = nullptr;
}

void TfrmDocumentAdmin::buildTitleBand()
{
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    QFont bold = widgets::textFont();
    bold.setBold(true);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setPalette(white);
    Label1->setFont(bold);
    Label1->adjustSize();
    // The label is centred vertically in the title band, 12 pixels from its left edge.
    Label1->move(12, (titleBarHeight - Label1->height()) / 2);

    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setAccessibleName(QStringLiteral("Security Level:"));
    DBText1->setPalette(white);
    DBText1->setFont(bold);
    // The security level sits 8 pixels right of its label, 40 pixels wide, and stays hidden until
    // a category is chosen.
    DBText1->setGeometry(Label1->geometry().right() + 8, Label1->y(), 40, Label1->height());
    DBText1->hide();

    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    if (!compact::compactDocumentWindow())
        btnRefresh->setFont(listFont());
    btnRefresh->move(btnRefresh->x(), (titleBarHeight - btnRefresh->height()) / 2);
}

// Each button gets a fixed x position; Close starts at 0 here and ArrangeButtons later moves it to
// the window's right edge.
void TfrmDocumentAdmin::buildButtonBar()
{
    const struct {
        widgets::PictureButton* button;
        const char* name;
        int left;
    } placed[] = {{btnSearch, "btnSearch", 18}, {btnNew, "btnNew", 272},         {btnIn, "btnIn", 368},
                  {btnOut, "btnOut", 464},      {btnHistory, "btnHistory", 620}, {btnVC, "btnVC", 716},
                  {btnClose, "btnClose", 0}};
    for (const auto& [button, name, left] : placed) {
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(listFont());
        button->move(left, (buttonBarHeight() - button->height()) / 2);
    }
}

void TfrmDocumentAdmin::buildCompactButtonBar()
{
    // No splitter: the category panel keeps its 201 pixels.
    RxSplitter1->hide();
    RxSplitter1->setEnabled(false);
    // Refresh moves from the title band into the button bar in the compact program.
    btnRefresh->setParent(RbPanel3);
    btnRefresh->show();
    btnSearch->setFixedSize(widgets::frameMetrics().buttonSize);
    btnSearch->setIconSize(btnIn->iconSize());
    // The title band carries only the security level.
    RbPanel1->setCaption(QString());
    RbPanel1->setAccessibleName(QStringLiteral("Security Level:"));
    btnHistory->setCaption(QStringLiteral("Report..."));
    btnSearch->setCaption(QStringLiteral("Search"));
    const struct {
        widgets::PictureButton* button;
        const char* name;
    } ordered[] = {{btnIn, "btnIn"}, {btnOut, "btnOut"},       {btnNew, "btnNew"},        {btnHistory, "btnHistory"},
                   {btnVC, "btnVC"}, {btnSearch, "btnSearch"}, {btnRefresh, "btnRefresh"}};
    // Buttons are laid left to right 8 pixels apart, e.g. a first button 90 pixels wide at 8 puts
    // the next at 106.
    int left = 8;
    for (const auto& [button, name] : ordered) {
        button->setObjectName(QString::fromLatin1(name));
        button->move(left, (buttonBarHeight() - button->height()) / 2);
        left += button->width() + 8;
    }
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->move(0, (buttonBarHeight() - btnClose->height()) / 2);
    // The tab order follows the visual order and ends on Close.
    QWidget* previous = nullptr;
    for (QWidget* button :
         {static_cast<QWidget*>(btnIn), static_cast<QWidget*>(btnOut), static_cast<QWidget*>(btnNew),
          static_cast<QWidget*>(btnHistory), static_cast<QWidget*>(btnVC), static_cast<QWidget*>(btnSearch),
          static_cast<QWidget*>(btnRefresh), static_cast<QWidget*>(btnClose)}) {
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
}

void TfrmDocumentAdmin::bindCategories()
{
    data::TDataModule1* dm = data::DataModule1;
    // Without a data module the category list gets no model and stays empty.
    if (!dm)
        return;
    // The data source is shared with the other category views, which may
    // choose their own columns: find the description wherever it is. The
    // list's rows stay the table's rows, in the table's order.
    auto* descriptions = new OneColumn(
        [dm] {
            const int description = dm->adotCategory.fieldIndex(QStringLiteral("Category_Description"));
            for (int column = 0; column < dm->datCategory.columnCount(); ++column) {
                if (dm->datCategory.fieldOfColumn(column) == description)
                    return column;
            }
            return -1;
        },
        DBLookupListBox1);
    descriptions->setSourceModel(&dm->datCategory);
    DBLookupListBox1->setModel(descriptions);
    // Both the current row and a reset of the rows re-run showCategoryState, so the security level
    // and the highlighted line follow the dataset.
    connect(&dm->adotCategory, &data::Dataset::currentChanged, this, [this] { showCategoryState(); });
    connect(&dm->adotCategory, &data::Dataset::rowsReset, this, [this] { showCategoryState(); });
}

void TfrmDocumentAdmin::showCategoryState()
{
    // The security level shows only once a category has been chosen; it is empty while the dataset
    // is inactive or has no current row.
    DBText1->setVisible(m_categorySelected);
    data::TDataModule1* dm = data::DataModule1;
    const bool hasCurrent = dm && dm->adotCategory.isActive() && dm->adotCategory.currentRow() >= 0;
    DBText1->setText(hasCurrent ? dm->adotCategory.text(QStringLiteral("Category_Security_Level")) : QString());
    // Once a category has been chosen, the highlighted line is always the
    // current category, the one every operation works in.
    if (m_categorySelected && hasCurrent && DBLookupListBox1->selectionModel()) {
        const QModelIndex current =
            DBLookupListBox1->model()->index(dm->adotCategory.currentRow(), DBLookupListBox1->modelColumn());
        // This highlights the line directly and never calls choose, so program highlighting does
        // not refill the document list.
        DBLookupListBox1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
}

int TfrmDocumentAdmin::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

DocumentOperations& TfrmDocumentAdmin::operations() const
{
    return handedOver(m_operations);
}

void TfrmDocumentAdmin::applyOptions(const settings::Options& options)
{
    // The stored category width is applied only when compact::keepsCategoryWidth is true; the
    // double-click hint is always updated.
    if (compact::keepsCategoryWidth())
        RbPanel2->setFixedWidth(options.categoryWidth);
    showDoubleClickHint(options.openOnDoubleClick);
}

void TfrmDocumentAdmin::showDoubleClickHint(bool openOnDoubleClick)
{
    // The tooltip matches what ListView1DblClick does with this option: open the document, or fall
    // back to the history report.
    ListView1->setToolTip(openOnDoubleClick ? QStringLiteral("Export and open on double-click")
                                            : QStringLiteral("Double-Click to view document log"));
}

int TfrmDocumentAdmin::categoryWidth() const
{
    return RbPanel2->width();
}

void TfrmDocumentAdmin::setExportStartFolder(const QString& folder)
{
    psvDialog1->setStartFolder(folder);
}

QString TfrmDocumentAdmin::chooseExportFolder()
{
    // Callers treat an empty result as a cancelled dialog.
    return psvDialog1->execute();
}

void TfrmDocumentAdmin::focusDocumentList()
{
    if (ListView1->isVisible() && ListView1->isEnabled())
        ListView1->setFocus();
}

bool TfrmDocumentAdmin::refuseWhileRunning()
{
    // The steps of a running operation let clicks through; a second one
    // would run inside the first one's transaction.
    if (operations().isRunning()) {
        inform(DocumentOperations::operationRunningMessage());
        return true;
    }
    return false;
}

void TfrmDocumentAdmin::ArrangeButtons()
{
    if (compact::compactDocumentWindow()) {
        btnClose->move(width() - compactCloseOffset, btnClose->y());
        return;
    }
    // The full program measures from the frame width, window border included: with a frame 1000
    // wide, Close and Refresh go to x 885; the compact program moves only Close, 100 pixels from
    // the client width.
    const int left = frameGeometry().width() - rightButtonOffset;
    btnClose->move(left, btnClose->y());
    btnRefresh->move(left, btnRefresh->y());
}

void TfrmDocumentAdmin::OpenDocumentList()
{
    data::StoredProcedure& documents = dataModule().usp_q_Document_Administration;
    // The procedure is closed before its parameter changes and reopened with the session's current
    // category.
    documents.close();
    // With no category to see, the query lists nothing rather than failing.
    const std::optional<int> categoryNo = currentSession().currentCategoryNo;
    documents.setParam(1, categoryNo ? QVariant(*categoryNo) : QVariant());
    documents.open();
}

void TfrmDocumentAdmin::RefreshDocumentList()
{
    // The list is emptied before reading, so a failure never mixes old and new rows.
    m_documentList->clear();
    // A refill comes in the server's order: no column shows as sorted.
    ListView1->header()->setSortIndicatorShown(false);
    QList<DocumentListModel::Row> rows;
    try {
        OpenDocumentList();
        const data::StoredProcedure& documents = dataModule().usp_q_Document_Administration;
        // Rows are read by index up to the record count, without moving the procedure's current
        // row through the results.
        const DocumentListModel::RowReader read(documents);
        const int count = documents.recordCount();
        rows.reserve(count);
        for (int row = 0; row < count; ++row)
            rows.append(read(row));
    } catch (const std::exception& error) {
        // The rows read before the failure stay listed.
        m_documentList->setRows(std::move(rows));
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
        return;
    }
    m_documentList->setRows(std::move(rows));
}

void TfrmDocumentAdmin::FormActivate()
{
    const settings::LoginState* state = settings::mainState();
    // The History button shows only for a logged-in user whose security level is 1; without a
    // login state it stays hidden.
    btnVC->setVisible(state && state->UserSecurityLevel == 1);
    ArrangeButtons();
}

void TfrmDocumentAdmin::FormResize()
{
    ArrangeButtons();
}

void TfrmDocumentAdmin::resizeEvent(QResizeEvent* event)
{
    widgets::Form::resizeEvent(event);
    // Every resize repositions the right-hand buttons.
    FormResize();
}

bool TfrmDocumentAdmin::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click anywhere in the list counts, also below the last row,
    // where the first click has left no row selected.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        widgets::runGuarded([this] { ListView1DblClick(); });
        // Returning true keeps the view from handling the double-click as well.
        return true;
    }
    return widgets::Form::eventFilter(watched, event);
}

void TfrmDocumentAdmin::DBLookupListBox1Click(int row)
{
    data::TDataModule1& dm = dataModule();
    // An empty category table ignores the click.
    if (dm.adotCategory.isEmpty())
        return;
    // The list's rows are the table's rows in the table's order, so the list row is the dataset
    // row.
    dm.adotCategory.moveTo(row);
    m_categorySelected = true;
    showCategoryState();
    RefreshDocumentList();
}

void TfrmDocumentAdmin::btnRefreshClick()
{
    if (compact::compactDocumentWindow()) {
        btnRefreshClickCompact();
        return;
    }
    try {
        data::TDataModule1& dm = dataModule();
        data::TableDataset& categories = dm.adotCategory;
        // The current category is remembered only when the dataset is open and has rows; otherwise
        // the requery happens and the document list is not refilled.
        std::optional<data::Bookmark> remembered;
        if (categories.isActive() && !categories.isEmpty())
            remembered = categories.bookmark();
        categories.requery();
        if (!remembered)
            return;
        // A category that disappeared in the requery throws a Failure naming its key, which the
        // handler below shows as an error.
        if (!categories.gotoBookmark(*remembered))
            throw Failure(QStringLiteral("The category %1 no longer exists or is no longer open to you.")
                              .arg(remembered->key.toString()));
        if (DBLookupListBox1->isVisible() && DBLookupListBox1->isEnabled())
            DBLookupListBox1->setFocus();
        m_categorySelected = true;
        showCategoryState();
        RefreshDocumentList();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

void TfrmDocumentAdmin::btnRefreshClickCompact()
{
    // A compact refresh needs a chosen category first.
    if (!m_categorySelected) {
        inform(QStringLiteral("Select Category To Continue."));
        return;
    }
    // The category table is not re-read; the list rebuild reports its own
    // failures.
    if (!dataModule().adotCategory.isEmpty())
        RefreshDocumentList();
}

void TfrmDocumentAdmin::ListView1ColumnClick(int column)
{
    // A section outside the model's columns is ignored.
    if (column < 0 || column >= DocumentListModel::ColumnCount)
        return;
    // The comparator reads m_sortColumn, so it must be set before sortRows runs.
    m_sortColumn = column;
    m_documentList->sortRows([this](const DocumentListModel::Row& a, const DocumentListModel::Row& b) {
        return ListView1Compare(a, b) < 0;
    });
    // Always ascending: a second click on the same header sorts the same way.
    QHeaderView* header = ListView1->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, Qt::AscendingOrder);
}

int TfrmDocumentAdmin::ListView1Compare(const DocumentListModel::Row& a, const DocumentListModel::Row& b) const
{
    // Rows compare by the text of the sort column only; a negative result puts a first.
    return compareListTexts(a.text(m_sortColumn), b.text(m_sortColumn));
}

void TfrmDocumentAdmin::ListView1SelectItem(int row)
{
    const QString caption = m_documentList->text(row, DocumentListModel::DocumentNo);
    bool isNumber = false;
    const int documentNo = caption.toInt(&isNumber);
    data::StoredProcedure& documents = dataModule().usp_q_Document_Administration;
    // A caption that is not a number, or a number the procedure does not hold, throws a Failure
    // naming the caption.
    if (!isNumber || !documents.locate(QStringLiteral("Document_No"), documentNo))
        throw Failure(QStringLiteral("Could not find document number ") + caption);
}

void TfrmDocumentAdmin::btnCloseClick()
{
    if (compact::compactDocumentWindow()) {
        // Hiding the level ends the chosen category: after reopening, New
        // and Refresh ask for one again.
        m_categorySelected = false;
        showCategoryState();
    }
    // The document search list window closes with this window.
    if (frmDocumentSearchList && frmDocumentSearchList->isVisible())
        frmDocumentSearchList->close();
    close();
}

void TfrmDocumentAdmin::btnNewClick()
{
    // New needs a chosen category, a non-empty category table and no running operation, in that
    // order.
    if (!m_categorySelected) {
        inform(QStringLiteral("Select Category To Continue."));
        return;
    }
    data::TDataModule1& dm = dataModule();
    if (dm.adotCategory.isEmpty())
        return;
    if (refuseWhileRunning())
        return;
    // The transaction begins before the dialog opens; a failure to begin it
    // goes to the general error handler.
    NewDocumentsBatch batch = operations().beginNewDocuments(currentSession());
    const QStringList files = platform::dialogs().openFiles(OpenDialogTitle, QString(), openDialogFilters());
    // An empty list (the dialog was cancelled) commits the empty transaction
    // and shows no progress; after a failure nothing of the batch remains.
    if (!runWindowOperation(OperationFinished, MessageIcon::Error,
                            [&](ProgressSink& progress) { batch.add(files, &progress); }))
        return;
    // Pending events are handled before the list is rebuilt; the rebuild happens only after a
    // successful batch.
    QCoreApplication::processEvents();
    RefreshDocumentList();
}

void TfrmDocumentAdmin::btnOutClick()
{
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select which document to export."));
        return;
    }
    data::TDataModule1& dm = dataModule();
    data::StoredProcedure& documents = dm.usp_q_Document_Administration;
    // Nobody exports a document that is out, its holder included.
    if (m_documentList->text(row, DocumentListModel::Status) == QLatin1String("OUT")) {
        // The holder's name comes from the procedure's current row, which selecting the list row
        // has located.
        inform(QStringLiteral("Document is already booked out by [") +
               documents.text(QStringLiteral("User_Call_Name")) + QStringLiteral("]."));
        return;
    }
    // Checked after the OUT test, so a booked-out document gets its own message even while an
    // operation runs.
    if (refuseWhileRunning())
        return;
    const QString folder = psvDialog1->execute();
    // A cancelled folder dialog clears the selection, so the next Export asks for a row again.
    if (folder.isEmpty()) {
        ListView1->clearSelection();
        ListView1->setCurrentIndex(QModelIndex());
        return;
    }

    // The request is built from the procedure's current row before the operation starts.
    const ExportRequest request = ExportRequest::fromDocumentRow(documents, folder);
    // After a failure the document is as it was; a file already written stays.
    if (!runWindowOperation(OperationFinished, MessageIcon::Information, [&](ProgressSink& progress) {
            operations().exportDocument(currentSession(), request, &progress);
        }))
        return;
    // The rebuild shows the document's new status after a successful export.
    RefreshDocumentList();
}

void TfrmDocumentAdmin::ListView1DblClick()
{
    const settings::LoginState* state = settings::mainState();
    const int row = selectedRow();
    // Without a login state, with open-on-double-click turned off, or with no selected row, a
    // double-click shows the history report instead.
    if (!state || !state->OpenOnDoubleClick || row < 0) {
        btnHistoryClick();
        return;
    }
    data::TDataModule1& dm = dataModule();
    data::StoredProcedure& documents = dm.usp_q_Document_Administration;
    if (m_documentList->text(row, DocumentListModel::Status) == QLatin1String("OUT")) {
        // The holder is told apart from other users by the procedure row's User_ID against the
        // logged-in user.
        if (documents.value(QStringLiteral("User_ID")).toInt() != state->LoggedInUserID)
            inform(QStringLiteral("Document already booked out by [") +
                   documents.text(QStringLiteral("User_Call_Name")) + QStringLiteral("]."));
        else
            // The holder has the file already; it is not opened again.
            inform(QStringLiteral("Document is already booked out."));
        return;
    }
    if (refuseWhileRunning())
        return;

    // The file goes to the login state's export path; no folder dialog is shown.
    const ExportRequest request = ExportRequest::fromDocumentRow(documents, state->ExportPath);
    // openDocumentDirectly receives this as its callback for the exported file's path.
    const auto open = [](const QString& target) {
        // The operation waits a few seconds for the file to show; a file
        // that still is not there cannot be opened, and the export is
        // undone rather than left half done.
        if (!QFileInfo::exists(target))
            throw Failure(QStringLiteral("The exported file %1 did not appear in time, so it could not be "
                                         "opened. The export has been undone.")
                              .arg(target));
        // Whether the desktop found a program for the file is not the
        // export's concern: the file is out either way.
        platform::dialogs().shellOpen(target);
    };
    if (!runWindowOperation(OperationFinished, MessageIcon::Information, [&](ProgressSink& progress) {
            operations().openDocumentDirectly(currentSession(), request, &progress, open);
        }))
        return;
    QCoreApplication::processEvents();
    // The security level and the document list are refreshed only after a successful open.
    showCategoryState();
    QCoreApplication::processEvents();
    RefreshDocumentList();
}

std::unique_ptr<QMenu> TfrmDocumentAdmin::makeDocumentMenu()
{
    const settings::LoginState* state = settings::mainState();
    const int row = selectedRow();
    // The menu is offered only where check-out management is available, for a selected row with
    // status OUT; otherwise nothing is shown.
    if (!compact::offersCheckOutManagement() || !state || row < 0 ||
        m_documentList->text(row, DocumentListModel::Status) != QLatin1String("OUT"))
        return nullptr;
    // The list's own row decides, as the export's checks do: the holder is
    // the user recorded with the row as the list was last filled.
    if (dataModule().usp_q_Document_Administration.value(QStringLiteral("User_ID")).toInt() != state->LoggedInUserID)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("DocumentMenu"));
    QAction* undo = menu->addAction(QStringLiteral("Undo Check-out"));
    undo->setObjectName(QStringLiteral("actUndoCheckOut"));
    connect(undo, &QAction::triggered, this, widgets::guarded([this] { UndoCheckOutClick(); }));
    return menu;
}

void TfrmDocumentAdmin::showDocumentMenu(const QPoint& position)
{
    // The row under the pointer is the one the menu is about.
    const QModelIndex index = ListView1->indexAt(position);
    // Making the row current in this single-selection row list also selects it, which moves the
    // procedure to it.
    if (index.isValid())
        ListView1->setCurrentIndex(index);
    std::unique_ptr<QMenu> menu = makeDocumentMenu();
    if (menu)
        menu->exec(ListView1->viewport()->mapToGlobal(position));
}

void TfrmDocumentAdmin::UndoCheckOutClick()
{
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select a document."));
        return;
    }
    if (refuseWhileRunning())
        return;
    data::StoredProcedure& documents = dataModule().usp_q_Document_Administration;
    // The request takes the document number, file name, holder and Timestamp_1 from the
    // procedure's current row, the selected document.
    const ReleaseRequest request{documents.value(QStringLiteral("Document_No")).toInt(),
                                 documents.text(QStringLiteral("Document_Filename")),
                                 documents.value(QStringLiteral("User_ID")).toInt(),
                                 documents.value(QStringLiteral("Timestamp_1")).toByteArray()};
    const QString question =
        QStringLiteral("Undo the check-out of %1? The document goes back to the state it had before you "
                       "exported it, and any changes in your exported file will not be checked in.")
            .arg(request.fileName);
    // Any answer other than Yes leaves the check-out as it is.
    if (platform::dialogs().message(question, MessageIcon::Question, MessageButton::Yes | MessageButton::No) !=
        MessageButton::Yes)
        return;
    QString status;
    // The status returned by the operation appears in the closing message; after a failure neither
    // the list nor that message is updated.
    if (!runWindowOperation(OperationFinished, MessageIcon::Error,
                            [&](ProgressSink&) { status = operations().undoCheckOut(currentSession(), request); }))
        return;
    RefreshDocumentList();
    inform(QStringLiteral("The check-out of %1 has been undone; the document is %2 again. The exported file "
                          "has been left where it is: it is no longer on your import list.")
               .arg(request.fileName, status));
}

void TfrmDocumentAdmin::btnInClick()
{
    // The import window must exist already; otherwise a Failure is thrown.
    if (!frmImportDocList)
        throw Failure(QStringLiteral("The window frmImportDocList has not been created."));
    showModal(*frmImportDocList);
}

void TfrmDocumentAdmin::btnVCClick()
{
    // Without a history window the click does nothing.
    if (frmDocContainerHis)
        frmDocContainerHis->showForSelectedDocument(*this);
}

void TfrmDocumentAdmin::btnSearchClick()
{
    // Without search windows, search is a simple name prompt.
    if (!compact::hasSearchWindows()) {
        btnSearchClickCompact();
        return;
    }
    if (!frmFindInput)
        throw Failure(QStringLiteral("The window frmFindInput has not been created."));
    showModal(*frmFindInput);
}

void TfrmDocumentAdmin::btnSearchClickCompact()
{
    const std::optional<QString> name = platform::dialogs().inputText(
        QStringLiteral("Search for document"), QStringLiteral("Please enter document name to search for"), QString());
    // A cancelled prompt searches for nothing.
    if (!name)
        return;
    QList<compact::FoundDocument> found;
    try {
        const settings::LoginState* state = settings::mainState();
        data::StoredProcedure& search = dataModule().usp_q_Find_Document;
        search.close();
        search.setParam(1, *name);
        // Without a login state the search uses security level 0.
        search.setParam(2, state ? state->UserSecurityLevel : 0);
        search.open();
        const int category = search.fieldIndex(QStringLiteral("Category_Description"));
        const int fileName = search.fieldIndex(QStringLiteral("Document_FileName"));
        for (int row = 0; row < search.recordCount(); ++row)
            found.append({search.valueAt(row, category).toString(), search.valueAt(row, fileName).toString()});
    } catch (const std::exception& error) {
        // A search failure is shown as an information message and no result list follows.
        inform(platform::messageOf(error));
        return;
    }
    inform(compact::foundDocumentsText(found));
}

void TfrmDocumentAdmin::goToCategory(int categoryNo)
{
    data::TableDataset& categories = dataModule().adotCategory;
    // Nothing moves while the category dataset is closed or empty, or when it already stands on
    // the category.
    if (!categories.isActive() || categories.isEmpty())
        return;
    if (categories.currentRow() >= 0 && categories.value(QStringLiteral("Category_No")).toInt() == categoryNo)
        return;
    // An unknown category number falls back to the first category.
    if (!categories.locate(QStringLiteral("Category_No"), categoryNo))
        categories.moveTo(0);
}

bool TfrmDocumentAdmin::selectDocument(const QString& documentNo)
{
    // The first row whose DocumentNo text matches exactly is selected, scrolled into view and
    // focused; the selection also moves the procedure to it.
    for (int row = 0; row < m_documentList->rowCount(); ++row) {
        if (m_documentList->text(row, DocumentListModel::DocumentNo) != documentNo)
            continue;
        const QModelIndex index = m_documentList->index(row, 0);
        ListView1->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1->scrollTo(index);
        if (ListView1->isVisible() && ListView1->isEnabled())
            ListView1->setFocus();
        return true;
    }
    // No matching row leaves the selection as it was.
    return false;
}

void TfrmDocumentAdmin::showCategoryChosen()
{
    // The category counts as chosen without the list being refilled.
    m_categorySelected = true;
    showCategoryState();
}

void TfrmDocumentAdmin::btnHistoryClick()
{
    if (compact::previewsFixedHistoryLayout()) {
        btnHistoryClickCompact();
        return;
    }
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select which document's history to view."));
        return;
    }
    // A document with status NEW has no history to show.
    if (m_documentList->text(row, DocumentListModel::Status) == QLatin1String("NEW")) {
        inform(QStringLiteral("Document is New and has no History."));
        return;
    }
    try {
        // Without a ShowHistoryReport callback nothing is shown, but the list still gets the
        // focus.
        if (ShowHistoryReport)
            ShowHistoryReport(m_documentList->text(row, DocumentListModel::DocumentNo),
                              m_documentList->text(row, DocumentListModel::Filename));
        if (ListView1->isVisible() && ListView1->isEnabled())
            ListView1->setFocus();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

void TfrmDocumentAdmin::btnHistoryClickCompact()
{
    // The list gets the focus before the selection is checked.
    focusDocumentList();
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select which document's history to view."));
        return;
    }
    // No status test: a NEW document previews its one "New File:" row.
    try {
        const int documentNo = m_documentList->text(row, DocumentListModel::DocumentNo).toInt();
        // Without PreviewFixedHistory set up, a Failure is thrown and reported by the handler
        // below.
        if (!PreviewFixedHistory)
            throw Failure(QStringLiteral("The fixed history layout has not been set up."));
        PreviewFixedHistory(documentNo);
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

TfrmDocumentAdmin& documentWindow()
{
    // Throws while no document window has been created.
    if (!frmDocumentAdmin)
        throw Failure(QStringLiteral("The window frmDocumentAdmin has not been created."));
    return *frmDocumentAdmin;
}

} // namespace documents
