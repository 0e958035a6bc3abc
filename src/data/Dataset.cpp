/*
 * Keeps a query's result rows in memory and offers a cursor over them, a small filter language,
 * optional sorting, bookmarks and an edit buffer. setRows stores the rows, and rebuildVisible
 * derives m_visible, the indexes of rows that pass the filter, in display order. m_current is a
 * position in m_visible, not an index into m_rows. Reloading, filtering and reordering all rebuild
 * m_visible and put the cursor on the first row, announced by rowsReset and currentChanged. insert
 * and edit fill m_buffer, which value and text then read until cancel or close clears it.
 */
#include "data/Dataset.h"

#include "platform/Failure.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace data {

using platform::Failure;

namespace {

bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::Integer || kind == FieldKind::SmallInt;
}

// The locale's long time format without the time zone, which a desktop
// program's time of day never shows.
QString longTimeFormat()
{
    // Qt writes the zone as 't' in its patterns; removing it can leave a stray space, which the
    // trim takes off.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// Turns a display format written as "yyyy mm dd hh:mm:ss" (where "mm" right
// after an hour means minutes, and "nn" always does) into Qt's notation.
QString qtDateTimeFormat(const QString& format)
{
    QString result;
    bool afterHour = false;
    // Walks the format one run of equal letters at a time, ignoring case. Example: "yyyy/mm/dd
    // hh:mm:ss" becomes "yyyy'/'MM'/'dd' 'HH':'mm':'ss". The first mm has no hour before it and
    // turns into months, while the second follows hh and stays minutes.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        const QString token(run, c);
        if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('s')) {
            result += token;
        } else if (c == QLatin1Char('m')) {
            result += afterHour ? token : token.toUpper();
            // Reset so only the first m run after an hour counts as minutes; literals in between,
            // such as ':', do not reset it.
            afterHour = false;
        } else if (c == QLatin1Char('n')) {
            result += QString(run, QLatin1Char('m'));
        } else if (c == QLatin1Char('h')) {
            result += token.toUpper();
            afterHour = true;
        } else {
            // Any other run is quoted so Qt prints it as it stands.
            result += QLatin1Char('\'') + format.mid(i, run) + QLatin1Char('\'');
        }
        i += run;
    }
    return result;
}

// The user's time zone, looked up once: converting through it is a search in
// memory, where a plain local-time conversion asks the C library every time.
const QTimeZone& userTimeZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

} // namespace

QDateTime inUserTimeZone(const QDateTime& time)
{
    // Invalid times, and times already in the user's zone, come back unchanged, so no conversion
    // is done for them.
    if (!time.isValid() || (time.timeSpec() == Qt::TimeZone && time.timeZone() == userTimeZone()))
        return time;
    // If the system zone is not valid, Qt's local-time conversion is used instead.
    return userTimeZone().isValid() ? time.toTimeZone(userTimeZone()) : time.toLocalTime();
}

QString fieldText(const FieldDef& field, const QVariant& value)
{
    // Null shows as empty text whatever the kind.
    if (value.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        return QString::number(value.toLongLong());
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Bytes:
    case FieldKind::Blob:
        return QString::fromUtf8(value.toByteArray());
    case FieldKind::DateTime: {
        const QDateTime time = inUserTimeZone(value.toDateTime());
        const QString date = QLocale().toString(time.date(), QLocale::ShortFormat);
        // A time of exactly 00:00 prints only the short date; any other time adds the long time,
        // without its zone.
        if (time.time() == QTime(0, 0))
            return date;
        return date + QLatin1Char(' ') + QLocale().toString(time.time(), longTimeFormat());
    }
    }
    return value.toString();
}

Dataset::Dataset(QString name, QList<FieldDef> fields, QObject* parent)
    : QObject(parent),
      m_name(std::move(name)),
      m_fields(std::move(fields))
{}

// Linear search that ignores case; the first match wins and -1 means absent.
int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Dataset::requireField(const QString& field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw Failure(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    return index;
}

// Signals only when the dataset was active, so closing it twice stays silent; any pending insert
// or edit is dropped with the buffer.
void Dataset::close()
{
    const bool wasActive = isActive();
    m_rows.clear();
    m_visible.clear();
    m_buffer.clear();
    m_current = -1;
    m_atEnd = true;
    m_state = State::Inactive;
    if (wasActive) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
    }
}

void Dataset::setRows(QList<Row> rows)
{
    // Each row is padded with nulls or cut to the number of fields, so indexing by field position
    // stays in range. Date-time values are converted once here, so sorting, filtering and display
    // all see the user's zone.
    for (Row& row : rows) {
        row.resize(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].kind == FieldKind::DateTime && !row[i].isNull())
                row[i] = inUserTimeZone(row[i].toDateTime());
        }
    }
    m_rows = std::move(rows);
    // Loading new rows ends any insert or edit in progress.
    m_buffer.clear();
    m_state = State::Browse;
    rebuildVisible();
    Q_EMIT stateChanged();
}

