/*
 * Drives the report preview through its widgets: page navigation and button states, zoom modes
 * against the shown page size, printing with the printer hooks replaced, and how
 * previewUntilClosed parents, waits on and ends a preview. Each test prepares a report from
 * historyLayout and logRows, then either shows a ReportPreview itself or reaches it through
 * setPreviewOpenedAction, whose callback receives the preview once it opens. Tests that set that
 * action reset it to empty afterwards so later tests are not affected. init installs fresh
 * scripted dialogs before every test so shown messages can be counted.
 */
#include "platform/ScriptedDialogs.h"
#include "reports/preview/ReportPreview.h"
#include "reports/tests/HistoryRows.h"
#include "reports/tests/PdfReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace reports;
using namespace reports::testing;

class PreviewTest : public QObject {
    Q_OBJECT

private:
    platform::ScriptedDialogs* dialogs = nullptr;

private Q_SLOTS:
    // QtTest calls init before each test function; installDialogs takes ownership, and dialogs
    // keeps a raw pointer only for reading messages back.
    void init()
    {
        auto scripted = std::make_unique<platform::ScriptedDialogs>();
        dialogs = scripted.get();
        platform::installDialogs(std::move(scripted));
    }

    void navigatesThePages()
    {
        // The test expects 120 rows to fill exactly three pages.
        const auto report = preparedReport(historyLayout(), logRows(120));
        ReportPreview preview(*report, QStringLiteral("Document History"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.lblPage->text(), QStringLiteral("Page 1 of 3"));
        QVERIFY(!preview.btnFirst->isEnabled());
        QVERIFY(!preview.btnPrevious->isEnabled());
        QTest::mouseClick(preview.btnNext, Qt::LeftButton);
        QCOMPARE(preview.currentPage(), 2);
        QTest::mouseClick(preview.btnLast, Qt::LeftButton);
        QCOMPARE(preview.lblPage->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!preview.btnNext->isEnabled());
        QTest::mouseClick(preview.btnPrevious, Qt::LeftButton);
        QCOMPARE(preview.currentPage(), 2);
        QTest::mouseClick(preview.btnFirst, Qt::LeftButton);
        QCOMPARE(preview.currentPage(), 1);
        // Every push button and combo box must carry an accessible name; the failure message gives
        // the object name of the one that lacks it.
        for (QWidget* control : preview.findChildren<QWidget*>()) {
            if (qobject_cast<QPushButton*>(control) || qobject_cast<QComboBox*>(control))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
    }

    void zoomChangesTheShownSize_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("half size") << 50;
        QTest::newRow("double size") << 200;
    }

    void zoomChangesTheShownSize()
    {
        QFETCH(int, percent);
        const auto report = preparedReport(historyLayout(), logRows(3));
        ReportPreview preview(*report, QString());
        // A fixed window size gives the fit modes a known viewport to fit into.
        preview.resize(800, 900);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const QWidget* page = preview.scrollArea->widget();
        preview.setZoom(ReportPreview::ZoomMode::FitWidth);
        QVERIFY(page->width() <= preview.scrollArea->viewport()->width());
        // Fit width may leave at most 40 pixels of the viewport unused.
        QVERIFY(page->width() > preview.scrollArea->viewport()->width() - 40);
        preview.setZoom(ReportPreview::ZoomMode::FitPage);
        QVERIFY(page->height() <= preview.scrollArea->viewport()->height());
        preview.setZoom(ReportPreview::ZoomMode::Percent, percent);
        // The page is 595.28 points wide, scaled by the percent and converted from 72 points per
        // inch to screen pixels; at 96 dpi and 200 percent that is 595.28 × 2 × 96 / 72 ≈ 1587.4.
        const double expected = 595.28 * percent / 100.0 * preview.logicalDpiX() / 72.0;
        // The test takes 24 pixels off the widget's width before comparing, and allows 2 pixels of
        // rounding.
        QVERIFY2(std::abs(page->width() - 24 - expected) < 2, qPrintable(QString::number(page->width())));
        QCOMPARE(preview.cmbZoom->currentText(), QStringLiteral("%1%").arg(percent));
    }

    void printWithoutPrinterSaysSo()
    {
        const auto report = preparedReport(historyLayout(), logRows(3));
        ReportPreview preview(*report, QString());
        bool asked = false;
        // With no printer reported, ChoosePrinter must never be reached; it would set asked.
        preview.HasPrinter = [] { return false; };
        preview.ChoosePrinter = [&asked](QPrinter&, int) { return asked = true; };
        // Both Print and Printer setup are clicked, so two messages are expected, one for each.
        QTest::mouseClick(preview.btnPrint, Qt::LeftButton);
        QTest::mouseClick(preview.btnPrinterSetup, Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(dialogs->shownMessages().size(), 2);
        QVERIFY(dialogs->lastMessage().contains(QStringLiteral("No printer")));
    }

    void printDrawsTheChosenPages()
    {
        const auto report = preparedReport(historyLayout(), logRows(120));
        ReportPreview preview(*report, QString());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        preview.HasPrinter = [] { return true; };
        // The printer is redirected to a PDF in the temporary folder and asked for pages 2 to the
        // last; with three pages that prints two.
        preview.ChoosePrinter = [&path](QPrinter& printer, int count) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, count);
            return true;
        };
        QTest::mouseClick(preview.btnPrint, Qt::LeftButton);
        const PdfReadBack printed = PdfReadBack::of(path);
        QCOMPARE(printed.pageCount, 2);
        QVERIFY(printed.pageTexts[0].contains(QStringLiteral("Timestamp")));
        // The printed first page is report page 2, which must not carry the report's title text.
        QVERIFY(!printed.pageTexts[0].contains(QStringLiteral("Document History Report")));
    }

