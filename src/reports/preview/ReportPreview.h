#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace reports {

class Report;
class PageView;

// The preview of a report's prepared pages: zoom, page by page navigation,
// printer setup and print. A window of its own, not modal: the rest of the
// program stays usable while it is open.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    enum class ZoomMode { FitPage, FitWidth, Percent };

    ReportPreview(const Report& report, const QString& caption, QWidget* parent = nullptr);
    ~ReportPreview() override;

    QComboBox* cmbZoom;
    QPushButton* btnFirst;
    QPushButton* btnPrevious;
    QLabel* lblPage;
    QPushButton* btnNext;
    QPushButton* btnLast;
    QPushButton* btnPrinterSetup;
    QPushButton* btnPrint;
    QPushButton* btnClose;
    QScrollArea* scrollArea;

    // Asks for the printer and the pages to print; false when cancelled.
    // Qt's print dialog unless a test puts in its own.
    std::function<bool(QPrinter& printer, int pageCount)> ChoosePrinter;
    // The printer setup (paper, orientation); false when cancelled.
    std::function<bool(QPrinter& printer)> SetUpPrinter;
    // Whether any printer is set up on this machine.
    std::function<bool()> HasPrinter;

    const Report& report() const { return m_report; }
    int pageCount() const;
    int currentPage() const { return m_page; }
    void showPage(int number);
    ZoomMode zoomMode() const { return m_zoomMode; }
    int zoomPercent() const { return m_percent; }
    void setZoom(ZoomMode mode, int percent = 100);
    // Screen pixels per point of the page at the current zoom.
    double scale() const;

    void btnPrinterSetupClick();
    void btnPrintClick();
    // Draws the pages from first to last (from 1) on the printer.
    void printPages(QPrinter& printer, int first, int last) const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool refuseWithoutPrinter();
    void reportClosed();
    void applyZoom();
    void updateNavigation();

    const Report& m_report;
    PageView* m_view;
    std::unique_ptr<QPrinter> m_printer;
    int m_page = 1;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    int m_percent = 100;
    bool m_closed = false;
};

// Shows the report in a preview window and returns once the user has closed
// it. The event loop runs meanwhile, so every other window stays usable. The
// report must outlive the call.
void previewUntilClosed(const Report& report, const QString& caption);

// Runs for each preview window as it opens (tests close it from here).
void setPreviewOpenedAction(std::function<void(ReportPreview&)> action);

} // namespace reports
