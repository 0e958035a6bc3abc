/*
 * GridColumnsModel wraps a data source as an identity proxy. It adds titles, alignments and
 * backgrounds, found by field name for the listed columns, and takes all other data from the
 * source. DBGrid::bind installs the proxy, hides source columns that are not listed, then reorders
 * and sizes the listed ones. After that, the grid's selection and the dataset's current row follow
 * each other both ways. showCurrentRow sets m_following while it moves the selection, so
 * moveDataset does not send that move back to the dataset.
 */
#include "admin/DBGrid.h"

#include "data/DataSource.h"
#include "data/Dataset.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <utility>

namespace admin {

GridColumnsModel::GridColumnsModel(data::DataSource& source, QList<GridColumn> columns, QObject* parent)
    : QIdentityProxyModel(parent),
      m_source(source),
      m_columns(std::move(columns))
{
    setSourceModel(&source);
}

int GridColumnsModel::columnOfField(const QString& field) const
{
    // Turns the field name into a dataset field index, then scans the source columns for the one
    // showing it. An unknown field returns -1 without scanning.
    const int index = m_source.dataset().fieldIndex(field);
    for (int column = 0; index >= 0 && column < m_source.columnCount(); ++column) {
        if (m_source.fieldOfColumn(column) == index)
            return column;
    }
    return -1;
}

const GridColumn* GridColumnsModel::columnAt(int sourceColumn) const
{
    // A linear search that runs for every cell's alignment and background; the first listed column
    // with a matching field wins.
    for (const GridColumn& column : m_columns) {
        if (columnOfField(column.field) == sourceColumn)
            return &column;
    }
    return nullptr;
}

QVariant GridColumnsModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && (role == Qt::TextAlignmentRole || role == Qt::BackgroundRole)) {
        const GridColumn* column = columnAt(index.column());
        // Unlisted columns get no alignment or background; bind hides them anyway.
        if (!column)
            return {};
        if (role == Qt::BackgroundRole)
            return column->background;
        // Vertical centring is added to the column's own alignment; for example, AlignHCenter
        // becomes AlignHCenter | AlignVCenter.
        return QVariant::fromValue(column->alignment | Qt::AlignVCenter);
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant GridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const GridColumn* column = columnAt(section);
        if (column && role == Qt::DisplayRole)
            return column->title;
        if (column && role == Qt::TextAlignmentRole)
            return QVariant::fromValue((column->alignment == Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    setWordWrap(false);
}

void DBGrid::bind(data::DataSource& source, const QList<GridColumn>& columns)
{
    m_source = &source;
    m_columns = new GridColumnsModel(source, columns, this);
    setModel(m_columns);

    // The source column of the first listed field holds the cell that showCurrentRow makes
    // current. A field that is not found falls back to column 0.
    m_firstColumn = columns.isEmpty() ? 0 : std::max(0, m_columns->columnOfField(columns.first().field));
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < m_columns->columnCount(); ++column)
        setColumnHidden(column, m_columns->columnAt(column) == nullptr);
    for (int position = 0; position < columns.size(); ++position) {
        const int column = m_columns->columnOfField(columns[position].field);
        if (column < 0)
            continue;
        // Moves each listed column to its place in the list, so the second GridColumn ends at
        // visual index 1; fields that are not found are skipped.
        header->moveSection(header->visualIndex(column), position);
        setColumnWidth(column, columns[position].width);
    }

    // A model reset drops the selection, so the dataset's current row is selected again.
    connect(m_columns, &QAbstractItemModel::modelReset, this, &DBGrid::showCurrentRow);
    connect(&source.dataset(), &data::Dataset::currentChanged, this, &DBGrid::showCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DBGrid::moveDataset);
    showCurrentRow();
}

void DBGrid::showCurrentRow()
{
    if (!m_source)
        return;
    const int row = m_source->dataset().currentRow();
    const QModelIndex index = row >= 0 ? m_columns->index(row, m_firstColumn) : QModelIndex();
    m_following = true;
    if (index.isValid()) {
        // Makes the cell current, selects its whole row and scrolls it into view.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        // With no current row, for instance in an empty or closed dataset, nothing stays selected.
        selectionModel()->clear();
    }
    m_following = false;
}

void DBGrid::moveDataset(const QModelIndex& current)
{
    // Ignores changes made by showCurrentRow and cleared selections, so a move of the dataset does
    // not come back as a second move.
    if (m_following || !m_source || !current.isValid())
        return;
    m_source->dataset().moveTo(current.row());
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handling runs first, so the clicked row is already current and the dataset already
    // moved when gridDoubleClicked is emitted.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT gridDoubleClicked();
}

} // namespace admin
