/*
 * Gives CheckListView, a table widget with a check column, its own accessibility. On first
 * construction a factory is installed that builds a CheckListAccessible for every CheckListView.
 * That interface exposes the table with header cells and data cells as CheckListCell objects. The
 * cells report check state and offer a toggle action that goes through the view's toggleChecked().
 * Cells are made on demand, registered with QAccessible and cached by row and column until rows or
 * columns change. On the view side, Space toggles the current row's box, and each check change in
 * the check column raises an accessibility state-change event for that box.
 */
#include "widgets/CheckListView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

namespace widgets {

namespace {

// The accessibility of a check list: a table whose cells say what they
// show, and whose first cell in a row is a check box to assistive
// technology. Qt's own table cells know no check state, and their toggle
// action selects the row instead of ticking its box.
//
// Children are numbered as the item views number them in their focus and
// selection events: a row of headers first, and a header cell before each
// row, present in the count even while the headers are hidden.

class CheckListAccessible;

// Identified only by view, row and column; it reads everything live from the model. The view is
// held by QPointer, so the cell turns invalid once the view is deleted.
class CheckListCell : public QAccessibleInterface,
                      public QAccessibleTableCellInterface,
                      public QAccessibleActionInterface {
public:
    // Row -1 is the column headers, column -1 the row headers.
    CheckListCell(QTableView* view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    // Only upper bounds are checked, because negative row or column numbers stand for header
    // cells.
    bool isValid() const override
    {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount() &&
               m_column < m_view->model()->columnCount();
    }
    // Cells are not QObjects; the view's interface stands for them.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    // Name maps to the display text and Description to the tooltip; other kinds give an empty
    // string. The corner cell (−1, −1) has no text.
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return QString();
        const int role = kind == QAccessible::Name          ? Qt::DisplayRole
                         : kind == QAccessible::Description ? Qt::ToolTipRole
                                                            : -1;
        if (role < 0)
            return QString();
        if (isColumnHeader())
            return m_column < 0 ? QString() : m_view->model()->headerData(m_column, Qt::Horizontal, role).toString();
        if (isRowHeader())
            return m_view->model()->headerData(m_row, Qt::Vertical, role).toString();
        return index().data(role).toString();
    }

    // Rectangles are in global screen coordinates. A header cell's rectangle comes from its
    // section's position within the header viewport; the corner cell and cells of a hidden header
    // get an empty rectangle.
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        if (isColumnHeader() || isRowHeader()) {
            const QHeaderView* header = isColumnHeader() ? m_view->horizontalHeader() : m_view->verticalHeader();
            const int section = isColumnHeader() ? m_column : m_row;
            if (header->isHidden() || section < 0)
                return QRect();
            const QPoint origin = header->viewport()->mapToGlobal(QPoint(0, 0));
            return isColumnHeader() ? QRect(origin.x() + header->sectionViewportPosition(section), origin.y(),
                                            header->sectionSize(section), header->height())
                                    : QRect(origin.x(), origin.y() + header->sectionViewportPosition(section),
                                            header->width(), header->sectionSize(section));
        }
        // visualRect() is in viewport coordinates, so it is shifted by the viewport's global
        // origin.
        return m_view->visualRect(index()).translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        if (isColumnHeader())
            return QAccessible::ColumnHeader;
        if (isRowHeader())
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    // Header cells report only whether their header is hidden. Data cells report their enabled,
    // selection, focus and check state, computed from the item flags, the selection model and the
    // current index.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (isColumnHeader() || isRowHeader()) {
            state.invisible = (isColumnHeader() ? m_view->horizontalHeader() : m_view->verticalHeader())->isHidden();
            return state;
        }
        const QModelIndex cell = index();
        const Qt::ItemFlags flags = cell.flags();
        if (!(flags & Qt::ItemIsEnabled))
            state.disabled = true;
        if (flags & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
            state.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
            state.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(cell);
        state.focused = m_view->currentIndex() == cell;
        if (flags & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            // A partially checked box reports checkStateMixed and not checked.
            const auto check = Qt::CheckState(cell.data(Qt::CheckStateRole).toInt());
            state.checked = check == Qt::Checked;
            state.checkStateMixed = check == Qt::PartiallyChecked;
        }
        // Cells scrolled out of the viewport are reported invisible.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(cell)))
            state.invisible = true;
        return state;
    }

