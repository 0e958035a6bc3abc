/*
 * Binds a line edit to one field of a dataset. bind looks the field up, caps the length of text
 * fields, adds a digit validator for number fields, and connects the dataset's state, current-row
 * and reset signals to reset, which reloads the box. Typed keys pass keyPressEvent, which refuses
 * non-number characters in number boxes. When editing finishes, storeInField writes the text back,
 * but only while the dataset is inserting or editing. textChanged runs lowerText, so lower case
 * applies to every change. Before bind, numeric and editing report false and reset empties the
 * box.
 */
#include "admin/DBEdit.h"

#include "data/Dataset.h"
#include "data/ValueConversion.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace admin {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    // This is the only path by which text reaches the dataset's buffer: leaving the box or
    // pressing Enter.
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::storeInField);
    // This is connected before any text is set, so typed keys, pasted text and text set by reset
    // all pass through lowerText.
    connect(this, &QLineEdit::textChanged, this, &DBEdit::lowerText);
}

void DBEdit::bind(data::Dataset& dataset, const QString& fieldName)
{
    m_dataset = &dataset;
    m_fieldName = fieldName;
    const int index = dataset.fieldIndex(fieldName);
    // An unknown field throws before any signal is connected, so the dataset never drives this
    // box.
    if (index < 0)
        throw platform::Failure(QStringLiteral("%1: Field '%2' not found").arg(dataset.name(), fieldName));
    const data::FieldDef& field = dataset.fields()[index];
    // Only text fields with a positive size cap the box; for example, size 30 allows 30
    // characters. Other kinds keep QLineEdit's default.
    if (field.kind == data::FieldKind::Text && field.size > 0)
        setMaxLength(field.size);
    // Pasted text obeys the same rule as typed keys.
    if (numeric())
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+-]*")), this));
    // Every signal that can change which value belongs in the box reloads it, and the final reset
    // shows the current row at once.
    connect(&dataset, &data::Dataset::stateChanged, this, &DBEdit::reset);
    connect(&dataset, &data::Dataset::currentChanged, this, &DBEdit::reset);
    connect(&dataset, &data::Dataset::rowsReset, this, &DBEdit::reset);
    reset();
}

void DBEdit::setLowerCase(bool lower)
{
    m_lowerCase = lower;
    // Applies the setting to text already in the box, not only to later changes.
    lowerText(text());
}

bool DBEdit::numeric() const
{
    if (!m_dataset)
        return false;
    // Relies on bind having succeeded, so the index is valid whenever m_dataset is set.
    const int index = m_dataset->fieldIndex(m_fieldName);
    const data::FieldKind kind = m_dataset->fields()[index].kind;
    return kind == data::FieldKind::Integer || kind == data::FieldKind::SmallInt;
}

bool DBEdit::editing() const
{
    return m_dataset &&
           (m_dataset->state() == data::Dataset::State::Insert || m_dataset->state() == data::Dataset::State::Edit);
}

void DBEdit::reset()
{
    QString value;
    // Shows the buffer while inserting or editing, or the current row's value when one exists. A
    // closed or empty dataset leaves the box empty.
    if (m_dataset && (editing() || (m_dataset->isActive() && m_dataset->currentRow() >= 0)))
        value = m_dataset->text(m_fieldName);
    setText(value);
}

void DBEdit::storeInField()
{
    // Outside Insert or Edit there is no buffer, so leaving the box stores nothing.
    if (!editing())
        return;
    if (!numeric()) {
        m_dataset->setValue(m_fieldName, text());
        return;
    }
    // A number that does not convert stays in the box only; saving hands the
    // box's text to the procedure, whose conversion names the problem.
    try {
        const int index = m_dataset->fieldIndex(m_fieldName);
        // An emptied number box is passed as a null QVariant, not as an empty string.
        m_dataset->setValue(m_fieldName, data::convertValue(m_dataset->fields()[index].kind,
                                                            text().isEmpty() ? QVariant() : QVariant(text())));
    } catch (const platform::Failure&) {
    }
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reset();
        selectAll();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // A printable single character typed without Ctrl, Alt or Meta is checked. Backspace, the
    // arrow keys and shortcuts such as Ctrl+C go straight to QLineEdit.
    const bool character = typed.size() == 1 && typed[0].isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QChar key = character ? typed[0] : QChar();
    const bool numberKey =
        (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('+') || key == QLatin1Char('-');
    // In a number box, typing 'a' beeps, emits keyRefused and is consumed. '7', '+' and '-' pass
    // through.
    if (character && numeric() && !numberKey) {
        QApplication::beep();
        Q_EMIT keyRefused();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::lowerText(const QString& text)
{
    if (!m_lowerCase)
        return;
    const QString lower = text.toLower();
    // Stops the recursion: setText below raises textChanged again, and that call finds the text
    // already lower.
    if (lower == text)
        return;
    const int cursor = cursorPosition();
    setText(lower);
    // Puts the caret back where it was, clamped to the new length in case lowering shortened the
    // text.
    setCursorPosition(qMin(cursor, int(this->text().size())));
}

} // namespace admin
