/*
 * Shows two document versions side by side. DifferencesModel exposes a Comparison's aligned rows
 * as four columns, a line number and a text for each side, with removed, added and missing-line
 * backgrounds. compare reads both files on the GUI thread, then runs compareFiles on a worker
 * through QtConcurrent while a QFutureWatcher waits for it; finishComparing then fills the side
 * labels, the summary and the grid. stopComparing comes before any new comparison and before
 * teardown: it sets the shared cancel flag, detaches the watcher and restores the busy cursor.
 * Next Change moves to the next run of changed rows, wrapping to the top.
 */
#include "documents/windows/TfrmCompare.h"

#include "documents/codec/FileSize.h"
#include "documents/operations/ComparisonFiles.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/PictureButton.h"

#include <QColor>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QtConcurrent/QtConcurrentRun>

namespace documents {

namespace {

// Backgrounds for changed rows: the left side shown as removed, the right side as added, and the
// empty side of a one-sided row greyed.
const QColor RemovedColour(255, 220, 218);
const QColor AddedColour(214, 245, 214);
const QColor NoLineColour(238, 238, 238);

} // namespace

// --- DifferencesModel ----------------------------------------------------------

void DifferencesModel::setComparison(std::shared_ptr<const Comparison> comparison)
{
    beginResetModel();
    // A comparison that is not text gives an empty model, since only text comparisons have rows to
    // show; the reset makes the view drop its rows and header labels.
    m_comparison = comparison && comparison->asText ? std::move(comparison) : nullptr;
    endResetModel();
}

int DifferencesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_comparison ? 0 : int(m_comparison->rows.size());
}

int DifferencesModel::columnCount(const QModelIndex& parent) const
{
    // Two columns per side: its line number and its text.
    return parent.isValid() ? 0 : 4;
}

QVariant DifferencesModel::data(const QModelIndex& index, int role) const
{
    if (!m_comparison || !index.isValid() || index.row() >= m_comparison->rows.size())
        return {};
    const DiffRow& row = m_comparison->rows.at(index.row());
    const bool leftSide = index.column() == LeftLine || index.column() == LeftText;
    // Each DiffRow pairs a left and a right line index; a negative index means that side has no
    // line in this row.
    const int line = leftSide ? row.left : row.right;
    const bool isNumber = index.column() == LeftLine || index.column() == RightLine;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (line < 0)
            return {};
        if (isNumber)
            return QString::number(line + 1);
        {
            // A view cell shows a tab as a box; four spaces read as in an editor.
            QString text = (leftSide ? m_comparison->left.lines : m_comparison->right.lines).at(line);
            return text.replace(u'\t', QStringLiteral("    "));
        }
    case Qt::BackgroundRole:
        // Unchanged rows keep the view's default background; in a changed row a side with no line
        // is grey, otherwise left is the removed colour and right the added one.
        if (row.kind == DiffRow::Kind::Same)
            return {};
        if (line < 0)
            return NoLineColour;
        return leftSide ? RemovedColour : AddedColour;
    case Qt::ForegroundRole:
        return isNumber ? QVariant(QColor(Qt::darkGray)) : QVariant();
    case Qt::TextAlignmentRole:
        return isNumber ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant DifferencesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is given: no vertical header and no other roles.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case LeftLine:
    case RightLine:
        return QStringLiteral("Line");
    case LeftText:
        // Text columns are headed by each side's label, and are empty while there is no
        // comparison.
        return m_comparison ? m_comparison->left.label : QString();
    case RightText:
        return m_comparison ? m_comparison->right.label : QString();
    default:
        return {};
    }
}

// --- TfrmCompare ---------------------------------------------------------------

struct TfrmCompare::Outcome {
    // The worker fills comparison on success and failure when compareFiles throws; finishComparing
    // tests failure first.
    std::shared_ptr<Comparison> comparison;
    QString failure;
};