    // Only the table cell and action interfaces are offered; every other interface type gets null.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && !isColumnHeader() && !isRowHeader() && m_view->selectionModel() &&
               m_view->selectionModel()->isSelected(index());
    }
    // Defined after CheckListAccessible, since it reaches the header cell through the table's
    // child().
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    // Row headers are never reported for a cell.
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // A single action, toggle, and only for enabled checkable data cells.
    QStringList actionNames() const override { return isCheckable() ? QStringList{toggleAction()} : QStringList(); }

    void doAction(const QString& actionName) override
    {
        if (actionName != toggleAction() || !isCheckable())
            return;
        // Goes through the view, the same path as the Space key, so the check change raises its
        // accessibility event.
        if (auto* list = qobject_cast<CheckListView*>(m_view.data()))
            list->toggleChecked(m_row);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        // Space is the key that toggles in keyPressEvent.
        return actionName == toggleAction() && isCheckable() ? QStringList{QStringLiteral("Space")} : QStringList();
    }

private:
    // Row −1 is the whole header row, the corner (−1, −1) included.
    bool isColumnHeader() const { return m_row < 0; }
    bool isRowHeader() const { return m_row >= 0 && m_column < 0; }
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }
    bool isCheckable() const
    {
        return isValid() && !isColumnHeader() && !isRowHeader() && (index().flags() & Qt::ItemIsUserCheckable) &&
               (index().flags() & Qt::ItemIsEnabled);
    }

    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
};

// The table interface of a CheckListView. It owns the cell interfaces it registered and deletes
// them when it is destroyed or when the model's shape changes.
class CheckListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CheckListAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~CheckListAccessible() override { forgetCells(); }

    // The static cast holds because the factory creates this class only for CheckListView objects.
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    QAbstractItemModel* model() const { return view()->model(); }

    bool isValid() const override { return QAccessibleWidget::isValid() && model(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The header row and header column are always counted: 3 rows and 2 columns give 4·3 = 12
    // children. An invalid table has none.
    int childCount() const override { return isValid() ? (rowCount() + 1) * (columnCount() + 1) : 0; }

    QAccessibleInterface* child(int childIndex) const override
    {
        if (childIndex < 0 || childIndex >= childCount())
            return nullptr;
        const int width = columnCount() + 1;
        // Turns a flat index into a position. With width 3, child 4 is cell (0, 0) and child 0 is
        // the corner (−1, −1).
        return cell(childIndex / width - 1, childIndex % width - 1);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only cells whose parent is this table have an index here.
        if (!child || child->parent() != this)
            return -1;
        auto* cellInterface = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cellInterface)
            return -1;
        // Inverse of child(): with 2 columns, cell (0, 0) gives 1·3 + 0 + 1 = 4.
        return (cellInterface->rowIndex() + 1) * (columnCount() + 1) + cellInterface->columnIndex() + 1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid())
            return nullptr;
        // Maps the global point into the viewport; points over headers hit no index and give null.
        const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(inViewport);
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cell(current.row(), current.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Only data cells are reachable here; header cells come only through child().
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return row >= 0 && column >= 0 && row < rowCount() && column < columnCount() ? cell(row, column) : nullptr;
    }

    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selectedIndexes())
            cells << cell(index.row(), index.column());
        return cells;
    }

    QString columnDescription(int column) const override
    {
        // A column description is given even when the horizontal header is hidden; a row
        // description is empty while the vertical header is hidden.
        return model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override
    {
        return view()->verticalHeader()->isHidden() ? QString() : model()->headerData(row, Qt::Vertical).toString();
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return model() ? model()->columnCount() : 0; }
    int rowCount() const override { return model() ? model()->rowCount() : 0; }

    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (view()->selectionModel()) {
            for (const QModelIndex& index : view()->selectionModel()->selectedColumns())
                columns << index.column();
        }
        return columns;
    }

    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (view()->selectionModel()) {
            for (const QModelIndex& index : view()->selectionModel()->selectedRows())
                rows << index.row();
        }
        // Sorted so that rows are reported in ascending order whatever order the selection model
        // keeps them in.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    bool isColumnSelected(int column) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row);
    }

    // In single selection the row replaces the selection; in other modes it is added. The Rows
    // flag widens column 0 to the whole row.
    bool selectRow(int row) override
    {
        if (!canSelect() || row < 0 || row >= rowCount())
            return false;
        const auto mode = view()->selectionMode() == QAbstractItemView::SingleSelection
                              ? QItemSelectionModel::ClearAndSelect
                              : QItemSelectionModel::Select;
        view()->selectionModel()->select(model()->index(row, 0), mode | QItemSelectionModel::Rows);
        return true;
    }

    bool unselectRow(int row) override
    {
        if (!canSelect() || row < 0 || row >= rowCount())
            return false;
        view()->selectionModel()->select(model()->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }

    // The rows are what is chosen, never a column on its own.
    bool selectColumn(int) override { return false; }
    // Always refuses, like selectColumn().
    bool unselectColumn(int) override { return false; }

    // Only changes other than DataChanged clear the cache.
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Changed texts or check marks are read afresh from the cells as they
        // are; rows that came or went renumber them all.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetCells();
    }

