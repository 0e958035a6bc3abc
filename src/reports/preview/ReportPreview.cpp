/*
 * Shows a prepared report in a window of its own. A PageView paints one page picture, scaled, onto
 * a grey desk inside a scroll area. The toolbar's zoom box and navigation buttons call setZoom and
 * showPage, and both end by re-showing the view at the current page and scale(). Printing goes
 * through the replaceable ChoosePrinter, SetUpPrinter and HasPrinter hooks and one QPrinter kept
 * for the window's life, so setup choices carry into the next print. Closing or a non-spontaneous
 * hide emits closed once, and previewUntilClosed waits for that in a nested event loop before
 * deleting the window.
 */
#include "reports/preview/ReportPreview.h"

#include "platform/Dialogs.h"
#include "reports/engine/Report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace reports {

// One page at the preview's scale, on a grey desk.
class PageView : public QWidget {
public:
    // Opaque painting lets Qt skip clearing the background, because paintEvent fills every pixel
    // of rect() itself.
    explicit PageView(const Report& report, QWidget* parent = nullptr) : QWidget(parent), m_report(report)
    {
        setAccessibleName(QStringLiteral("Page"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The widget is the page in points times the scale plus the border on each side: a 595.28 x
    // 841.89 point page at scale 1 gives 595+24 by 841+24 = 619 x 865 pixels, with int() cutting
    // the fractions.
    void show(int page, double scale)
    {
        m_page = page;
        m_scale = scale;
        const QSizeF size = m_report.pageSizePoints() * scale;
        setFixedSize(int(size.width()) + 2 * border, int(size.height()) + 2 * border);
        update();
    }

    // Grey margin in pixels on every side of the paper; ReportPreview::scale takes it off the room
    // when fitting.
    static constexpr int border = 12;

protected:
    // Desk, shadow and blank paper are painted even with no valid page, so a report without pages
    // shows an empty white sheet; only a valid page gets its picture, moved to the paper's corner
    // and scaled by m_scale.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const QRectF paper(border, border, width() - 2 * border, height() - 2 * border);
        // Shadow offset 3 pixels down and right, painted before the paper so only its edge stays
        // visible.
        painter.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(paper, Qt::white);
        // show() is given 0 when the report has no pages, which ends painting here.
        if (m_page < 1 || m_page > m_report.preparedPageCount())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(paper.topLeft());
        drawPage(painter, m_report.page(m_page), m_scale);
    }

private:
    // Held by reference, so the report must outlive the view.
    const Report& m_report;
    int m_page = 0;
    double m_scale = 1;
};

namespace {

// Function-local static, created on first call; it stays empty until setPreviewOpenedAction sets
// an action.
std::function<void(ReportPreview&)>& openedAction()
{
    static std::function<void(ReportPreview&)> action;
    return action;
}

// The accessible name is the caption without its '&' mnemonic markers ("&Print" gives "Print"), or
// the object name for an empty caption. Auto-default is off so Enter does not press a toolbar
// button.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setAccessibleName(caption.isEmpty() ? QString::fromLatin1(name)
                                                : QString(caption).remove(QLatin1Char('&')));
    result->setAutoDefault(false);
    return result;
}

// Fixed percent choices; setZoom appends any other percent to the box when it is asked for one.
const int zoomPercents[] = {25, 50, 75, 100, 150, 200, 400};

} // namespace

