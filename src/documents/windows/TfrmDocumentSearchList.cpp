/*
 * Lists the documents a search finds and takes the document window to the one the user picks. Each
 * showing first asks the input window to close, then runs usp_q_Find_Document with the input
 * window's text and the user's security level, and copies every returned record into a read-only
 * four-column table. Find or a left double-click on a row reads that row's category and document
 * number, makes the category current in the document window, refreshes its list and selects the
 * document there. Both search windows then close, whether or not the document was found. Columns
 * are addressed by the Column enum, whose values 0 to 3 are also the table's column indexes.
 */
#include "documents/windows/TfrmDocumentSearchList.h"

#include "data/DataModule.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "documents/windows/TfrmFindInput.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "widgets/Application.h"
#include "widgets/PictureButton.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace documents {

// Set by the first instance constructed and cleared only by that instance's destructor; the input
// window opens the result window through it.
TfrmDocumentSearchList* frmDocumentSearchList = nullptr;

namespace {

using platform::Failure;
using platform::MessageIcon;

using data::dataModule;

void inform(const QString& text)
{
    platform::dialogs().message(text, MessageIcon::Information);
}

// The search input window, which this one closes together with itself.
void closeInputWindow()
{
    // With no input window this does nothing. While the input window is waiting on this window's
    // modal showing, closeSearch only records the request.
    if (frmFindInput)
        frmFindInput->closeSearch();
}

} // namespace