private:
    // A cached id counts only while QAccessible still holds its interface; if that interface was
    // deleted elsewhere, a new cell is made and its id replaces the old one.
    QAccessibleInterface* cell(int row, int column) const
    {
        const std::pair<int, int> key(row, column);
        if (const auto known = m_cells.constFind(key); known != m_cells.cend()) {
            if (QAccessibleInterface* kept = QAccessible::accessibleInterface(*known))
                return kept;
        }
        auto* made = new CheckListCell(view(), row, column);
        // The registry owns the new cell from here on; forgetCells() deletes it through its id.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    void forgetCells()
    {
        // Deletes every registered cell; ids whose interfaces are already gone are left to
        // QAccessible to handle.
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // Selection is possible only with a selection model and a mode other than NoSelection.
    bool canSelect() const
    {
        return view()->selectionModel() && view()->selectionMode() != QAbstractItemView::NoSelection;
    }

    QModelIndexList selectedIndexes() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }

    // mutable so that the const lookup methods can fill the cache.
    mutable QHash<std::pair<int, int>, QAccessible::Id> m_cells;
};

// Returns the one column header cell of a data cell. It is empty for header cells, for invalid
// cells and while the horizontal header is hidden.
QList<QAccessibleInterface*> CheckListCell::columnHeaderCells() const
{
    if (!isValid() || m_column < 0 || m_view->horizontalHeader()->isHidden())
        return {};
    QAccessibleInterface* table = parent();
    // The header row is child 0 of the table, with the corner first.
    QAccessibleInterface* header = table ? table->child(m_column + 1) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

// Matches on the class name the view reports; null for any other class leaves it to other
// factories or Qt's default.
QAccessibleInterface* checkListFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("widgets::CheckListView") && object && object->isWidgetType())
        return new CheckListAccessible(static_cast<CheckListView*>(object));
    return nullptr;
}

} // namespace

CheckListView::CheckListView(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    // The static is initialised once per process, so the factory is installed only on the first
    // construction.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(checkListFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Skips changes while accessibility is off and ranges that miss the check column. An empty
    // roles list means every role may have changed.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                if (!QAccessible::isActive() || topLeft.column() > checkColumn || bottomRight.column() < checkColumn)
                    return;
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                // One state-change event per row in the changed range.
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    tellCheckChanged(model()->index(row, checkColumn));
            });
}

// A row without an item, or out of range, counts as unchecked.
bool CheckListView::isChecked(int row) const
{
    const QTableWidgetItem* box = item(row, checkColumn);
    return box && box->checkState() == Qt::Checked;
}

// Rows without an item are left as they are. Setting the state emits the model's dataChanged,
// which raises the accessibility event.
void CheckListView::setChecked(int row, bool checked)
{
    if (QTableWidgetItem* box = item(row, checkColumn))
        box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Only an enabled, user-checkable box can be flipped; other rows stay as they are.
void CheckListView::toggleChecked(int row)
{
    const QTableWidgetItem* box = item(row, checkColumn);
    if (box && (box->flags() & Qt::ItemIsUserCheckable) && (box->flags() & Qt::ItemIsEnabled))
        setChecked(row, !isChecked(row));
}

void CheckListView::keyPressEvent(QKeyEvent* event)
{
    // Space ticks the row's box from any of its columns, as in a list whose
    // check box belongs to the whole row; with Ctrl it still selects.
    const bool space = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    // Only a plain Space with a current cell toggles; any modifier, or no current cell, leaves the
    // key to the table.
    if (space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        toggleChecked(currentIndex().row());
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void CheckListView::tellCheckChanged(const QModelIndex& index)
{
    // Goes through the table interface, so the event carries the same cached cell that assistive
    // technology already holds.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* box = table ? table->cellAt(index.row(), index.column()) : nullptr;
    if (!box)
        return;
    // Only the checked flag is marked as changed; the new value is read from the cell's state().
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(box, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace widgets
