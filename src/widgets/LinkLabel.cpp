/*
 * Makes a label act as a link. It emits clicked for a left release inside it or for Space, Return
 * or Enter, and emits entered and left as the pointer crosses it. Every event still reaches QLabel
 * except the keys it consumes.
 */
#include "widgets/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace widgets {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable from the keyboard too: Space or Enter opens it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

void LinkLabel::setUnderlined(bool underlined)
{
    QFont underlinedFont = font();
    underlinedFont.setUnderline(underlined);
    setFont(underlinedFont);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label, after the press was dragged off it, does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    Q_EMIT entered();
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    Q_EMIT left();
    QLabel::leaveEvent(event);
}

} // namespace widgets
