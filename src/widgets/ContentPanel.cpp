/*
 * Paints the body in one of two ways: white with a rounded border inset by borderMargin, or as a
 * raised shade panel over whatever lies behind it.
 */
#include "widgets/ContentPanel.h"

#include "widgets/Appearance.h"

#include <QPainter>
#include <qdrawutil.h>

namespace widgets {

ContentPanel::ContentPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ContentPanel::setRaisedBevel(bool raised)
{
    m_raisedBevel = raised;
    // Opaque painting tells Qt the widget covers all its pixels, so nothing is drawn beneath it.
    // The bevel mode fills nothing, so the attribute must be off there or the window's background
    // would be missing.
    setAttribute(Qt::WA_OpaquePaintEvent, !raised);
    update();
}

void ContentPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_raisedBevel) {
        qDrawShadePanel(&painter, rect().adjusted(borderMargin, borderMargin, -borderMargin, -borderMargin), palette(),
                        false, 2);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colours::border);
    pen.setWidthF(1.5);
    painter.setPen(pen);
    const QRectF border = QRectF(rect()).adjusted(borderMargin, borderMargin, -borderMargin, -borderMargin);
    painter.drawRoundedRect(border, cornerRadius, cornerRadius);
}

} // namespace widgets