ReportPreview::ReportPreview(const Report& report, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window),
      cmbZoom(new QComboBox(this)),
      btnFirst(button(QStringLiteral("First"), "btnFirst", this)),
      btnPrevious(button(QStringLiteral("Previous"), "btnPrevious", this)),
      lblPage(new QLabel(this)),
      btnNext(button(QStringLiteral("Next"), "btnNext", this)),
      btnLast(button(QStringLiteral("Last"), "btnLast", this)),
      btnPrinterSetup(button(QStringLiteral("Printer Setup..."), "btnPrinterSetup", this)),
      btnPrint(button(QStringLiteral("Print..."), "btnPrint", this)),
      btnClose(button(QStringLiteral("Close"), "btnClose", this)),
      scrollArea(new QScrollArea(this)),
      m_report(report),
      m_view(new PageView(report))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Print Preview") : caption);
    // Not deleted on close: previewUntilClosed deletes the window itself once its loop has ended.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 1000);

    // Default hooks use Qt's dialogs and can be swapped before a click. The print dialog limits
    // pages to 1..count and offers a page range.
    ChoosePrinter = [this](QPrinter& printer, int count) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, count);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    };
    SetUpPrinter = [this](QPrinter& printer) { return QPageSetupDialog(&printer, this).exec() == QDialog::Accepted; };
    // With no printer names, refuseWithoutPrinter shows a message instead of opening either
    // dialog.
    HasPrinter = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };

    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setAccessibleName(QStringLiteral("Zoom"));
    cmbZoom->addItem(QStringLiteral("Fit page"));
    cmbZoom->addItem(QStringLiteral("Fit width"));
    // Percent items carry their number as item data and the two fit items carry none, so indices 0
    // and 1 stand for the fit modes.
    for (const int percent : zoomPercents)
        cmbZoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setMinimumWidth(110);
    lblPage->setAlignment(Qt::AlignCenter);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setAccessibleName(QStringLiteral("Pages"));
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the view, which was created without a parent.
    scrollArea->setWidget(m_view);
    // Always there, so that fitting the width never makes it come and go.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Viewport resizes reach eventFilter, which refits the fitting zooms.
    scrollArea->viewport()->installEventFilter(this);

    // The buddy makes Alt+Z move focus to the zoom box.
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(cmbZoom);
    auto* bar = new QHBoxLayout;
    bar->addWidget(zoomLabel);
    bar->addWidget(cmbZoom);
    bar->addSpacing(16);
    bar->addWidget(btnFirst);
    bar->addWidget(btnPrevious);
    bar->addWidget(lblPage);
    bar->addWidget(btnNext);
    bar->addWidget(btnLast);
    bar->addStretch(1);
    bar->addWidget(btnPrinterSetup);
    bar->addWidget(btnPrint);
    bar->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scrollArea, 1);

    // activated fires only on the user's choice, not on setZoom's setCurrentIndex, so choosing an
    // item does not loop back here.
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoom(ZoomMode::FitPage);
        else if (index == 1)
            setZoom(ZoomMode::FitWidth);
        else
            setZoom(ZoomMode::Percent, cmbZoom->itemData(index).toInt());
    });
    connect(btnFirst, &QPushButton::clicked, this, [this] { showPage(1); });
    // Out-of-range numbers such as 0 or count+1 are clamped by showPage.
    connect(btnPrevious, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    connect(btnPrinterSetup, &QPushButton::clicked, this, [this] { btnPrinterSetupClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // Zoom is set first so showPage below uses the fit-width scale; later viewport resizes refit
    // it through eventFilter.
    setZoom(ZoomMode::FitWidth);
    showPage(1);
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return m_report.preparedPageCount();
}

void ReportPreview::showPage(int number)
{
    // Clamped to 1..count with 1 as the floor even for no pages: with 3 pages, 5 gives 3 and 0
    // gives 1. The view gets 0 when there are no pages, so it paints blank paper, and the scroll
    // goes back to the top.
    m_page = std::clamp(number, 1, std::max(1, pageCount()));
    m_view->show(pageCount() > 0 ? m_page : 0, scale());
    scrollArea->verticalScrollBar()->setValue(0);
    updateNavigation();
}

void ReportPreview::updateNavigation()
{
    // With no pages m_page stays 1, so First and Previous (1 > 1), Next and Last (1 < 0) and Print
    // are all disabled.
    lblPage->setText(pageCount() > 0 ? QStringLiteral("Page %1 of %2").arg(m_page).arg(pageCount())
                                     : QStringLiteral("No pages"));
    lblPage->setAccessibleName(lblPage->text());
    btnFirst->setEnabled(m_page > 1);
    btnPrevious->setEnabled(m_page > 1);
    btnNext->setEnabled(m_page < pageCount());
    btnLast->setEnabled(m_page < pageCount());
    btnPrint->setEnabled(pageCount() > 0);
}

// The percent is clamped to 10..800 even in the fit modes, where it is kept but unused. A percent
// not in the list, such as 120, is appended as a new item so the box can show it.
void ReportPreview::setZoom(ZoomMode mode, int percent)
{
    m_zoomMode = mode;
    m_percent = std::clamp(percent, 10, 800);
    int index = mode == ZoomMode::FitPage ? 0 : 1;
    if (mode == ZoomMode::Percent) {
        index = cmbZoom->findData(m_percent);
        if (index < 0) {
            cmbZoom->addItem(QStringLiteral("%1%").arg(m_percent), m_percent);
            index = cmbZoom->count() - 1;
        }
    }
    cmbZoom->setCurrentIndex(index);
    applyZoom();
}

double ReportPreview::scale() const
{
    const QSizeF page = m_report.pageSizePoints();
    // The room is the viewport minus both borders and 4 pixels of slack.
    const QSize room = scrollArea->viewport()->size() - QSize(2 * PageView::border + 4, 2 * PageView::border + 4);
    switch (m_zoomMode) {
    case ZoomMode::FitPage:
        // The 0.05 floor keeps the scale positive when the viewport is tiny. For example, 619
        // pixels of room for a 595.28-point-wide page gives about 1.04 in FitWidth.
        return std::max(0.05, std::min(room.width() / page.width(), room.height() / page.height()));
    case ZoomMode::FitWidth:
        return std::max(0.05, room.width() / page.width());
    case ZoomMode::Percent:
        break;
    }
    // The percent is scaled by the screen's logical dpi: 100% at 96 dpi gives 96/72 ≈ 1.33 pixels
    // per point.
    return m_percent / 100.0 * logicalDpiX() / 72.0;
}

void ReportPreview::applyZoom()
{
    m_view->show(pageCount() > 0 ? m_page : 0, scale());
}

bool ReportPreview::refuseWithoutPrinter()
{
    // Asked on each request, so a printer added while the preview is open is found.
    if (HasPrinter())
        return false;
    platform::dialogs().message(QStringLiteral("No printer is set up on this computer, so the report cannot be "
                                               "printed. Set up a printer in the system's settings and try again."),
                                platform::MessageIcon::Information);
    return true;
}

void ReportPreview::btnPrinterSetupClick()
{
    if (refuseWithoutPrinter())
        return;
    // Created on first use and kept, so paper and orientation chosen here carry into the next
    // print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    SetUpPrinter(*m_printer);
}

void ReportPreview::btnPrintClick()
{
    if (pageCount() == 0 || refuseWithoutPrinter())
        return;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Clears any range left by the previous print before the dialog opens.
    m_printer->setFromTo(0, 0);
    if (!ChoosePrinter(*m_printer, pageCount()))
        return;
    // A range counts only when the dialog chose PageRange with a from page above 0; otherwise
    // pages 1..count are printed.
    const bool range = m_printer->printRange() == QPrinter::PageRange && m_printer->fromPage() > 0;
    printPages(*m_printer, range ? m_printer->fromPage() : 1, range ? m_printer->toPage() : pageCount());
}

void ReportPreview::printPages(QPrinter& printer, int first, int last) const
{
    // Full-page mode puts the painter's origin at the paper's corner, where the page picture has
    // its own origin.
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::dialogs().message(QStringLiteral("The printer could not be started."), platform::MessageIcon::Error);
        return;
    }
    // Clamped to 1..count here; when first ends above last, no page is drawn, but the painter
    // still begins and ends.
    first = std::max(first, 1);
    last = std::min(last, pageCount());
    // Device dots per page point: a 1200 dpi printer gives 1200/72 ≈ 16.67.
    const double dotsPerPoint = printer.resolution() / 72.0;
    for (int number = first; number <= last; ++number) {
        // A new page is started only between pages, since begin() already opened the first one.
        if (number > first)
            printer.newPage();
        drawPage(painter, m_report.page(number), dotsPerPoint);
    }
    painter.end();
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    // Only an accepted close counts as the preview closing.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        reportClosed();
}

void ReportPreview::hideEvent(QHideEvent* event)
{
    // Hidden along with its owner window counts as closed too: nobody can
    // close it any more, and whoever waits for it must not wait for ever.
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimising, and do not end the
    // preview.
    if (!event->spontaneous())
        reportClosed();
}

void ReportPreview::reportClosed()
{
    // close() both runs closeEvent and hides the widget, so both paths arrive here; the exchange
    // lets only the first one emit closed.
    if (!std::exchange(m_closed, true))
        Q_EMIT closed();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The fitting zooms follow the room the pages have.
    if (watched == scrollArea->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Percent)
        applyZoom();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // Page keys go through showPage's clamp, so PageUp on page 1 stays there; other keys go to the
    // base class.
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void previewUntilClosed(const Report& report, const QString& caption)
{
    // A window that belongs to the modal window in front (the document
    // window is shown modally), or it would take no input while that one
    // is open. Should that owner go first, it takes the preview with it.
    QPointer<ReportPreview> preview = new ReportPreview(report, caption, QApplication::activeModalWidget());
    QEventLoop loop;
    // Quitting on destroyed too covers the owner window deleting the preview, which also leaves
    // the QPointer null.
    QObject::connect(preview, &ReportPreview::closed, &loop, &QEventLoop::quit);
    QObject::connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    preview->show();
    preview->raise();
    preview->activateWindow();
    // Run from a copy: the action may set another one while it runs.
    if (const auto action = openedAction())
        action(*preview);
    // The opened action may already have closed or deleted the window; the loop would then wait
    // for a signal that has already been sent.
    if (preview && preview->isVisible())
        loop.exec();
    // Deleting a null pointer does nothing, so this also holds when the owner has already
    // destroyed the preview.
    delete preview.data();
}

// Replaces the action for later previews; an empty function turns it off, since the test in
// previewUntilClosed skips it.
void setPreviewOpenedAction(std::function<void(ReportPreview&)> action)
{
    openedAction() = std::move(action);
}

} // namespace reports
