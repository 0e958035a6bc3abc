/*
 * Lists each checked-out document from a stored procedure in a read-only table and lets an
 * administrator release the selected check-out. FillCheckOuts runs when the window is shown and on
 * Refresh: it rebuilds the rows and stores the holder's name, user ID and row version as item data
 * on each row's first cell. btnReleaseClick reads those back into a ReleaseRequest and asks for a
 * reason that is not blank. It then runs the release through the document operations and refills
 * the list. The first instance registers itself in frmCheckOuts and clears it on destruction.
 */
#include "documents/windows/TfrmCheckOuts.h"

#include "data/DataModule.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/windows/WindowOperation.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/PictureButton.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

namespace documents {

// Points to the first window built while it is alive; later instances never replace it.
TfrmCheckOuts* frmCheckOuts = nullptr;

using platform::MessageIcon;

namespace {

void inform(const QString& text)
{
    platform::dialogs().message(text, MessageIcon::Information);
}

// The rows' ReleaseRequest and holder name, kept with the first cell.
constexpr int HolderRole = Qt::UserRole;
// Roles past Qt::UserRole, so they never clash with the roles the table draws from.
constexpr int HolderIdRole = Qt::UserRole + 1;
constexpr int RowVersionRole = Qt::UserRole + 2;

} // namespace

TfrmCheckOuts::TfrmCheckOuts(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Outstanding Check-outs")),
      lvwCheckOuts(new QTableWidget(0, ColumnCount, frame.body)),
      btnRelease(new widgets::PictureButton(QStringLiteral("Release"), QStyle::SP_DialogResetButton, frame.buttonBar)),
      btnRefresh(new widgets::PictureButton(QStringLiteral("Refresh"), QStyle::SP_BrowserReload, frame.buttonBar)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar))
{
    setObjectName(QStringLiteral("frmCheckOuts"));
    setWindowTitle(QStringLiteral("Outstanding Check-outs"));
    setFixedClientSize(QSize(900, 540));

    lvwCheckOuts->setObjectName(QStringLiteral("lvwCheckOuts"));
    lvwCheckOuts->setAccessibleName(QStringLiteral("Outstanding Check-outs"));
    lvwCheckOuts->setHorizontalHeaderLabels({QStringLiteral("Document No"), QStringLiteral("Filename"),
                                             QStringLiteral("Category"), QStringLiteral("Held By"),
                                             QStringLiteral("Since"), QStringLiteral("Exported To")});
    lvwCheckOuts->verticalHeader()->hide();
    // Each row is the font's height plus 6 pixels of padding.
    lvwCheckOuts->verticalHeader()->setDefaultSectionSize(lvwCheckOuts->fontMetrics().height() + 6);
    lvwCheckOuts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwCheckOuts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwCheckOuts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwCheckOuts->setWordWrap(false);
    QHeaderView* header = lvwCheckOuts->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(DocumentNo, 100);
    header->resizeSection(Filename, 180);
    header->resizeSection(Category, 130);
    header->resizeSection(HeldBy, 120);
    header->resizeSection(Since, 150);
    // The last column, Exported To, takes whatever width remains.
    header->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(frame.body);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lvwCheckOuts);

    btnRelease->setObjectName(QStringLiteral("btnRelease"));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addLeft(btnRelease);
    frame.addLeft(btnRefresh);
    frame.addRight(btnClose);