void Dataset::rebuildVisible()
{
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_filtered || passesFilter(m_rows[i]))
            m_visible.append(i);
    }
    // An order field name that no fields match is skipped rather than raising a failure.
    const int order = m_orderBy.isEmpty() ? -1 : fieldIndex(m_orderBy);
    if (order >= 0) {
        const bool numeric = isNumeric(m_fields[order].kind);
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
            const QVariant& x = m_rows[a][order];
            const QVariant& y = m_rows[b][order];
            // Nulls sort before every value; two nulls compare equal and keep their load order
            // through the stable sort.
            if (x.isNull() || y.isNull())
                return x.isNull() && !y.isNull();
            if (numeric)
                return x.toLongLong() < y.toLongLong();
            // Text is compared ignoring case first, and only values equal that way fall back to
            // case-sensitive order. So "abc" precedes "Abd", and "ABC" precedes "abc".
            const int folded = x.toString().compare(y.toString(), Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : x.toString() < y.toString();
        });
    }
    // Every rebuild returns the cursor to the first visible row, or to none when nothing is
    // visible.
    m_current = m_visible.isEmpty() ? -1 : 0;
    m_atEnd = m_visible.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
}

void Dataset::setCurrent(int row)
{
    // Any explicit move clears the end flag, even a move to the row already current, while
    // currentChanged fires only on a real change.
    m_atEnd = false;
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentChanged(m_current);
}

void Dataset::first()
{
    if (!m_visible.isEmpty())
        setCurrent(0);
    m_atEnd = m_visible.isEmpty();
}

void Dataset::next()
{
    // On the last row, next leaves the cursor where it is and only sets m_atEnd.
    if (m_current + 1 < m_visible.size())
        setCurrent(m_current + 1);
    else
        m_atEnd = true;
}

void Dataset::last()
{
    if (!m_visible.isEmpty())
        setCurrent(int(m_visible.size()) - 1);
}

void Dataset::moveTo(int row)
{
    // Positions out of range are ignored and leave the cursor where it was.
    if (row >= 0 && row < m_visible.size())
        setCurrent(row);
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    // Unknown field names throw. Numeric fields compare by value; all others compare by the text
    // fieldText shows, whole or as a prefix with PartialKey, and case-sensitive unless
    // CaseInsensitive is set. For example, "adm" with both options matches "Admin". A null value
    // matches only a null cell, and the first visible match becomes current.
    const int column = requireField(field);
    const Qt::CaseSensitivity sensitivity =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool numeric = isNumeric(m_fields[column].kind);
    for (int i = 0; i < m_visible.size(); ++i) {
        const QVariant& candidate = m_rows[m_visible[i]][column];
        bool match = false;
        if (candidate.isNull() || value.isNull()) {
            match = candidate.isNull() && value.isNull();
        } else if (numeric) {
            bool ok = false;
            // A value that is not a number, such as "abc", matches no row of a numeric field.
            const qlonglong wanted = value.toLongLong(&ok);
            match = ok && candidate.toLongLong() == wanted;
        } else {
            const QString text = fieldText(m_fields[column], candidate);
            match = options.testFlag(LocateOption::PartialKey) ? text.startsWith(value.toString(), sensitivity)
                                                               : text.compare(value.toString(), sensitivity) == 0;
        }
        if (match) {
            setCurrent(i);
            return true;
        }
    }
    return false;
}

const Row& Dataset::currentValues() const
{
    // During insert or edit, reads see the buffer, so value() returns what setValue wrote rather
    // than the stored row.
    if (m_state == State::Insert || m_state == State::Edit)
        return m_buffer;
    if (m_current < 0)
        throw Failure(QStringLiteral("%1: no current record").arg(m_name));
    return m_rows[m_visible[m_current]];
}

QVariant Dataset::value(const QString& field) const
{
    const int column = requireField(field);
    return currentValues()[column];
}

