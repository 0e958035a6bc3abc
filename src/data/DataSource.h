#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace data {

class Dataset;

// Binds a dataset to views: one table model per dataset, shared by every view
// bound to it. The model's rows are the dataset's visible rows, and the
// dataset's cursor is the model's current row.
class DataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSource(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return *m_dataset; }
    // The dataset field shown in a column; -1 for none.
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Dataset* m_dataset;
    QList<int> m_columns;
};

} // namespace data
