#pragma once

#include <QLineEdit>

namespace widgets {

// A one-line edit box that turns every letter entered into lower case,
// whether typed, pasted or set, and holds at most maxLength characters.
class LowerCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LowerCaseEdit(int maxLength, QWidget* parent = nullptr);

private:
    void lowerText(const QString& text);
};

} // namespace widgets
