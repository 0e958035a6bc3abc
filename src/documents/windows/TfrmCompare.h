#pragma once

#include "documents/operations/Comparison.h"
#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>

#include <atomic>
#include <memory>

class QLabel;
class QTableView;

namespace widgets {
class PictureButton;
}

namespace documents {

class ComparisonFiles;
class DocumentProcedures;
struct CompareItem;

// The rows of a text comparison, side by side: line number and text of the
// left file, then of the right one. Changed lines are coloured.
class DifferencesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LeftLine, LeftText, RightLine, RightText };

    using QAbstractTableModel::QAbstractTableModel;

    void setComparison(std::shared_ptr<const Comparison> comparison);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const Comparison> m_comparison;
};

// Two versions of a document, or a version and a file on disk, compared:
// text files line by line side by side with the changes highlighted and
// counted, other files by size and SHA-256. The comparison runs on a worker
// thread, so a large file keeps the window and the program responsive; the
// window shows "Comparing..." and the busy cursor meanwhile.
class TfrmCompare : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmCompare(QWidget* parent = nullptr);
    ~TfrmCompare() override;

    widgets::CommonFrame frame;
    QLabel* lblLeft;    // the left file: what it is, size, SHA-256, encoding
    QLabel* lblRight;   // the same for the right file
    QLabel* lblSummary; // identical or not, lines added and removed
    QTableView* grdDifferences;
    widgets::PictureButton* btnNextChange;
    widgets::PictureButton* btnClose;

    // Reads the stored items from the vault (on this thread, with the busy
    // cursor), then starts comparing; show the window afterwards. Throws
    // platform::Failure when an item cannot be read; the window then keeps
    // nothing of an earlier comparison.
    void compare(DocumentProcedures& steps, const CompareItem& left, const CompareItem& right);
    bool isComparing() const;
    // The finished comparison, or nullptr while it runs or after a failure.
    const Comparison* comparison() const { return m_comparison.get(); }

    // Moves to the first changed row below the current one, from the top
    // after the last.
    void btnNextChangeClick();
    void btnCloseClick();

private:
    struct Outcome;
    void finishComparing();
    void stopComparing();
    void showSide(QLabel* label, const ComparedSide& side, bool asText);

    DifferencesModel* m_model;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QFutureWatcher<std::shared_ptr<Outcome>>* m_watcher = nullptr;
    std::shared_ptr<const Comparison> m_comparison;
    bool m_busyCursor = false;
};

} // namespace documents
