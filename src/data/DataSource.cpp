/*
 * Presents one Dataset as a flat Qt table model: each column shows one dataset field and each row
 * one visible record. Every rowsReset from the dataset becomes a full model reset, so views
 * re-read counts and cells.
 */
#include "data/DataSource.h"

#include "data/Dataset.h"

namespace data {

DataSource::DataSource(Dataset& dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(&dataset)
{
    // Column i shows field i; this list is built once, here.
    for (int i = 0; i < dataset.fields().size(); ++i)
        m_columns.append(i);
    // Row count and every cell can change on a dataset reset, so views are told to drop everything
    // rather than receive row-level signals.
    connect(&dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int DataSource::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

int DataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_dataset->recordCount();
}

int DataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = fieldOfColumn(index.column());
    // Display and accessibility text come from the dataset's formatted text, while editors get the
    // raw stored value.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_dataset->displayText(index.row(), field);
    if (role == Qt::EditRole)
        return m_dataset->valueAt(index.row(), field);
    return {};
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = fieldOfColumn(section);
    // A section with no mapped field gets an empty header.
    return field >= 0 ? QVariant(m_dataset->fields()[field].name) : QVariant();
}

} // namespace data
