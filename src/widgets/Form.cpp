#include "widgets/Form.h"

#include "widgets/Appearance.h"

#include <QAbstractButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QWindow>

namespace widgets {

// While the close box is answered, the close button's handler closes the
// window with close(), which the toolkit drops while the close box's own
// close is under way. It reaches the platform window first: noted there,
// the close box's answer closes the window.
class CloseBoxWatch : public QObject {
public:
    explicit CloseBoxWatch(Form* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != m_form->windowHandle() || !m_form->m_answeringCloseBox)
            return false;
        m_form->m_closeRequested = true;
        event->accept();
        return true;
    }

private:
    Form* m_form;
};

Form::Form(QWidget* parent) : QDialog(parent), m_closeBoxWatch(new CloseBoxWatch(this)) {}

void Form::setFixedClientSize(QSize size)
{
    fixClientSize(this, size);
}

void Form::setWhiteBackground()
{
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void Form::setCloseButton(QAbstractButton* button)
{
    m_closeButton = button;
}

void Form::reject()
{
    if (!m_closeButton || m_pressingCloseButton || m_inCloseEvent) {
        QDialog::reject();
        return;
    }
    const QScopedValueRollback pressing(m_pressingCloseButton, true);
    // A disabled button leaves the window open, as a click on it would.
    m_closeButton->click();
}

void Form::closeEvent(QCloseEvent* event)
{
    // The window system's close event is the close box; one that the
    // program's own close() sends only closes the window.
    if (event->spontaneous() && m_closeButton && !m_pressingCloseButton) {
        m_closeRequested = false;
        {
            const QScopedValueRollback answering(m_answeringCloseBox, true);
            reject();
        }
        if (m_closeRequested && isVisible())
            QDialog::reject();
        event->setAccepted(!isVisible());
        return;
    }
    const QScopedValueRollback closing(m_inCloseEvent, true);
    QDialog::closeEvent(event);
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Installed again at each showing, in case the platform window is new.
    if (QWindow* window = windowHandle())
        window->installEventFilter(m_closeBoxWatch);
    if (event->spontaneous())
        return;
    Q_EMIT shown();
    Q_EMIT activated();
}

void Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Q_EMIT closed();
}

} // namespace widgets
