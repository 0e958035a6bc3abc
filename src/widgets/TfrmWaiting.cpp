/*
 * Builds the progress window: a bold title label, an activity indicator, an orange progress bar
 * and a counter label, placed at fixed spots in a fixed 233 by 148 client area that stays on top.
 * A caller sets the title and total with startProgress, which shows the window and pumps events.
 * Activation rewrites the counter from the bar, starts the indicator and starts a one-second
 * timer. Each tick asks OperationFinished and closes the window once it answers true, and closing
 * stops the timer and the indicator.
 */
#include "widgets/TfrmWaiting.h"

#include "widgets/ActivityIndicator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace widgets {

TfrmWaiting* frmWaiting = nullptr;

namespace {

// For example, done 3 and total 5 give "3 of 5".
QString counterText(int done, int total)
{
    return QStringLiteral("%1 of %2").arg(done).arg(total);
}

} // namespace

TfrmWaiting::TfrmWaiting(QWidget* parent)
    : Form(parent),
      Label1(new QLabel(QStringLiteral("Importing Data..."), this)),
      RxGIFAnimator1(new ActivityIndicator(this)),
      xipZip(new QProgressBar(this)),
      Label2(new QLabel(this)),
      Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(QStringLiteral("Processing Data..."));
    setFixedClientSize(QSize(233, 148));
    setWhiteBackground();
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // The two labels change with every operation; the screen reader reads
    // their current text, so no fixed accessible name is set on them.
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(8, 8, 217, 26);

    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setAccessibleName(QStringLiteral("Working"));
    RxGIFAnimator1->setGeometry(100, 40, 32, 32);

    xipZip->setObjectName(QStringLiteral("xipZip"));
    // This range of 0 to 5 holds only until startProgress replaces the maximum with the
    // operation's total.
    xipZip->setRange(0, 5);
    xipZip->setValue(0);
    xipZip->setTextVisible(false);
    xipZip->setGeometry(16, 82, 201, 16);
    xipZip->setStyleSheet(QStringLiteral("QProgressBar { background: #c0c0c0; border: 1px solid #808080; }"
                                         "QProgressBar::chunk { background: #ff8c00; }"));

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(8, 108, 217, 26);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(this, &Form::activated, this, &TfrmWaiting::FormActivate);
    connect(this, &Form::closed, this, &TfrmWaiting::FormClose);
    connect(Timer1, &QTimer::timeout, this, &TfrmWaiting::Timer1Timer);

    // Only the first window built becomes the global; a later one leaves it pointing at the first.
    if (!frmWaiting)
        frmWaiting = this;
}

TfrmWaiting::~TfrmWaiting()
{
    // The global is cleared only when the window it points at goes, never by another instance.
    if (frmWaiting == this)
        frmWaiting = nullptr;
}

void TfrmWaiting::startProgress(const QString& title, int total)
{
    Label1->setText(title);
    // The bar is set before the window shows: its activation writes the
    // counter from the bar.
    xipZip->setMaximum(total);
    xipZip->setValue(0);
    Label2->setText(counterText(0, total));
    show();
    // Pumping events lets the window paint before the caller's long operation keeps the event loop
    // busy.
    QCoreApplication::processEvents();
}

void TfrmWaiting::showProgress(int done, int total)
{
    // The maximum is left as startProgress set it; total here feeds only the text.
    xipZip->setValue(done);
    Label2->setText(counterText(done, total));
}

void TfrmWaiting::FormActivate()
{
    Label2->setText(counterText(xipZip->value(), xipZip->maximum()));
    // It animates only while shown, so the hidden window costs nothing.
    RxGIFAnimator1->start();
    QCoreApplication::processEvents();
    Timer1->start();
}

void TfrmWaiting::Timer1Timer()
{
    // An unset OperationFinished means the window never closes itself on a tick.
    if (OperationFinished && OperationFinished())
        close();
}

void TfrmWaiting::FormClose()
{
    Timer1->stop();
    RxGIFAnimator1->stop();
}

} // namespace widgets
