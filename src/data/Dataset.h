#pragma once

#include "data/Backend.h"

#include <QFlags>
#include <QObject>

#include <functional>
#include <optional>

namespace data {

struct FieldDef {
    QString name;
    FieldKind kind;
    int size = 0;          // characters or bytes; 0 where no limit applies
    QString displayFormat; // for date-times shown in bound views, e.g. "yyyy mm dd hh:mm:ss"
};

enum class LocateOption { PartialKey = 0x1, CaseInsensitive = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// A place in a dataset that survives a requery: the row's key value.
struct Bookmark {
    QVariant key;
};

// Rows held on the client with a cursor, the way a client-side result set
// behaves: navigation, locate, a filter text, an order, bookmarks, and an
// editing buffer that collects input without ever being posted.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    Dataset(QString name, QList<FieldDef> fields, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    const QList<FieldDef>& fields() const { return m_fields; }
    // The index of a field, its name matched without regard to case; -1 if none.
    int fieldIndex(const QString& name) const;

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    virtual void close();

    // Navigation over the rows that pass the filter, in order.
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int currentRow() const { return m_current; } // -1 when there is no row
    bool eof() const { return m_atEnd || m_visible.isEmpty(); }
    void first();
    void next();
    void last();
    void moveTo(int row);

    // Moves to the first row, from the start, whose field matches; false and
    // the cursor unchanged when none does.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});

    // Values of the current row, or of the editing buffer while inserting or
    // editing. Throws platform::Failure for an unknown field or no current row.
    QVariant value(const QString& field) const;
    // The value as text: date-times as the locale's short date and long time
    // (no time at midnight), numbers in decimal, bytes as their characters.
    QString text(const QString& field) const;
    // The value as a bound view shows it (the field's display format applies).
    QString displayText(int row, int column) const;
    QVariant valueAt(int row, int column) const;

    // A filter text of comparisons "Field op value" joined by AND, where op is
    // one of = <> < <= > >= and value a number or a 'quoted text'.
    void setFilterText(const QString& filter);
    const QString& filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Rows in ascending order of this field (empty: as the server sent them).
    void setOrderBy(const QString& field);

    void setKeyField(const QString& field) { m_keyField = field; }
    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& bookmark);

    // The editing buffer.
    void insert();
    void edit();
    void cancel();
    void setValue(const QString& field, const QVariant& value);

Q_SIGNALS:
    void rowsReset(); // rows, filter or order changed
    void currentChanged(int row);
    void stateChanged();

protected:
    void setRows(QList<Row> rows);

private:
    struct Condition {
        int field;
        QString op;
        QVariant value;
    };
    int requireField(const QString& field) const;
    void rebuildVisible();
    bool passesFilter(const Row& row) const;
    const Row& currentValues() const;
    void setCurrent(int row);

    QString m_name;
    QList<FieldDef> m_fields;
    QList<Row> m_rows;
    QList<int> m_visible; // indexes into m_rows
    int m_current = -1;
    bool m_atEnd = true;
    State m_state = State::Inactive;
    QString m_filterText;
    QList<Condition> m_conditions;
    bool m_filtered = false;
    QString m_orderBy;
    QString m_keyField;
    Row m_buffer;
};

// A date-time in the user's time zone, as datasets hold them.
QDateTime inUserTimeZone(const QDateTime& time);

// A value read as text the way the data layer reads every field.
QString fieldText(const FieldDef& field, const QVariant& value);

} // namespace data
