#include "widgets/LowerCaseEdit.h"

namespace widgets {

LowerCaseEdit::LowerCaseEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    connect(this, &QLineEdit::textChanged, this, &LowerCaseEdit::lowerText);
}

void LowerCaseEdit::lowerText(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == text)
        return;
    const int cursor = cursorPosition();
    // setText() trims to maxLength, for the few letters whose lower case is longer.
    setText(lower);
    setCursorPosition(qMin(cursor, int(this->text().size())));
}

} // namespace widgets
