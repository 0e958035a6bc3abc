/*
 * Paints a vertical two-colour gradient with an optional centred caption. The static factories
 * give the title band and the button bar their colours and a fixed band height. setPlain turns all
 * painting off so the parent shows through.
 */
#include "widgets/GradientPanel.h"

#include "widgets/Appearance.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>

namespace widgets {

GradientPanel::GradientPanel(QColor top, QColor bottom, QWidget* parent)
    : QWidget(parent),
      m_top(top),
      m_bottom(bottom),
      m_captionFont(titleFont())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

GradientPanel* GradientPanel::titleBand(const QString& caption, QWidget* parent)
{
    auto* band = new GradientPanel(colours::titleTop, colours::titleBottom, parent);
    band->setFixedHeight(frameMetrics().bandHeight);
    band->setCaption(caption);
    return band;
}

GradientPanel* GradientPanel::buttonBar(QWidget* parent)
{
    auto* bar = new GradientPanel(colours::barTop, colours::barBottom, parent);
    bar->setFixedHeight(frameMetrics().bandHeight);
    return bar;
}

void GradientPanel::setCaption(const QString& caption)
{
    m_caption = caption;
    // The caption also serves as the accessible name, because it is painted rather than held by a
    // label.
    setAccessibleName(caption);
    update();
}

void GradientPanel::setCaptionFont(const QFont& font)
{
    m_captionFont = font;
    update();
}

void GradientPanel::setCaptionColour(const QColor& colour)
{
    m_captionColour = colour;
    update();
}

QFont GradientPanel::fittedCaptionFont() const
{
    QFont font = m_captionFont;
    const int room = width() - 8;
    // Shrinks the font one point at a time until the caption fits within the width less 8 pixels,
    // or the size reaches 8. For example, a caption 230 pixels wide at 14 points in a 208-pixel
    // panel steps down until it measures at most 200. A font sized in pixels reports -1 points and
    // is returned unchanged.
    while (font.pointSize() > 8 && QFontMetrics(font).horizontalAdvance(m_caption) > room)
        font.setPointSize(font.pointSize() - 1);
    return font;
}

void GradientPanel::setPlain(bool plain)
{
    m_plain = plain;
    setAttribute(Qt::WA_OpaquePaintEvent, !plain);
    update();
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    if (m_plain)
        return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_bottom);
    painter.fillRect(rect(), gradient);
    if (m_caption.isEmpty())
        return;
    painter.setFont(fittedCaptionFont());
    painter.setPen(m_captionColour);
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

} // namespace widgets
