/*
 * Lists the entries of the import list and checks in the ones the user ticks. Each showing fills
 * the table from usp_q_ImportDocList after the handed-over DocumentOperations opens it. The first
 * cell of each row is its check box, and the Select All button ticks or clears every row. Import
 * passes the ticked rows and the delete-original choice to checkInEntries, run through
 * runWindowOperation with a progress sink. That batch calls askCheckInStale for each file whose
 * document changed after export, and the answer may open a TfrmCompare any number of times. After
 * the batch, unchanged files are reported and both this list and the document window's list are
 * reloaded.
 */
#include "documents/windows/TfrmImportDocList.h"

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
#include "widgets/Appearance.h"
#include "widgets/Application.h"
#include "widgets/CheckListView.h"
#include "widgets/PictureButton.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace documents {

// Set by the first instance constructed and cleared only by that instance's destructor.
TfrmImportDocList* frmImportDocList = nullptr;

namespace {

using platform::Failure;
using platform::MessageButton;
using platform::MessageIcon;

// The button's current text is compared with these two captions to decide which way it toggles, so
// setCaption must only ever be given these exact values.
const QString SelectAllCaption = QStringLiteral("Select All");
const QString DeselectAllCaption = QStringLiteral("Deselect All");

// Category_Description of a category as the category table holds it: that
// table has the categories the user may see, so an entry of any other
// category shows no description. Read without moving the table's current
// row, which is the program's current category.
QString categoryDescription(const data::TableDataset& categories, const QVariant& categoryNo)
{
    // An inactive category table gives an empty description.
    if (!categories.isActive())
        return QString();
    const int key = categories.fieldIndex(QStringLiteral("Category_No"));
    const int description = categories.fieldIndex(QStringLiteral("Category_Description"));
    for (int row = 0; row < categories.recordCount(); ++row) {
        // QVariant values are compared, and the first row with an equal Category_No wins. When no
        // row matches, the description is empty.
        if (categories.valueAt(row, key) == categoryNo)
            return categories.valueAt(row, description).toString();
    }
    return QString();
}

} // namespace