    void previewBelongsToTheModalWindowInFront()
    {
        // The document window is shown modally, and a modal window blocks
        // every window outside it; the preview must be one of its windows.
        // (Headless test clicks get through either way, so the owner is
        // what is checked.)
        QDialog modal;
        modal.setModal(true);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QCOMPARE(QApplication::activeModalWidget(), &modal);
        const auto report = preparedReport(historyLayout(), logRows(3));
        QWidget* owner = nullptr;
        bool separateWindow = false;
        // Starts true so that a callback that never runs fails the check below, just as owner
        // staying null does.
        bool modalPreview = true;
        setPreviewOpenedAction([&](ReportPreview& preview) {
            owner = preview.parentWidget();
            separateWindow = preview.isWindow();
            modalPreview = preview.isModal();
            // Closing inside the callback is what lets previewUntilClosed return.
            preview.close();
        });
        previewUntilClosed(*report, QString());
        setPreviewOpenedAction({});
        QCOMPARE(owner, &modal);
        QVERIFY(separateWindow);
        QVERIFY(!modalPreview);
        // Once the wait is over, no ReportPreview remains among the modal window's children.
        QVERIFY(modal.findChildren<ReportPreview*>().isEmpty());
    }

    void hidingThePreviewEndsTheWait()
    {
        const auto report = preparedReport(historyLayout(), logRows(3));
        bool hidden = false;
        setPreviewOpenedAction([&](ReportPreview& preview) {
            // A zero-delay timer runs only after the callback has returned, inside the wait's
            // event loop, so it tests that hiding rather than closing ends the wait; the preview
            // as context drops the call if the preview is gone first.
            QTimer::singleShot(0, &preview, [&preview, &hidden] {
                preview.hide();
                hidden = true;
            });
        });
        previewUntilClosed(*report, QString());
        setPreviewOpenedAction({});
        QVERIFY(hidden);
    }

    void closingEndsTheWaitAndOtherWindowsStayUsable()
    {
        const auto first = preparedReport(historyLayout(), logRows(3));
        const auto second = preparedReport(historyLayout(), logRows(60));
        int secondPages = 0;
        // While the first preview waits, a second report starts, previews and
        // closes; the first one's pages are untouched by it.
        setPreviewOpenedAction([&](ReportPreview& preview) {
            // Only the first preview acts; the inner action replaces this one, so the second
            // preview just records its page count and closes.
            if (&preview.report() == first.get()) {
                setPreviewOpenedAction([&](ReportPreview& inner) {
                    secondPages = inner.pageCount();
                    inner.close();
                });
                // The second preview runs nested inside the first one's wait, and the first is
                // closed only after it has returned.
                QTimer::singleShot(0, [&] {
                    previewUntilClosed(*second, QString());
                    QCOMPARE(preview.pageCount(), 1);
                    preview.close();
                });
            }
        });
        previewUntilClosed(*first, QStringLiteral("Document History"));
        setPreviewOpenedAction({});
        // The test expects 60 rows to make two pages, and the first report to stay at one page
        // throughout.
        QCOMPARE(secondPages, 2);
        QCOMPARE(first->preparedPageCount(), 1);
    }
};

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
