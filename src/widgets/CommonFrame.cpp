/*
 * Builds the shared frame on a given window: a margin-free vertical layout stacks the optional
 * title band, the body, which takes all spare height, and the button bar. The bar's own horizontal
 * layout keeps left, centre and right controls apart with two stretches. usePlainLook makes the
 * panels see-through and paints the window itself instead.
 */
#include "widgets/CommonFrame.h"

#include "widgets/ContentPanel.h"
#include "widgets/GradientPanel.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace widgets {

CommonFrame::CommonFrame(QWidget* window, const QString& title, Bands bands)
    : titleBand(bands == Bands::TitleAndButtons ? GradientPanel::titleBand(title, window) : nullptr),
      body(new ContentPanel(window)),
      buttonBar(GradientPanel::buttonBar(window)),
      m_window(window),
      m_bar(new QHBoxLayout(buttonBar))
{
    if (titleBand)
        titleBand->setObjectName(QStringLiteral("RbPanel1"));
    body->setObjectName(QStringLiteral("RbPanel5"));
    buttonBar->setObjectName(QStringLiteral("RbPanel3"));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (titleBand)
        layout->addWidget(titleBand);
    layout->addWidget(body, 1);
    layout->addWidget(buttonBar);

    m_bar->setContentsMargins(16, 0, 16, 0);
    m_bar->setSpacing(12);
    m_bar->addStretch(1);
    // The bar starts as [stretch][stretch]: left controls go before the first stretch, centre ones
    // between the two, and right ones after the second.
    m_bar->addStretch(1);
}

void CommonFrame::usePlainLook()
{
    if (titleBand)
        titleBand->hide();
    buttonBar->setPlain(true);
    body->setRaisedBevel(true);
    // Stops relative to the window, so the pattern fits any size.
    QConicalGradient butterfly(0.5, 0.5, 0);
    butterfly.setCoordinateMode(QGradient::ObjectBoundingMode);
    const QColor lime(0x00, 0xff, 0x00);
    const QColor green(0x00, 0x80, 0x00);
    butterfly.setColorAt(0.0, green);
    butterfly.setColorAt(0.25, lime);
    butterfly.setColorAt(0.5, green);
    butterfly.setColorAt(0.75, lime);
    butterfly.setColorAt(1.0, green);
    QPalette palette = m_window->palette();
    palette.setBrush(QPalette::Window, QBrush(butterfly));
    m_window->setPalette(palette);
    // Without auto-fill the window would not paint its Window brush, so the butterfly would not
    // show through the plain bar and the bevelled body.
    m_window->setAutoFillBackground(true);
}

void CommonFrame::addLeft(QWidget* control)
{
    m_bar->insertWidget(m_leftCount++, control);
}

void CommonFrame::addCentre(QWidget* control)
{
    // The index skips the left controls and the first stretch. With two left buttons and one
    // centre control, the next centre control goes at 2 + 1 + 1 = 4, just before the second
    // stretch.
    m_bar->insertWidget(m_leftCount + 1 + m_centreCount++, control);
}

void CommonFrame::addRight(QWidget* control)
{
    m_bar->addWidget(control);
}

} // namespace widgets