TfrmCompare::TfrmCompare(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Compare Versions"), widgets::CommonFrame::Bands::TitleAndButtons),
      lblLeft(new QLabel(frame.body)),
      lblRight(new QLabel(frame.body)),
      lblSummary(new QLabel(frame.body)),
      grdDifferences(new QTableView(frame.body)),
      btnNextChange(new widgets::PictureButton(QStringLiteral("Next Change"), QStyle::SP_ArrowDown, QSize(121, 39),
                                               frame.buttonBar)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar)),
      m_model(new DifferencesModel(this))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare Versions"));
    // Side by side needs room; unlike the fixed dialogs, this one may grow.
    resize(1000, 680);

    for (QLabel* label : {lblLeft, lblRight, lblSummary}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    lblLeft->setObjectName(QStringLiteral("lblLeft"));
    lblRight->setObjectName(QStringLiteral("lblRight"));
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblLeft->setAccessibleName(QStringLiteral("Left file"));
    lblRight->setAccessibleName(QStringLiteral("Right file"));
    lblSummary->setAccessibleName(QStringLiteral("Result"));
    // A little smaller than the window's text, so that a SHA-256 in hex fits
    // on one line beside its name in either half.
    QFont sideFont = lblLeft->font();
    // 80% of the label's point size, so 10 pt becomes 8 pt.
    sideFont.setPointSizeF(sideFont.pointSizeF() * 0.8);
    lblLeft->setFont(sideFont);
    lblRight->setFont(sideFont);
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);

    grdDifferences->setObjectName(QStringLiteral("grdDifferences"));
    grdDifferences->setAccessibleName(QStringLiteral("Differences"));
    grdDifferences->setModel(m_model);
    // A fixed-pitch font keeps indentation and columns of text lined up between the two sides.
    grdDifferences->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grdDifferences->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDifferences->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDifferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDifferences->setWordWrap(false);
    grdDifferences->setShowGrid(false);
    grdDifferences->setTabKeyNavigation(false);
    grdDifferences->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing has to measure every one
    // of a large file's lines.
    grdDifferences->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdDifferences->verticalHeader()->setDefaultSectionSize(grdDifferences->fontMetrics().height() + 2);
    QHeaderView* header = grdDifferences->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wide enough for seven digits plus 8 pixels, so line numbers up to 9,999,999 fit without
    // resizing.
    const int numberWidth = grdDifferences->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8;
    for (int column : {DifferencesModel::LeftLine, DifferencesModel::RightLine}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, numberWidth);
    }
    // The two text columns share the remaining width equally.
    for (int column : {DifferencesModel::LeftText, DifferencesModel::RightText})
        header->setSectionResizeMode(column, QHeaderView::Stretch);

    auto* layout = new QGridLayout(frame.body);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(lblLeft, 0, 0);
    layout->addWidget(lblRight, 0, 1);
    layout->addWidget(lblSummary, 1, 0, 1, 2);
    layout->addWidget(grdDifferences, 2, 0, 1, 2);
    // Only the grid row stretches; the labels keep their natural height.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    btnNextChange->setObjectName(QStringLiteral("btnNextChange"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Stays disabled until a text comparison with changes has finished.
    btnNextChange->setEnabled(false);
    frame.addLeft(btnNextChange);
    frame.addRight(btnClose);

    using widgets::guarded;
    connect(btnNextChange, &QPushButton::clicked, this, guarded([this] { btnNextChangeClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);
}

TfrmCompare::~TfrmCompare()
{
    // Cancels any running worker and restores the cursor before the window goes.
    stopComparing();
}

void TfrmCompare::compare(DocumentProcedures& steps, const CompareItem& left, const CompareItem& right)
{
    // Any comparison still running is cancelled and disowned first, so its result can never land
    // in this new one.
    stopComparing();
    m_comparison.reset();
    m_model->setComparison(nullptr);
    // A previous non-text result may have hidden the grid.
    grdDifferences->show();
    btnNextChange->setEnabled(false);
    lblLeft->setText(left.label);
    lblRight->setText(right.label);
    lblSummary->setText(QStringLiteral("Reading the files..."));

    std::shared_ptr<ComparisonFiles> files;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Reading happens here on the GUI thread under a wait cursor; on any failure the cursor is
    // restored, the summary is cleared and the exception goes on to the caller.
    try {
        files = std::make_shared<ComparisonFiles>(steps, left, right);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        lblSummary->setText(QString());
        throw;
    }
    QGuiApplication::restoreOverrideCursor();

    lblSummary->setText(QStringLiteral("Comparing..."));
    // The busy cursor is set for the background work; m_busyCursor records it so stopComparing
    // restores it exactly once.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    m_busyCursor = true;
    // A fresh flag for each comparison, so setting an old one cannot cancel the new run.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    m_watcher = new QFutureWatcher<std::shared_ptr<Outcome>>(this);
    // The watcher is owned by the window and lives on its thread, so finishComparing runs where it
    // may touch widgets.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] { widgets::runGuarded([this] { finishComparing(); }); });
    // The worker keeps the files and the flag alive for as long as it runs,
    // even when the window has moved on to another comparison.
    m_watcher->setFuture(QtConcurrent::run([files, cancelled = m_cancelled] {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->comparison = std::make_shared<Comparison>(compareFiles(files->left, files->right, cancelled.get()));
        } catch (const std::bad_alloc&) {
            outcome->failure = QStringLiteral("There is not enough memory to compare these files.");
        } catch (const std::exception& error) {
            outcome->failure = platform::messageOf(error);
        }
        return outcome;
    }));
}