// The table's columns are created in Column order, so an enum value can be used directly as a
// column index.
TfrmDocumentSearchList::TfrmDocumentSearchList(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Document Search List"), widgets::CommonFrame::Bands::TitleAndButtons),
      RbPanel1(frame.titleBand),
      RbPanel5(frame.body),
      ListView1(new QTableWidget(0, 4, RbPanel5)),
      RbPanel3(frame.buttonBar),
      btnFind(new widgets::PictureButton(QStringLiteral("Find"), QStyle::SP_FileDialogContentsView, RbPanel3)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, RbPanel3))
{
    setObjectName(QStringLiteral("frmDocumentSearchList"));
    setWindowTitle(QStringLiteral("Document Search List"));
    setFixedClientSize(QSize(802, 540));

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Document Search List"));
    ListView1->setHorizontalHeaderLabels({QStringLiteral("Category Number"), QStringLiteral("Category"),
                                          QStringLiteral("Document Number"), QStringLiteral("Filename")});
    ListView1->setToolTip(QStringLiteral("Double-Click to Find Document..."));
    ListView1->verticalHeader()->hide();
    // One line of text per row, as in a list, not the taller cells of a grid.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    // The filter goes on the viewport because mouse events on the cells arrive there, not at the
    // table itself.
    ListView1->viewport()->installEventFilter(this);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setHighlightSections(false);
    // Headers cannot be clicked, so there is no re-sorting and the rows stay in the order the
    // server returned them.
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(CategoryNumber, 140);
    header->resizeSection(Category, 200);
    header->resizeSection(DocumentNumber, 140);
    header->resizeSection(Filename, 300);
    auto* listLayout = new QVBoxLayout(RbPanel5);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(ListView1);

    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addLeft(btnFind);
    frame.addRight(btnClose);

    using widgets::guarded;
    // FormShow runs on every showing, so each opening of the window searches again.
    connect(this, &Form::shown, this, guarded([this] { FormShow(); }));
    connect(btnFind, &QPushButton::clicked, this, guarded([this] { btnFindClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);

    // A second instance leaves the global pointer on the first one.
    if (!frmDocumentSearchList)
        frmDocumentSearchList = this;
}

TfrmDocumentSearchList::~TfrmDocumentSearchList()
{
    if (frmDocumentSearchList == this)
        frmDocumentSearchList = nullptr;
}

int TfrmDocumentSearchList::selectedRow() const
{
    // With single selection this holds at most one row; its first entry is the answer.
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool TfrmDocumentSearchList::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button double-click on the cells is handled. It is consumed so the table does no
    // double-click handling of its own.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        widgets::runGuarded([this] { ListView1DblClick(); });
        return true;
    }
    return widgets::Form::eventFilter(watched, event);
}

void TfrmDocumentSearchList::RunDocumentSearch()
{
    // The stored procedure belongs to the data module and is shared; FillSearchResults reads its
    // records after this returns.
    data::StoredProcedure& found = dataModule().usp_q_Find_Document;
    const settings::LoginState* state = settings::mainState();
    // The procedure is closed first, so that open() runs it with the new parameters even if the
    // last search left it open.
    found.close();
    // The text goes to the server as typed: the server decides how it matches.
    found.setParam(1, frmFindInput ? frmFindInput->searchText() : QString());
    // Without a login state the search runs with security level 0.
    found.setParam(2, state ? state->UserSecurityLevel : 0);
    found.open();
}

void TfrmDocumentSearchList::FillSearchResults()
{
    // The old rows are cleared before the search, so a failed search leaves an empty or partly
    // filled list rather than the previous results.
    ListView1->setRowCount(0);
    try {
        RunDocumentSearch();
        data::StoredProcedure& found = dataModule().usp_q_Find_Document;
        for (found.first(); !found.eof(); found.next()) {
            const QString texts[] = {
                found.text(QStringLiteral("Category_No")), found.text(QStringLiteral("Category_Description")),
                found.text(QStringLiteral("Document_No")), found.text(QStringLiteral("Document_FileName"))};
            const int row = ListView1->rowCount();
            ListView1->insertRow(row);
            // texts follows the Column order, so texts[column] lands in the matching column, from
            // CategoryNumber (0) through Filename (3).
            for (int column = CategoryNumber; column <= Filename; ++column)
                ListView1->setItem(row, column, new QTableWidgetItem(texts[column]));
            // Word wrap is off and the column is 300 pixels wide, so a long file name can be cut;
            // the tooltip shows all of it.
            ListView1->item(row, Filename)->setToolTip(texts[Filename]);
        }
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

void TfrmDocumentSearchList::GoToSearchResult(int row)
{
    // An index of -1 (nothing selected) or past the last row returns without touching the document
    // window.
    if (row < 0 || row >= ListView1->rowCount())
        return;
    // A cell that is not a whole number reads as category 0.
    const int categoryNo = ListView1->item(row, CategoryNumber)->text().toInt();
    const QString documentNo = ListView1->item(row, DocumentNumber)->text();
    TfrmDocumentAdmin& documents = documentWindow();
    // The order matters: the category is made current first, and the refresh then loads that
    // category's documents, so that selectDocument looks among the right rows.
    documents.goToCategory(categoryNo);
    documents.RefreshDocumentList();
    SelectDocumentInList(documentNo);
}

void TfrmDocumentSearchList::SelectDocumentInList(const QString& documentNo)
{
    TfrmDocumentAdmin& documents = documentWindow();
    // When no row matches, the user is told, but both windows still close below.
    if (!documents.selectDocument(documentNo))
        inform(QStringLiteral("Could not Find Document in Dataset."));
    documents.showCategoryChosen();
    // The input window is asked to close before this one closes. Its search click is still inside
    // this window's modal showing, so it closes once that showing ends.
    closeInputWindow();
    close();
}

void TfrmDocumentSearchList::FormShow()
{
    // The input window is still running the modal showing at this point, so closeSearch only
    // records the request. The input window therefore closes after this one, however this one
    // ends.
    closeInputWindow();
    // The list is drawn at once, before the server call holds up the event loop.
    ListView1->viewport()->repaint();
    FillSearchResults();
}

void TfrmDocumentSearchList::btnFindClick()
{
    // An empty result list makes Find do nothing, without a message.
    if (ListView1->rowCount() == 0)
        return;
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please Select a Document from the List."));
        return;
    }
    GoToSearchResult(row);
}

void TfrmDocumentSearchList::ListView1DblClick()
{
    // A double-click with no selected row is ignored.
    const int row = selectedRow();
    if (row >= 0)
        GoToSearchResult(row);
}

void TfrmDocumentSearchList::btnCloseClick()
{
    close();
}

} // namespace documents
