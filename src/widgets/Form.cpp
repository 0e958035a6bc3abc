#include "widgets/Form.h"

#include "widgets/Appearance.h"

#include <QShowEvent>

namespace widgets {

Form::Form(QWidget* parent) : QDialog(parent) {}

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

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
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