    using widgets::guarded;
    // The list is read each time the window is shown, not when it is built.
    connect(this, &Form::shown, this, guarded([this] { FillCheckOuts(); }));
    connect(btnRelease, &QPushButton::clicked, this, guarded([this] { btnReleaseClick(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guarded([this] { FillCheckOuts(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));

    if (!frmCheckOuts)
        frmCheckOuts = this;
}

TfrmCheckOuts::~TfrmCheckOuts()
{
    if (frmCheckOuts == this)
        frmCheckOuts = nullptr;
}

int TfrmCheckOuts::selectedRow() const
{
    // Whole-row single selection gives at most one row here; -1 means nothing is selected.
    const QModelIndexList rows = lvwCheckOuts->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmCheckOuts::FillCheckOuts()
{
    // Emptied before reading, so a refill never doubles the rows.
    lvwCheckOuts->setRowCount(0);
    try {
        data::StoredProcedure& query = dataModule().usp_q_Checked_Out_Documents;
        // Closed and reopened so each fill runs the procedure afresh.
        query.close();
        query.open();
        const QLocale locale;
        for (query.first(); !query.eof(); query.next()) {
            const int row = lvwCheckOuts->rowCount();
            lvwCheckOuts->insertRow(row);
            // A null or invalid time leaves the Since cell empty; a valid one is shown in local
            // time in the locale's short format.
            const QDateTime since = query.value(QStringLiteral("Checked_Out_At")).toDateTime();
            const QStringList texts{query.text(QStringLiteral("Document_No")),
                                    query.text(QStringLiteral("Document_Filename")),
                                    query.text(QStringLiteral("Category_Description")),
                                    query.text(QStringLiteral("User_Call_Name")),
                                    since.isValid() ? locale.toString(since.toLocalTime(), QLocale::ShortFormat)
                                                    : QString(),
                                    query.text(QStringLiteral("ImportList_Path"))};
            for (int column = 0; column < ColumnCount; ++column)
                lvwCheckOuts->setItem(row, column, new QTableWidgetItem(texts.at(column)));
            // Paths are often longer than their column.
            lvwCheckOuts->item(row, ExportedTo)->setToolTip(texts.at(ExportedTo));
            QTableWidgetItem* first = lvwCheckOuts->item(row, DocumentNo);
            first->setData(HolderRole, texts.at(HeldBy));
            // The user ID and row version are stored as raw values; btnReleaseClick converts them
            // to an int and a byte array for the request.
            first->setData(HolderIdRole, query.value(QStringLiteral("User_ID")));
            first->setData(RowVersionRole, query.value(QStringLiteral("Timestamp_1")));
        }
        query.close();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
}

void TfrmCheckOuts::btnReleaseClick()
{
    const int row = selectedRow();
    if (row < 0) {
        inform(QStringLiteral("Please select the check-out to release."));
        return;
    }
    DocumentOperations& operations = handedOver(m_operations);
    // Only one document operation may run at a time; a running one is reported and nothing is
    // asked.
    if (operations.isRunning()) {
        inform(DocumentOperations::operationRunningMessage());
        return;
    }
    const QTableWidgetItem* first = lvwCheckOuts->item(row, DocumentNo);
    // The document number comes from the first cell's text, where a non-numeric text gives 0
    // through toInt; the holder ID and row version are the values stored by FillCheckOuts.
    const ReleaseRequest request{first->text().toInt(), lvwCheckOuts->item(row, Filename)->text(),
                                 first->data(HolderIdRole).toInt(), first->data(RowVersionRole).toByteArray()};
    const QString holder = first->data(HolderRole).toString();
    const std::optional<QString> reason = platform::dialogs().inputText(
        QStringLiteral("Release Check-out"),
        QStringLiteral("Why is the check-out of %1 by %2 released? %2 will not be able to check this file in.")
            .arg(request.fileName, holder),
        QString());
    // A cancelled dialog gives no value and ends the release silently; a confirmed but empty
    // answer is caught next.
    if (!reason)
        return;
    // A reason made only of whitespace counts as none.
    if (reason->trimmed().isEmpty()) {
        inform(QStringLiteral("Please give a reason for releasing the check-out."));
        return;
    }
    // A copy of the session, so clearing its category here leaves the one currentSession returned
    // untouched.
    Session session = currentSession();
    // Logged in the document's own category, whichever the document window shows.
    session.currentCategoryNo.reset();
    QString status;
    // runWindowOperation takes a finished flag; this window keeps none, so a local one is passed
    // and then ignored.
    bool ignored = false;
    // The release's returned status fills the success message; when the helper reports failure the
    // method stops, with no refill and no message.
    if (!runWindowOperation(ignored, MessageIcon::Error,
                            [&](ProgressSink&) { status = operations.releaseCheckOut(session, request, *reason); }))
        return;
    // Refilled before the message, so the list already reflects the release when the message
    // shows.
    FillCheckOuts();
    inform(QStringLiteral("The check-out of %1 by %2 has been released; the document is %3 again.")
               .arg(request.fileName, holder, status));
}

void TfrmCheckOuts::btnCloseClick()
{
    close();
}

} // namespace documents
