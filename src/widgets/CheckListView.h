#pragma once

#include <QTableWidget>

namespace widgets {

// A list in report style whose rows carry a check box in their first
// column. Space ticks or clears the current row's box wherever the row's
// focus is; to assistive technology each box is a checkable cell whose
// toggle action ticks it, as a click does.
class CheckListView : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int checkColumn = 0;

    CheckListView(int rows, int columns, QWidget* parent = nullptr);

    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // Ticks a clear box and clears a ticked one.
    void toggleChecked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tellCheckChanged(const QModelIndex& index);
};

} // namespace widgets