QString Dataset::text(const QString& field) const
{
    const int column = requireField(field);
    return fieldText(m_fields[column], currentValues()[column]);
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Cells out of range give a null value instead of failing.
    if (row < 0 || row >= m_visible.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows[m_visible[row]][column];
}

QString Dataset::displayText(int row, int column) const
{
    const QVariant value = valueAt(row, column);
    if (column < 0 || column >= m_fields.size())
        return {};
    const FieldDef& field = m_fields[column];
    // Only DateTime fields with a display format use it; for example, "yyyy/mm/dd hh:mm:ss" prints
    // the stored time with slashes between the date parts.
    if (field.kind == FieldKind::DateTime && !field.displayFormat.isEmpty() && !value.isNull())
        return value.toDateTime().toString(qtDateTimeFormat(field.displayFormat));
    return fieldText(field, value);
}

void Dataset::setFilterText(const QString& filter)
{
    // Syntax: comparisons joined by "and", each a field name, one of = <> < <= > >=, and then an
    // integer or a single-quoted text in which '' stands for one quote. For example,
    // "Category_Security_Level >= 2 and Category_Description <> 'Old'" yields two conditions.
    static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comparison(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(<=|>=|<>|=|<|>)\\s*(.*?)\\s*$"));
    QList<Condition> conditions;
    if (!filter.trimmed().isEmpty()) {
        for (const QString& part : filter.split(andWord)) {
            const auto match = comparison.match(part);
            if (!match.hasMatch())
                throw Failure(QStringLiteral("%1: the filter \"%2\" cannot be read").arg(m_name, filter));
            const int column = requireField(match.captured(1));
            const QString literal = match.captured(3);
            QVariant value;
            if (literal.size() >= 2 && literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\''))) {
                value = literal.mid(1, literal.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            } else {
                bool ok = false;
                const qlonglong number = literal.toLongLong(&ok);
                if (!ok)
                    throw Failure(QStringLiteral("%1: the filter value \"%2\" is neither a number nor a quoted text")
                                      .arg(m_name, literal));
                value = number;
            }
            conditions.append({column, match.captured(2), value});
        }
    }
    // Everything is parsed before anything is stored, so a filter that cannot be read leaves the
    // previous conditions and text in force.
    m_conditions = conditions;
    m_filterText = filter;
    // While the filter is off, new conditions take effect only at the next setFiltered(true).
    if (m_filtered)
        rebuildVisible();
}

void Dataset::setFiltered(bool on)
{
    m_filtered = on;
    // Rebuilds even when the flag does not change, which also moves the cursor to the first row.
    rebuildVisible();
}

bool Dataset::passesFilter(const Row& row) const
{
    for (const Condition& condition : m_conditions) {
        const QVariant& value = row[condition.field];
        // A null cell fails every condition, <> included.
        if (value.isNull())
            return false;
        int order = 0;
        // Values compare as numbers only when the literal is a number and the field is numeric.
        // Any other pairing compares text ignoring case, so a literal 9 against a text cell "10"
        // finds "10" smaller.
        if (condition.value.typeId() == QMetaType::LongLong && isNumeric(m_fields[condition.field].kind)) {
            const qlonglong a = value.toLongLong();
            const qlonglong b = condition.value.toLongLong();
            order = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            order = value.toString().compare(condition.value.toString(), Qt::CaseInsensitive);
        }
        const QString& op = condition.op;
        // The last arm covers >=, the only operator the parser accepts that is not tested before
        // it.
        const bool pass = op == QLatin1String("=")    ? order == 0
                          : op == QLatin1String("<>") ? order != 0
                          : op == QLatin1String("<")  ? order < 0
                          : op == QLatin1String("<=") ? order <= 0
                          : op == QLatin1String(">")  ? order > 0
                                                      : order >= 0;
        if (!pass)
            return false;
    }
    return true;
}

void Dataset::setOrderBy(const QString& field)
{
    // The name is checked before it is stored, so an unknown field throws and the old order stays.
    if (!field.isEmpty())
        requireField(field);
    m_orderBy = field;
    // An inactive dataset is not re-sorted now; the order applies when setRows next builds the
    // visible rows.
    if (isActive())
        rebuildVisible();
}

Bookmark Dataset::bookmark() const
{
    if (m_current < 0)
        return {};
    // Without a key field, the first column's value becomes the bookmark; a key field that no
    // fields match throws.
    const int key = m_keyField.isEmpty() ? 0 : requireField(m_keyField);
    return {m_rows[m_visible[m_current]][key]};
}

bool Dataset::gotoBookmark(const Bookmark& bookmark)
{
    if (bookmark.key.isNull())
        return false;
    // Goes back through locate to the first visible row whose key matches, so it returns false
    // when that row is filtered out or gone.
    return locate(m_keyField.isEmpty() ? m_fields.first().name : m_keyField, bookmark.key);
}

void Dataset::insert()
{
    if (!isActive())
        throw Failure(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(m_name));
    // A new record starts with one null value per field.
    m_buffer = Row(m_fields.size());
    m_state = State::Insert;
    Q_EMIT stateChanged();
}

void Dataset::edit()
{
    if (!isActive() || m_current < 0)
        throw Failure(QStringLiteral("%1: no current record to edit").arg(m_name));
    // The buffer is a copy, so cancel discards changes without touching the stored row.
    m_buffer = m_rows[m_visible[m_current]];
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void Dataset::cancel()
{
    // Outside insert or edit, this does nothing.
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    m_buffer.clear();
    m_state = State::Browse;
    Q_EMIT stateChanged();
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    if (m_state != State::Insert && m_state != State::Edit)
        throw Failure(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
    // Unknown field names throw before the buffer is touched.
    m_buffer[requireField(field)] = value;
}

} // namespace data