bool TfrmCompare::isComparing() const
{
    // True from the start of a worker until finishComparing or stopComparing clears the watcher.
    return m_watcher != nullptr;
}

void TfrmCompare::stopComparing()
{
    if (m_watcher) {
        // The worker may still be running: the flag asks compareFiles to stop, and disconnecting
        // keeps its finished signal from reaching this window.
        m_cancelled->store(true);
        m_watcher->disconnect(this);
        // Deleted later rather than now, because this can run inside the watcher's own finished
        // signal through finishComparing.
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    // exchange reads and clears the flag in one step, so a second call never pops another override
    // cursor.
    if (std::exchange(m_busyCursor, false))
        QGuiApplication::restoreOverrideCursor();
}

void TfrmCompare::finishComparing()
{
    // The result is taken before stopComparing releases the watcher.
    const std::shared_ptr<Outcome> outcome = m_watcher->result();
    stopComparing();
    // A failure goes to both the summary and a dialog; the side labels keep the names set by
    // compare.
    if (!outcome->failure.isEmpty()) {
        lblSummary->setText(outcome->failure);
        platform::dialogs().message(outcome->failure, platform::MessageIcon::Error);
        return;
    }
    m_comparison = outcome->comparison;
    const Comparison& result = *m_comparison;
    showSide(lblLeft, result.left, result.asText);
    showSide(lblRight, result.right, result.asText);
    QString summary = result.summary();
    // A non-text result that differs explains how it was compared, using the comparison's own note
    // when it has one; identical files need no explanation.
    if (!result.asText && !result.identical)
        summary += result.note.isEmpty()
                       ? QStringLiteral(" They are not both text, so they are compared by size and SHA-256 only.")
                       : u' ' + result.note;
    lblSummary->setText(summary);
    m_model->setComparison(m_comparison);
    // The grid shows only for text comparisons.
    grdDifferences->setVisible(result.asText);
    // Enabled only for text with added or removed lines, and then the first change is selected at
    // once.
    btnNextChange->setEnabled(result.asText && (result.linesAdded > 0 || result.linesRemoved > 0));
    if (btnNextChange->isEnabled())
        btnNextChangeClick();
}

void TfrmCompare::showSide(QLabel* label, const ComparedSide& side, bool asText)
{
    // The byte count uses the locale's digit grouping, so 1234567 shows as 1,234,567 in an English
    // locale.
    QString text = side.label + u'\n' +
                   QStringLiteral("%1 (%2 bytes)").arg(FormatFileSize(quint64(side.size)), QLocale().toString(side.size));
    if (asText)
        text += QStringLiteral(", %1 lines of %2 text").arg(QLocale().toString(side.lines.size()), side.encoding);
    text += QStringLiteral("\nSHA-256 ") + side.sha256;
    label->setText(text);
}

void TfrmCompare::btnNextChangeClick()
{
    if (!m_comparison)
        return;
    const QList<DiffRow>& rows = m_comparison->rows;
    // With no current row the search starts at row 0.
    const int from = grdDifferences->currentIndex().isValid() ? grdDifferences->currentIndex().row() : -1;
    // Past the change the cursor is in, then on to the next one.
    int row = from + 1;
    // Inside a change the rest of that change is skipped first: with kinds Same, changed, changed,
    // Same, changed and current row 1, row moves to 3, then the next loop passes the Same row to
    // 4.
    while (from >= 0 && rows.at(from).kind != DiffRow::Kind::Same && row < rows.size() &&
           rows.at(row).kind != DiffRow::Kind::Same)
        ++row;
    while (row < rows.size() && rows.at(row).kind == DiffRow::Kind::Same)
        ++row;
    // No change lies after the current one, so the search wraps to the first change from the top.
    if (row >= rows.size()) {
        row = 0;
        while (row < rows.size() && rows.at(row).kind == DiffRow::Kind::Same)
            ++row;
    }
    // No change at all: the selection is left as it is.
    if (row >= rows.size())
        return;
    // Setting the left text cell selects its whole row, which is then centred in the view.
    const QModelIndex index = m_model->index(row, DifferencesModel::LeftText);
    grdDifferences->setCurrentIndex(index);
    grdDifferences->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TfrmCompare::btnCloseClick()
{
    // Stopped before the data is dropped, so a running worker is cancelled rather than left
    // computing.
    stopComparing();
    // A large comparison holds several times its files' size; it goes with
    // the window.
    m_model->setComparison(nullptr);
    m_comparison.reset();
    close();
}

} // namespace documents
