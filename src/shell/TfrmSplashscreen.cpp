/*
 * The splash screen is a fixed 216 by 140 frameless window holding a gradient panel, a bevelled
 * painted picture, a "Loading..." label and an activity indicator on a white panel. The
 * constructor starts Timer1 with a waitMilliseconds interval, and Timer1Timer only stops it, so it
 * fires once. Showing the window centres it on the screen and starts the indicator. Hiding it
 * stops the indicator. Both happen only for show and hide events that the program itself causes.
 */
#include "shell/TfrmSplashscreen.h"

#include "compact/Edition.h"

#include "widgets/ActivityIndicator.h"
#include "widgets/Appearance.h"
#include "widgets/GradientPanel.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimer>

namespace shell {
namespace {

// The still picture: a filing box with a document going into it.
QPixmap vaultPicture(QSize size)
{
    // The pixmap is filled white first because a new QPixmap's contents are undefined.
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The box spans x 8 to 56 and y 22 to 56. Its centre x is 32, so the slot runs from x 24 to 40
    // and y 30 to 35.
    const QRectF box(8, 22, 48, 34);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, widgets::colours::titleTop);
    shade.setColorAt(1, widgets::colours::titleBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(box, 4, 4);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(box.center().x() - 8, box.top() + 8, 16, 5), 2, 2);

    // The page spans y 4 to 26, and its corner is cut from (38,4) to (44,10). Because it is drawn
    // after the box, its lower edge overlaps the box top at y 22 to 26, so the page appears to go
    // in.
    QPainterPath page;
    page.moveTo(22, 4);
    page.lineTo(38, 4);
    page.lineTo(44, 10);
    page.lineTo(44, 26);
    page.lineTo(22, 26);
    page.closeSubpath();
    painter.setBrush(Qt::white);
    painter.setPen(QPen(widgets::colours::barBottom, 1.5));
    painter.drawPath(page);
    // Three text lines at y 12, 16 and 20.
    for (int y = 12; y <= 20; y += 4)
        painter.drawLine(QPointF(26, y), QPointF(40, y));

    QFont font = widgets::textFont();
    font.setBold(true);
    font.setPointSize(13);
    painter.setFont(font);
    painter.setPen(widgets::colours::titleBottom);
    // The text is centred from x 60 to 2 pixels short of the right edge. For the 121-pixel picture
    // that is a 59-pixel-wide area.
    painter.drawText(QRectF(60, 0, size.width() - 62, size.height()), Qt::AlignCenter, QStringLiteral("Tessivar"));
    return picture;
}

} // namespace

TfrmSplashscreen::TfrmSplashscreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      XiPanel1(new widgets::GradientPanel(widgets::colours::splashTop, widgets::colours::splashBottom, this)),
      Bevel1(new QFrame(XiPanel1)),
      Image1(new QLabel(XiPanel1)),
      Label2(new QLabel(QStringLiteral("Loading..."), XiPanel1)),
      Panel1(new QWidget(XiPanel1)),
      RxGIFAnimator1(new widgets::ActivityIndicator(Panel1)),
      Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplashscreen"));
    setWindowTitle(QStringLiteral("Tessivar"));
    // The window and XiPanel1 share the same 216 by 140 size, so the gradient fills the whole
    // client area.
    widgets::fixClientSize(this, QSize(216, 140));

    XiPanel1->setObjectName(QStringLiteral("XiPanel1"));
    XiPanel1->setGeometry(0, 0, 216, 140);

    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Bevel1->setLineWidth(2);
    Bevel1->setGeometry(12, 16, 127, 67);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(15, 19, 121, 61);
    // The picture is painted at exactly the label's 121 by 61 size, so it is not scaled.
    Image1->setPixmap(vaultPicture(QSize(121, 61)));
    Image1->setAccessibleName(QStringLiteral("Tessivar"));

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(156, 29, 42, 41);
    // Auto-fill with a white Window colour paints a white square behind the indicator, on top of
    // the gradient.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setAccessibleName(QStringLiteral("Loading"));
    RxGIFAnimator1->setGeometry(4, 4, 34, 33);

    Label2->setObjectName(QStringLiteral("Label2"));
    // The compact edition sets its own family and point size for the label; the other editions
    // keep the default font and make it bold.
    if (compact::isCompact()) {
        QFont plain(widgets::availableFamily(compact::compactLook().titleFamily));
        plain.setPointSize(compact::compactLook().splashPointSize);
        Label2->setFont(plain);
    } else {
        QFont bold = Label2->font();
        bold.setBold(true);
        Label2->setFont(bold);
    }
    Label2->setAccessibleName(Label2->text());
    Label2->setGeometry(12, 96, 192, 28);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(waitMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplashscreen::Timer1Timer);
    Timer1->start();
}

void TfrmSplashscreen::Timer1Timer()
{
    // Stopping on the first timeout makes the timer fire once.
    Timer1->stop();
}

void TfrmSplashscreen::FormActivate()
{
    RxGIFAnimator1->start();
}

void TfrmSplashscreen::FormClose()
{
    RxGIFAnimator1->stop();
}

void TfrmSplashscreen::showEvent(QShowEvent* event)
{
    // Centring happens before the base show handling, so the window appears already in place.
    widgets::centreOnScreen(this);
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a window is restored,
    // so the indicator starts only when the program itself shows the window.
    if (!event->spontaneous())
        FormActivate();
}

void TfrmSplashscreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // As with showing, only a hide caused by the program stops the indicator.
    if (!event->spontaneous())
        FormClose();
}

} // namespace shell
