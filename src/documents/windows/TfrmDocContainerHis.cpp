/*
 * Lists the saved content versions of one document and lets the user export a version or compare
 * it with another version or with a file. showForSelectedDocument opens the shared content history
 * query for the document chosen in the document window and shows this window modally; its shown
 * signal then fills the six-column list from that query. Selecting a list row moves the query to
 * the matching log number, so the export reads the selected version from the query's current row.
 * The comparison window is built on the first comparison and reused.
 */
#include "documents/windows/TfrmDocContainerHis.h"

#include "compact/Edition.h"
#include "data/DataModule.h"
#include "documents/operations/ComparisonFiles.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/windows/TfrmCompare.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "documents/windows/WindowOperation.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "widgets/Application.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/PictureButton.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace documents {

// Set by the first window constructed and cleared only by that window's destructor; the document
// window's History button reaches this window through it.
TfrmDocContainerHis* frmDocContainerHis = nullptr;

namespace {

using platform::Failure;
using platform::MessageIcon;

// Every method here works on this one stored procedure of the data module, so the list rows and
// the query's current row must come from the same open result.
data::StoredProcedure& historyQuery()
{
    return dataModule().usp_q_Document_Container_History;
}

void inform(const QString& text)
{
    platform::dialogs().message(text, MessageIcon::Information);
}

void showError(const std::exception& error)
{
    platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
}

} // namespace

