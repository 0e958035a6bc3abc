#include "widgets/ContentPanel.h"

#include "widgets/Appearance.h"

#include <QPainter>

namespace widgets {

ContentPanel::ContentPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ContentPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colours::border);
    pen.setWidthF(1.5);
    painter.setPen(pen);
    const QRectF border = QRectF(rect()).adjusted(borderMargin, borderMargin, -borderMargin, -borderMargin);
    painter.drawRoundedRect(border, cornerRadius, cornerRadius);
}

} // namespace widgets
