/*
 * Holds the document list as six-column text rows and serves them to a Qt table view. RowReader
 * looks up the query's fields once and turns each query row into a Row, keeping the date-time
 * value unformatted. Row::text formats that value on first use and caches the result in its
 * mutable texts. setRows replaces every row through a model reset. sortRows reorders rows by index
 * with a stable sort, then moves persistent indexes to the rows' new positions.
 */
#include "documents/windows/DocumentListModel.h"

#include "data/Dataset.h"
#include "platform/Failure.h"

#include <algorithm>
#include <numeric>

namespace documents {

namespace {

// Upper-cases only the ASCII letters a to z by subtracting the distance between a and A (32), so
// 'q' becomes 'Q'; every other UTF-16 unit, accented letters included, comes back unchanged.
char16_t folded(QChar c)
{
    const char16_t code = c.unicode();
    return code >= u'a' && code <= u'z' ? char16_t(code - (u'a' - u'A')) : code;
}

// The query's field behind each column.
constexpr std::array<const char*, DocumentListModel::ColumnCount> columnFields{
    "Document_No", "Document_Filename", "Document_File_Size", "Document_Status", "Timestamp", "User_Call_Name"};

// Status and Last Accessed are centred, every other column is left-aligned and vertically centred;
// the flags are wrapped as an int, the form TextAlignmentRole takes, for both cells and headers.
QVariant alignmentOf(int column)
{
    const bool centred = column == DocumentListModel::Status || column == DocumentListModel::LastAccessed;
    return QVariant(int(centred ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignLeft | Qt::AlignVCenter)));
}

} // namespace

int compareListTexts(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    // Only the shared prefix is compared, unit by unit: "abc" against "ABD" folds to ABC and ABD,
    // differs at index 2 and gives -1.
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = folded(a[i]);
        const char16_t y = folded(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common prefix equal the shorter text comes first, so "Doc" against "doc1" gives -1;
    // equal lengths give 0.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Each column's field index is resolved by name once, so reading a row indexes by number; a
// missing field throws a platform::Failure naming the dataset and the field, so no reader is ever
// built holding a negative index. The dataset is held by reference and must outlive the reader.
DocumentListModel::RowReader::RowReader(const data::Dataset& documents) : m_documents(documents)
{
    for (int column = 0; column < ColumnCount; ++column) {
        const QString name = QString::fromLatin1(columnFields[column]);
        m_fields[column] = documents.fieldIndex(name);
        if (m_fields[column] < 0)
            throw platform::Failure(QStringLiteral("%1: Field '%2' not found").arg(documents.name(), name));
    }
}

DocumentListModel::Row::Row(RowTexts texts, QVariant accessed)
    : m_texts(std::move(texts)),
      m_accessed(std::move(accessed))
{}

const QString& DocumentListModel::Row::text(int column) const
{
    // The stored date is formatted on the first request and then cleared, so the isNull test makes
    // every later call return the cached text; a row built without a date keeps whatever text it
    // was given in that column.
    if (column == LastAccessed && !m_accessed.isNull()) {
        // A local field definition of kind DateTime, so that fieldText applies its date-time
        // formatting to the value.
        static const data::FieldDef dateTime{QStringLiteral("Timestamp"), data::FieldKind::DateTime};
        m_texts[LastAccessed] = data::fieldText(dateTime, m_accessed);
        m_accessed = QVariant();
    }
    return m_texts[column];
}

const DocumentListModel::RowTexts& DocumentListModel::Row::texts() const
{
    // Forces the deferred date into its text before the whole array is handed out.
    text(LastAccessed);
    return m_texts;
}

DocumentListModel::Row DocumentListModel::RowReader::operator()(int row) const
{
    RowTexts texts;
    const QList<data::FieldDef>& fields = m_documents.fields();
    QVariant accessed;
    for (int column = 0; column < ColumnCount; ++column) {
        const int field = m_fields[column];
        const QVariant value = m_documents.valueAt(row, field);
        // A DateTime field's value is held back raw instead of being formatted; Row writes it into
        // the Last Accessed text only when that text is first asked for.
        if (fields[field].kind == data::FieldKind::DateTime)
            accessed = value;
        else
            texts[column] = data::fieldText(fields[field], value);
    }
    return Row(std::move(texts), std::move(accessed));
}

DocumentListModel::DocumentListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString DocumentListModel::columnCaption(int column)
{
    static const std::array<QString, ColumnCount> captions{QStringLiteral("Document No"),   QStringLiteral("Filename"),
                                                           QStringLiteral("File Size"),     QStringLiteral("Status"),
                                                           QStringLiteral("Last Accessed"), QStringLiteral("User")};
    // A column out of range gives an empty caption instead of reading past the array.
    return column >= 0 && column < ColumnCount ? captions[column] : QString();
}

void DocumentListModel::clear()
{
    // Emptying goes through the same reset as setRows.
    setRows({});
}

void DocumentListModel::setRows(QList<Row> rows)
{
    // The reset brackets the swap, so views drop every index and selection before the rows change.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString DocumentListModel::text(int row, int column) const
{
    // Out-of-range positions give an empty text; a valid one may format the row's date during this
    // call.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    return m_rows[row].text(column);
}

void DocumentListModel::sortRows(const std::function<bool(const Row&, const Row&)>& lessThan)
{
    // Announces a vertical-only relayout, so views keep their columns and can save their state
    // before rows move.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int count = int(m_rows.size());
    QList<int> order(count);
    // Row numbers 0..n-1 are sorted instead of the rows, so every row stays in place until the new
    // order is known and newRowOf can be built from it.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lessThan(m_rows[a], m_rows[b]); });

    QList<Row> sorted;
    sorted.reserve(count);
    QList<int> newRowOf(count);
    for (int i = 0; i < count; ++i) {
        sorted.append(std::move(m_rows[order[i]]));
        // newRowOf maps old row to new: with order [2, 0, 1], old row 2 becomes row 0, old row 0
        // becomes row 1 and old row 1 becomes row 2.
        newRowOf[order[i]] = i;
    }
    m_rows = std::move(sorted);

    // Persistent indexes still carry old row numbers; each valid one is recreated at its row's new
    // number in the same column, and invalid ones stay invalid.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? createIndex(newRowOf[index.row()], index.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    // Sent only after the indexes are moved, so views repaint against the new positions.
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    // A valid index already has a non-negative row and column, so only the upper bounds need
    // checking.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Display and accessible text share the row's text, which formats Last Accessed the first
        // time it is shown.
        return m_rows[index.row()].text(index.column());
    case Qt::TextAlignmentRole:
        return alignmentOf(index.column());
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get the base class's defaults.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return columnCaption(section);
    case Qt::TextAlignmentRole:
        return alignmentOf(section);
    default:
        return {};
    }
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const
{
    // Items can be selected but never edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace documents
