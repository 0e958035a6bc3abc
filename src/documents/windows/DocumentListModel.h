#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

namespace data {
class Dataset;
}

namespace documents {

// Orders two list texts the way the document list sorts: character by
// character, a to z taken as A to Z and every other character by its code;
// a text that is the start of the other comes first. Negative, zero or
// positive like strcmp.
int compareListTexts(const QString& a, const QString& b);

// The rows of the document list as texts, one row per document of the
// category, in the columns Document No, Filename, File Size, Status, Last
// Accessed and User. The rows are taken from the query when the list is
// filled, so scrolling and sorting never go back to it. A plain table model:
// the view draws only what is visible, however many rows there are.
class DocumentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DocumentNo, Filename, FileSize, Status, LastAccessed, User, ColumnCount };
    using RowTexts = std::array<QString, ColumnCount>;

    explicit DocumentListModel(QObject* parent = nullptr);

    static QString columnCaption(int column);

    // One list row. "Last Accessed" is written in the locale's date and
    // time format the first time it is needed (shown, sorted or read):
    // formatting dates is the costly part of filling a long list, and only
    // the rows on screen need it to show.
    class Row {
    public:
        Row() = default;
        Row(RowTexts texts, QVariant accessed = {});

        const QString& text(int column) const;
        // Every text, "Last Accessed" written.
        const RowTexts& texts() const;

    private:
        mutable RowTexts m_texts;
        mutable QVariant m_accessed; // null once written, or when there is no date
    };

    // Reads list rows from the document query: its fields are looked up
    // once, then each row is made from its values.
    class RowReader {
    public:
        explicit RowReader(const data::Dataset& documents);
        Row operator()(int row) const;

    private:
        const data::Dataset& m_documents;
        std::array<int, ColumnCount> m_fields;
    };

    void clear();
    void setRows(QList<Row> rows);
    QString text(int row, int column) const;

    // Sorts every row ascending by lessThan; rows that compare equal keep
    // their order. Selections and persistent indexes stay on their rows.
    void sortRows(const std::function<bool(const Row&, const Row&)>& lessThan);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Row> m_rows;
};

} // namespace documents
