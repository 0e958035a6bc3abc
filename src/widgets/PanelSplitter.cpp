/*
 * Resizes its panel by dragging. The press records the global pointer x and the panel's width,
 * each move sets the panel's fixed width from the distance moved, and the release ends the drag.
 */
#include "widgets/PanelSplitter.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

PanelSplitter::PanelSplitter(QWidget* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
{
    setFixedWidth(barWidth);
    setCursor(Qt::SplitHCursor);
}

void PanelSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_panel)
        return;
    m_dragging = true;
    // Global coordinates are used because the bar itself moves as the panel widens.
    m_pressX = int(event->globalPosition().x());
    m_startWidth = m_panel->width();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_panel)
        return;
    // Leave the rest of the window at least as wide as the panel's minimum.
    const int room = parentWidget() ? parentWidget()->width() - barWidth - minimumPanelWidth : m_startWidth;
    const int wanted = m_startWidth + int(event->globalPosition().x()) - m_pressX;
    // With a 600-pixel parent the limit is 572: from a width of 200, moving 250 pixels right gives
    // 450, and moving 400 pixels left clamps to 20. Without a parent the limit is the starting
    // width, so the panel can only shrink.
    m_panel->setFixedWidth(qBound(minimumPanelWidth, wanted, qMax(minimumPanelWidth, room)));
}

void PanelSplitter::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void PanelSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    const int middle = width() / 2;
    for (int y = height() / 2 - 8; y <= height() / 2 + 8; y += 4)
        painter.drawPoint(middle, y);
}

} // namespace widgets