// The list starts with no rows and six columns, one per Column value; showModal defaults to a
// blocking exec, which tests can replace.
TfrmDocContainerHis::TfrmDocContainerHis(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Document Content History"), widgets::CommonFrame::Bands::TitleAndButtons),
      RbPanel1(frame.titleBand),
      RbPanel5(frame.body),
      ListView1(new QTableWidget(0, 6, RbPanel5)),
      RbPanel3(frame.buttonBar),
      btnOut(new widgets::PictureButton(QStringLiteral("Export"), QStyle::SP_ArrowUp, RbPanel3)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, RbPanel3)),
      showModal([](QDialog& window) { window.exec(); })
{
    setObjectName(QStringLiteral("frmDocContainerHis"));
    setWindowTitle(QStringLiteral("Document Content History"));
    setFixedClientSize(QSize(766, 550));

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Document Content History"));
    ListView1->setHorizontalHeaderLabels({QStringLiteral("Log No"), QStringLiteral("Doc No"),
                                          QStringLiteral("Log Description"), QStringLiteral("Last Accessed"),
                                          QStringLiteral("File Size"), QStringLiteral("User")});
    ListView1->verticalHeader()->hide();
    // One line of text per row, as in a list, not the taller cells of a grid.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widths are indexed by Column value: LogNo is 0 and User is 5, so the loop sizes all six
    // columns, e.g. Log Description, index 2, gets 200 pixels.
    const int widths[] = {70, 70, 200, 175, 100, 115};
    for (int column = LogNo; column <= User; ++column)
        header->resizeSection(column, widths[column]);
    // Only the headers of these two columns are centred, matching the centred cells that
    // FillContentHistory creates for them.
    for (int column : {DocNo, LastAccessed})
        ListView1->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
    auto* listLayout = new QVBoxLayout(RbPanel5);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(ListView1);

    btnOut->setObjectName(QStringLiteral("btnOut"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addLeft(btnOut);
    frame.addRight(btnClose);

    using widgets::guarded;
    // The list is refilled each time the window is shown, so it lists the query that
    // showForSelectedDocument has just opened.
    connect(this, &Form::shown, this, guarded([this] { FormShow(); }));
    connect(btnOut, &QPushButton::clicked, this, guarded([this] { btnOutClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Only a row that becomes selected moves the query; losing the
                // selection leaves the current version where it is.
                if (selected.isEmpty())
                    return;
                // The list allows one selected row, so the first selected index gives it; a row
                // whose log number cannot be located throws inside runGuarded.
                const int row = selected.indexes().first().row();
                widgets::runGuarded([this, row] { ListView1SelectItem(row); });
            });

    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { widgets::runGuarded([this, position] { showVersionMenu(position); }); });

    // A second window leaves the global pointer on the first one.
    if (!frmDocContainerHis)
        frmDocContainerHis = this;
}

TfrmDocContainerHis::~TfrmDocContainerHis()
{
    // Only the window the global points to clears it, so destroying another instance leaves it in
    // place.
    if (frmDocContainerHis == this)
        frmDocContainerHis = nullptr;
}

void TfrmDocContainerHis::showForSelectedDocument(TfrmDocumentAdmin& documents)
{
    const int row = documents.selectedRow();
    // Without a selected document nothing is queried or shown.
    if (row < 0) {
        inform(QStringLiteral("Please select a document."));
        return;
    }
    try {
        data::StoredProcedure& history = historyQuery();
        // The query is closed before its parameter changes, then reopened for the document number
        // read from the document list's DocumentNo column.
        history.close();
        history.setParam(1, documents.documentList().text(row, DocumentListModel::DocumentNo).toInt());
        history.open();
        // This blocks until the history window closes when the default showModal is used; the
        // document list gets the focus back only outside the compact document window.
        documents.showModal(*this);
        if (!compact::compactDocumentWindow())
            documents.focusDocumentList();
    } catch (const std::exception& error) {
        // A failure to open the query is reported here and the window is not shown.
        showError(error);
    }
}

void TfrmDocContainerHis::FillContentHistory()
{
    // The list is emptied first, so rows of a previous document never stay behind.
    ListView1->setRowCount(0);
    try {
        data::StoredProcedure& history = historyQuery();
        // Each entry pairs a list column with the query field it shows.
        const struct {
            Column column;
            const char* field;
        } fields[] = {
            {LogNo, "Log_No"},           {DocNo, "Document_No"},           {LogDescription, "Log_Description"},
            {LastAccessed, "Timestamp"}, {FileSize, "Document_File_Size"}, {User, "User_Call_Name"}};
        // This walks the query from its first record, so the query's current row moves; the
        // selection is cleared afterwards, so no list row claims to match it until the user picks
        // one.
        for (history.first(); !history.eof(); history.next()) {
            const int row = ListView1->rowCount();
            ListView1->insertRow(row);
            for (const auto& [column, field] : fields) {
                auto* item = new QTableWidgetItem(history.text(QString::fromLatin1(field)));
                // The flags leave out ItemIsEditable, so a cell can be selected but never changed.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (column == DocNo || column == LastAccessed)
                    item->setTextAlignment(Qt::AlignCenter);
                // Word wrap is off, so the tooltip shows a description wider than its 200-pixel
                // column in full.
                if (column == LogDescription)
                    item->setToolTip(item->text());
                ListView1->setItem(row, column, item);
            }
        }
    } catch (const std::exception& error) {
        showError(error);
    }
    // With nothing selected, Export and the compare actions first ask for a selection.
    ListView1->clearSelection();
    ListView1->setCurrentItem(nullptr);
}

int TfrmDocContainerHis::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // Single selection makes the first selected row the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmDocContainerHis::FormShow()
{
    FillContentHistory();
}

void TfrmDocContainerHis::ListView1SelectItem(int row)
{
    // A missing cell, a caption that is not a number such as an empty one, and a log number the
    // query does not hold all throw a Failure naming the caption.
    const QTableWidgetItem* item = ListView1->item(row, LogNo);
    const QString caption = item ? item->text() : QString();
    bool isNumber = false;
    const int logNo = caption.toInt(&isNumber);
    if (!isNumber || !historyQuery().locate(QStringLiteral("Log_No"), logNo))
        throw Failure(QStringLiteral("Could not find log number ") + caption);
}

// The checks run in order: a selected row, then no operation running, then a chosen folder; each
// stops the export with a message or silently.
void TfrmDocContainerHis::btnOutClick()
{
    if (selectedRow() < 0) {
        inform(QStringLiteral("Please select which document to export."));
        return;
    }
    if (operations().isRunning()) {
        inform(DocumentOperations::operationRunningMessage());
        return;
    }
    TfrmDocumentAdmin& documents = documentWindow();
    const QString folder = documents.chooseExportFolder();
    // Cancelling the folder dialog gives an empty folder and clears the selection, so the next
    // Export asks for a row again.
    if (folder.isEmpty()) {
        ListView1->clearSelection();
        ListView1->setCurrentItem(nullptr);
        return;
    }
    // The file name comes from the version's log text; one that would leave
    // the chosen folder is refused before anything is written. The export
    // shows no progress window.
    runWindowOperation(documents.OperationFinished, MessageIcon::Error, [&](ProgressSink&) {
        QCoreApplication::processEvents();
        // The request is built from the query's current row, which the selected row has located.
        operations().exportVersion(currentSession(), VersionRequest::fromVersionRow(historyQuery(), folder));
    });
}

// A missing cell gives 0, and so does text that is not a number, since toInt returns 0 on failure.
int TfrmDocContainerHis::logNoAt(int row) const
{
    const QTableWidgetItem* item = ListView1->item(row, LogNo);
    return item ? item->text().toInt() : 0;
}

QString TfrmDocContainerHis::versionLabel(int row) const
{
    // A missing cell leaves its slot empty, e.g. a row with log number 7 and no description gives
    // "Version 7:  (…)" with the other fields in the brackets.
    const auto text = [this, row](Column column) {
        const QTableWidgetItem* item = ListView1->item(row, column);
        return item ? item->text() : QString();
    };
    return QStringLiteral("Version %1: %2 (%3, %4)")
        .arg(text(LogNo), text(LogDescription), text(LastAccessed), text(User));
}

std::unique_ptr<QMenu> TfrmDocContainerHis::makeVersionMenu()
{
    const int row = selectedRow();
    // Without a selected row, or when compact::offersCheckOutManagement is false, no menu is made
    // and showVersionMenu shows nothing.
    if (row < 0 || !compact::offersCheckOutManagement())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("VersionMenu"));
    QMenu* versions = menu->addMenu(QStringLiteral("Compare with"));
    versions->setObjectName(QStringLiteral("mnuCompareWithVersion"));
    // Each other row gets its own action carrying its row number; with a single row the submenu
    // stays empty and is disabled.
    for (int other = 0; other < ListView1->rowCount(); ++other) {
        if (other == row)
            continue;
        QAction* action = versions->addAction(versionLabel(other));
        action->setData(other);
        connect(action, &QAction::triggered, this,
                widgets::guarded([this, other] { CompareWithVersionClick(other); }));
    }
    versions->setEnabled(!versions->isEmpty());
    QAction* file = menu->addAction(QStringLiteral("Compare with File..."));
    file->setObjectName(QStringLiteral("actCompareWithFile"));
    connect(file, &QAction::triggered, this, widgets::guarded([this] { CompareWithFileClick(); }));
    return menu;
}

void TfrmDocContainerHis::showVersionMenu(const QPoint& position)
{
    // The row under the pointer is the one the menu is about.
    const QModelIndex index = ListView1->indexAt(position);
    // Selecting the row under the pointer also moves the query through selectionChanged; a click
    // below the last row keeps the current selection.
    if (index.isValid())
        ListView1->selectRow(index.row());
    std::unique_ptr<QMenu> menu = makeVersionMenu();
    // exec blocks until the menu closes; the unique_ptr then deletes the menu.
    if (menu)
        menu->exec(ListView1->viewport()->mapToGlobal(position));
}

void TfrmDocContainerHis::CompareWithVersionClick(int otherRow)
{
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select which version to compare."));
        return;
    }
    // An out-of-range row or the selected row itself is ignored without a message.
    if (otherRow < 0 || otherRow >= ListView1->rowCount() || otherRow == row)
        return;
    const int documentNo = ListView1->item(row, DocNo)->text().toInt();
    int older = row;
    int newer = otherRow;
    // Example: selected row with log number 15, other row with log number 9: they swap, so version
    // 9 is shown on the left and 15 on the right.
    if (logNoAt(older) > logNoAt(newer))
        std::swap(older, newer);
    // Created once, with this window as parent, and reused by later comparisons.
    if (!m_compare)
        m_compare = std::make_unique<TfrmCompare>(this);
    DocumentProcedures steps = operations().procedures(currentSession());
    // compare reads both stored items before returning; a read failure throws out of this method,
    // so the comparison window is not shown.
    m_compare->compare(steps, CompareItem::storedContent(StoredContent{documentNo, logNoAt(older)}, versionLabel(older)),
                       CompareItem::storedContent(StoredContent{documentNo, logNoAt(newer)}, versionLabel(newer)));
    showModal(*m_compare);
}

