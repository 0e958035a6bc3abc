#pragma once

#include <QDialog>

namespace widgets {

// The base of the program's dialog windows. It reports the moments that
// windows hang their handlers on: shown (FormShow), activated (FormActivate)
// and closed (FormClose). A dialog counts as activated once per showing,
// as it is shown: coming back to it from a box it opened does not run its
// activation again, so what the user typed since is never overwritten.
// Shown with a parent, it opens centred over it.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    // A fixed client area with a frame that cannot be resized.
    void setFixedClientSize(QSize size);
    void setWhiteBackground();

Q_SIGNALS:
    void shown();
    void activated();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

} // namespace widgets
