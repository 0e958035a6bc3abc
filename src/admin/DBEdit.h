#pragma once

#include <QLineEdit>
#include <QPointer>

namespace data {
class Dataset;
}

namespace admin {

// An edit box bound to one field of a dataset. It shows the field of the
// current record (the editing buffer while inserting or editing), takes at
// most as many characters as a text field holds, and hands what was typed
// to the buffer when it is left. Escape puts the field's value back. A box
// bound to a number takes only digits, "+" and "-"; any other key beeps and
// is dropped.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void bind(data::Dataset& dataset, const QString& fieldName);
    const QString& fieldName() const { return m_fieldName; }
    // Turns every letter entered into lower case, however it arrives.
    void setLowerCase(bool lower);

    // Shows the field's value again, dropping what was typed since.
    void reset();

Q_SIGNALS:
    // A key the field cannot take was pressed (and beeped at).
    void keyRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool numeric() const;
    bool editing() const;
    void storeInField();
    void lowerText(const QString& text);

    QPointer<data::Dataset> m_dataset;
    QString m_fieldName;
    bool m_lowerCase = false;
};

} // namespace admin
