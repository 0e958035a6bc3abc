#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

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

    // The window's Close or Cancel button. Escape and the title bar's close
    // box press it, so that the window runs its closing steps however the
    // user leaves it; without one they only hide the window. close() called
    // by the program only hides it, as before.
    void setCloseButton(QAbstractButton* button);
    QAbstractButton* closeButton() const { return m_closeButton; }

    // Escape and the close box come here; a close() by the program comes
    // here too, and only hides the window.
    void reject() override;

Q_SIGNALS:
    void shown();
    void activated();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class CloseBoxWatch;

    QObject* m_closeBoxWatch;
    QPointer<QAbstractButton> m_closeButton;
    // Set while the close button's handler runs, and while a close event is
    // handled: a reject() then only hides the window.
    bool m_pressingCloseButton = false;
    bool m_inCloseEvent = false;
    // While the close box is answered: whether the handler closed the window.
    bool m_answeringCloseBox = false;
    bool m_closeRequested = false;
};

} // namespace widgets