// The list's columns are created in the order ListNumber, Category, Filename, so those enum values
// serve as column indexes.
TfrmImportDocList::TfrmImportDocList(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Document Import List"), widgets::CommonFrame::Bands::TitleAndButtons),
      RbPanel1(frame.titleBand),
      RbPanel5(frame.body),
      ListView1(new widgets::CheckListView(0, 3, RbPanel5)),
      RbPanel3(frame.buttonBar),
      btnIn(new widgets::PictureButton(QStringLiteral("Import"), QStyle::SP_ArrowDown, RbPanel3)),
      // Wider than the other buttons, as high: it must hold "Deselect All" too.
      btnSelectAll(new widgets::PictureButton(SelectAllCaption, QStyle::SP_DialogApplyButton,
                                              widgets::frameMetrics().buttonSize + QSize(40, 0), RbPanel3)),
      chkDelete(new QCheckBox(QStringLiteral("Delete original file on import"), RbPanel3)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, RbPanel3)),
      showModal([](QDialog& window) { window.exec(); })
{
    setObjectName(QStringLiteral("frmImportDocList"));
    setWindowTitle(QStringLiteral("Document Import List"));
    setFixedClientSize(QSize(734, 459));

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Document Import List"));
    ListView1->setHorizontalHeaderLabels(
        {QStringLiteral("List Number"), QStringLiteral("Category"), QStringLiteral("Filename")});
    ListView1->verticalHeader()->hide();
    // One line of text per row, as in a list, not the taller cells of a grid.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be highlighted, but the import reads only the check marks (checkedEntries),
    // never the selection.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    // Tab leaves the list for the buttons, as in any list; the arrow keys
    // move between its rows.
    ListView1->setTabKeyNavigation(false);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(ListNumber, 100);
    header->resizeSection(Category, 200);
    header->resizeSection(Filename, 410);
    auto* listLayout = new QVBoxLayout(RbPanel5);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(ListView1);

    btnIn->setObjectName(QStringLiteral("btnIn"));
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    chkDelete->setObjectName(QStringLiteral("chkDelete"));
    chkDelete->setAccessibleName(chkDelete->text());
    // The check box sits on the button bar, so its text is drawn in white.
    QPalette white = chkDelete->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    chkDelete->setPalette(white);
    // It starts unchecked; FormActivate sets it from the login state.
    chkDelete->setChecked(false);
    frame.addLeft(btnIn);
    frame.addLeft(btnSelectAll);
    frame.addCentre(chkDelete);
    frame.addRight(btnClose);

    using widgets::guarded;
    // FormShow refills the list on every showing.
    connect(this, &Form::shown, this, guarded([this] { FormShow(); }));
    // Each activation sets the check box back to the user's DeleteOnImport setting, which
    // overrides a change the user made before the window lost and regained activation.
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(btnIn, &QPushButton::clicked, this, guarded([this] { btnInClick(); }));
    connect(btnSelectAll, &QPushButton::clicked, this, guarded([this] { btnSelectAllClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);

    if (!frmImportDocList)
        frmImportDocList = this;
}

TfrmImportDocList::~TfrmImportDocList()
{
    if (frmImportDocList == this)
        frmImportDocList = nullptr;
}

DocumentOperations& TfrmImportDocList::operations() const
{
    return handedOver(m_operations);
}

void TfrmImportDocList::OpenImportList()
{
    // Only the procedure is opened here; FillImportList then reads the rows from the data module's
    // usp_q_ImportDocList.
    operations().procedures(currentSession()).OpenImportList();
}

void TfrmImportDocList::FillImportList()
{
    // Old rows are cleared first, so a failure leaves only the rows read before it.
    ListView1->setRowCount(0);
    try {
        OpenImportList();
        // Queued events run between opening the procedure and reading its rows.
        QCoreApplication::processEvents();
        data::TDataModule1& dm = dataModule();
        data::StoredProcedure& entries = dm.usp_q_ImportDocList;
        for (entries.first(); !entries.eof(); entries.next()) {
            auto* number = new QTableWidgetItem(entries.text(QStringLiteral("ImportList_No")));
            // The number cell is the row's check box; it is not editable and starts unticked.
            number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            number->setCheckState(Qt::Unchecked);
            auto* category = new QTableWidgetItem(
                categoryDescription(dm.adotCategory, entries.value(QStringLiteral("Category_No"))));
            auto* path = new QTableWidgetItem(entries.text(QStringLiteral("ImportList_Path")));
            path->setToolTip(path->text());
            // Only the first cell of a row is its check box.
            category->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            path->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            const int row = ListView1->rowCount();
            ListView1->insertRow(row);
            ListView1->setItem(row, ListNumber, number);
            ListView1->setItem(row, Category, category);
            ListView1->setItem(row, Filename, path);
        }
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

void TfrmImportDocList::SetAllChecked(bool checked)
{
    for (int row = 0; row < ListView1->rowCount(); ++row)
        ListView1->setChecked(row, checked);
}

QList<ImportListItem> TfrmImportDocList::checkedEntries() const
{
    QList<ImportListItem> entries;
    for (int row = 0; row < ListView1->rowCount(); ++row) {
        // Ticked rows are returned in table order, each with its ListNumber and Filename texts.
        if (ListView1->isChecked(row))
            entries << ImportListItem{ListView1->item(row, ListNumber)->text(), ListView1->item(row, Filename)->text()};
    }
    return entries;
}

void TfrmImportDocList::FormShow()
{
    FillImportList();
}

void TfrmImportDocList::FormActivate()
{
    const settings::LoginState* state = settings::mainState();
    // Without a login state the box is left unchecked.
    chkDelete->setChecked(state && state->DeleteOnImport);
}

void TfrmImportDocList::btnSelectAllClick()
{
    // With an empty list the click does nothing, unless compact::selectAllTogglesWhenEmpty()
    // returns true; in that case only the caption flips.
    if (ListView1->rowCount() == 0 && !compact::selectAllTogglesWhenEmpty())
        return;
    // After ticking every row, the row highlight and current item are cleared, so only the check
    // marks remain.
    if (btnSelectAll->text() == SelectAllCaption) {
        btnSelectAll->setCaption(DeselectAllCaption);
        SetAllChecked(true);
        ListView1->clearSelection();
        ListView1->setCurrentItem(nullptr);
    } else if (btnSelectAll->text() == DeselectAllCaption) {
        btnSelectAll->setCaption(SelectAllCaption);
        SetAllChecked(false);
    }
}

void TfrmImportDocList::btnCloseClick()
{
    // Closing resets the check box and the caption, so the next opening starts on "Select All".
    // The rows themselves are rebuilt by FormShow.
    chkDelete->setChecked(false);
    btnSelectAll->setCaption(SelectAllCaption);
    close();
}

bool TfrmImportDocList::askCheckInStale(const StaleCheckIn& stale)
{
    // With no recorded user the text says "another user". The change time is converted to local
    // time and written in the locale's short format.
    const QString question =
        QStringLiteral("%1: The document has changed since this file was exported (by %2, %3). Check in anyway?")
            .arg(stale.fileName, stale.changedBy.isEmpty() ? QStringLiteral("another user") : stale.changedBy,
                 QLocale().toString(stale.changedAt.toLocalTime(), QLocale::ShortFormat));
    platform::MessageButtons buttons = MessageButton::Yes | MessageButton::No;
    // The Compare button is offered only when compact::offersCheckOutManagement() is true.
    if (compact::offersCheckOutManagement())
        buttons |= MessageButton::Compare;
    // Asked with the normal cursor: the user has to read and answer it.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageButton answer = MessageButton::No;
    try {
        // Each Compare answer shows a comparison and asks again. The loop ends on any other
        // answer, and only Yes counts as consent.
        while ((answer = platform::dialogs().message(question, MessageIcon::Question, buttons)) ==
               MessageButton::Compare) {
            // A comparison that cannot be made is shown and the question
            // comes again; it must not count as the file's failure.
            try {
                // The comparison window is created on first use, parented to this window, and kept
                // in m_compare for later comparisons.
                if (!m_compare)
                    m_compare = std::make_unique<TfrmCompare>(this);
                DocumentProcedures steps = operations().procedures(currentSession());
                // The vault's current content of the document is compared with the exported file
                // at stale.path.
                m_compare->compare(steps,
                                   CompareItem::storedContent(StoredContent{stale.documentNo, std::nullopt},
                                                              QStringLiteral("Current content of %1 in the vault")
                                                                  .arg(stale.fileName)),
                                   CompareItem::file(stale.path));
                showModal(*m_compare);
            } catch (const std::exception& error) {
                platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
            }
        }
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    return answer == MessageButton::Yes;
}

void TfrmImportDocList::btnInClick()
{
    // The batch lets clicks through between its steps; a second batch would
    // run inside the first one's transaction.
    if (operations().isRunning()) {
        platform::dialogs().message(DocumentOperations::operationRunningMessage(), MessageIcon::Information);
        return;
    }
    // With no ticked rows the user is asked to tick some, and nothing runs.
    const QList<ImportListItem> entries = checkedEntries();
    if (entries.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Please check document(s) to import."), MessageIcon::Information);
        return;
    }
    TfrmDocumentAdmin& documents = documentWindow();
    // Each row's failure and a missing file are shown as the batch goes on.
    const auto askStale = [this](const StaleCheckIn& stale) { return askCheckInStale(stale); };
    CheckInSummary summary;
    // When runWindowOperation returns false, the method stops here: no report, no refill.
    // Otherwise the summary was filled inside the lambda.
    if (!runWindowOperation(documents.OperationFinished, MessageIcon::Error, [&](ProgressSink& progress) {
            summary =
                operations().checkInEntries(currentSession(), entries, chkDelete->isChecked(), &progress, askStale);
        }))
        return;
    // One message is shown for each file that was checked in without a new version being stored.
    for (const QString& name : summary.unchanged)
        platform::dialogs().message(QStringLiteral("%1 was unchanged: it has been checked in without storing a new "
                                                   "version.")
                                        .arg(name),
                                    MessageIcon::Information);
    // This list is reloaded from the server and the document window's list is refreshed, so both
    // show the state after the batch.
    FillImportList();
    QCoreApplication::processEvents();
    documents.RefreshDocumentList();
    // The refilled rows all start unticked, so the caption goes back to "Select All" to match.
    btnSelectAll->setCaption(SelectAllCaption);
}

} // namespace documents
