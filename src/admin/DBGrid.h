#pragma once

#include <QColor>
#include <QIdentityProxyModel>
#include <QList>
#include <QTableView>

namespace data {
class DataSource;
}

namespace admin {

// One column of a grid: the field it shows and how.
struct GridColumn {
    QString field;
    QString title;
    Qt::Alignment alignment = Qt::AlignLeft; // of the cells; centred columns centre their title too
    int width = 64;                          // pixels; 64 is the grid's default
    QColor background = Qt::white;
};

// The grid's view of a data source: column titles, alignment and
// background by field, everything else straight from the shared model.
class GridColumnsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    GridColumnsModel(data::DataSource& source, QList<GridColumn> columns, QObject* parent = nullptr);

    // The source column showing this field, or -1.
    int columnOfField(const QString& field) const;
    const GridColumn* columnAt(int sourceColumn) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    data::DataSource& m_source;
    QList<GridColumn> m_columns;
};

// A read-only grid over a dataset's shared data source: it shows the given
// columns in their order, its highlighted row is the dataset's current row
// and moving the highlight moves the dataset. Cells are never edited in
// place: rows change only through the stored procedures.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void bind(data::DataSource& source, const QList<GridColumn>& columns);
    GridColumnsModel* columns() const { return m_columns; }

Q_SIGNALS:
    // A double-click anywhere on the grid, on a row or not.
    void gridDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showCurrentRow();
    void moveDataset(const QModelIndex& current);

    data::DataSource* m_source = nullptr;
    GridColumnsModel* m_columns = nullptr;
    int m_firstColumn = 0;
    bool m_following = false;
};

} // namespace admin