void TfrmDocContainerHis::CompareWithFileClick()
{
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select which version to compare."));
        return;
    }
    // Files come back from exports, so the search starts where they go.
    const settings::LoginState* state = settings::mainState();
    // The dialog starts in the login state's export path, or with no folder when there is no login
    // state.
    const QStringList files = platform::dialogs().openFiles(
        QStringLiteral("Compare with File"), state ? state->ExportPath : QString(), {QStringLiteral("All files (*)")});
    // An empty list means the dialog was cancelled, and nothing is compared.
    if (files.isEmpty())
        return;
    const int documentNo = ListView1->item(row, DocNo)->text().toInt();
    if (!m_compare)
        m_compare = std::make_unique<TfrmCompare>(this);
    DocumentProcedures steps = operations().procedures(currentSession());
    // Only the first picked file is used: the stored version goes on the left and the file on the
    // right.
    m_compare->compare(steps, CompareItem::storedContent(StoredContent{documentNo, logNoAt(row)}, versionLabel(row)),
                       CompareItem::file(files.first()));
    showModal(*m_compare);
}

DocumentOperations& TfrmDocContainerHis::operations() const
{
    return handedOver(m_operations);
}

void TfrmDocContainerHis::btnCloseClick()
{
    // The history query is closed with the window; showForSelectedDocument reopens it for the next
    // document.
    historyQuery().close();
    close();
}

} // namespace documents
