/*
 * A spinner widget. A timer running at frameInterval moves the bright spoke one step per tick and
 * asks for a repaint. paintEvent draws the spokes around the centre, fading each one by how many
 * steps it trails the bright spoke. start() and stop() control only the timer, so isAnimating()
 * simply reports whether that timer is running.
 */
#include "widgets/ActivityIndicator.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace widgets {

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent)
{
    // The interval is set once here; start() and stop() only switch the timer on and off.
    m_timer.setInterval(frameInterval);
    connect(&m_timer, &QTimer::timeout, this, &ActivityIndicator::advance);
}

void ActivityIndicator::start()
{
    m_timer.start();
}

void ActivityIndicator::stop()
{
    m_timer.stop();
}

void ActivityIndicator::setColour(const QColor& colour)
{
    m_colour = colour;
    // Repaints at once, so a new colour shows even while the indicator is stopped.
    update();
}

void ActivityIndicator::advance()
{
    // Wraps back to the first spoke: with 12 spokes, frame 11 goes to 0.
    m_frame = (m_frame + 1) % spokes;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fits a circle into the smaller side. For a 40×30 widget: side 30, outer radius 14, inner
    // radius 6.3, and pen width max(2, 3) = 3.
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2 - 1;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(qMax<qreal>(2, side / 10));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < spokes; ++i) {
        // The spokes behind the bright one fade out, like a trail.
        const int age = (m_frame - i + spokes) % spokes;
        QColor colour = m_colour;
        colour.setAlphaF(1.0 - 0.8 * age / (spokes - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        // Angle 0 points up. Because y grows downward, x = sin and y = −cos go clockwise, so the
        // bright spoke turns clockwise as the frame rises.
        const qreal angle = 2 * std::numbers::pi * i / spokes;
        painter.drawLine(QPointF(inner * std::sin(angle), -inner * std::cos(angle)),
                         QPointF(outer * std::sin(angle), -outer * std::cos(angle)));
    }
}

} // namespace widgets
