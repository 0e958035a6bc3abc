/*
 * Drives the document window's History button and list double-click through a
 * DocumentWindowFixture, once for each configured backend, and checks what the history report
 * does. init builds a fresh fixture and copies the shipped layout into the program folder's
 * Reports folder. It also installs a preview-opened hook that records each preview's query
 * parameter, page count, detail band count and title number into previews, then closes the preview
 * at once so pressing the button returns. Tests seed a document and its log rows through the data
 * module's insert procedure, select it, press or double-click, and compare previews with what the
 * scripted dialogs showed. Some tests overwrite the layout file or replace the hook first; cleanup
 * clears the hook before dropping the fixture.
 */
#include "documents/windows/tests/DocumentWindowFixture.h"

#include "platform/ProgramFolder.h"
#include "reports/engine/HistoryLayout.h"
#include "reports/engine/LayoutFile.h"
#include "reports/engine/Report.h"
#include "reports/TfrmHistory.h"
#include "reports/preview/ReportPreview.h"
#include "reports/tests/PdfReader.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QFile>
#include <QTreeView>

using platform::MessageIcon;
using platform::ScriptedDialogs;
using reports::PlacedBand;
using reports::ReportBand;

namespace {

// What one preview showed before the test closed it.
struct Previewed {
    // Read from the report's history query when the preview opens; stays a null QVariant when that
    // query never got the parameter set.
    QVariant documentNo; // the DocumentHistory query's parameter
    // Prepared page count, and detail bands counted over all of those pages.
    int pages = 0;
    int details = 0;
    // First line of the last text in a title band; with several title bands, the last one seen
    // wins.
    QString titleNumber;
};

// Exact texts the Information box must show for the two refused cases.
const QString selectMessage = QStringLiteral("Please select which document's history to view.");
const QString newMessage = QStringLiteral("Document is New and has no History.");

} // namespace

class HistoryReportTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init for every test row and reset in cleanup, so no state carries between tests.
    std::unique_ptr<DocumentWindowFixture> f;
    QList<Previewed> previews;

    // Inserts count identical log rows for one document; a count of zero or less inserts nothing.
    void addLog(int documentNo, const QString& description, int count = 1)
    {
        data::StoredProcedure& log = f->dm().usp_i_LogTable;
        for (int i = 0; i < count; ++i) {
            // The procedure is closed before each round so it can be given new parameters and run
            // again.
            log.close();
            log.setParam(1, documentNo);
            log.setParam(2, description);
            log.setParam(3, QStringLiteral("1.50 KB"));
            log.setParam(4, f->ada);
            log.setParam(5, f->letters);
            log.setParam(6, QStringLiteral("IN"));
            log.execProc();
        }
    }

    // A document in Letters with this status and log rows, listed and selected.
    int listedDocument(const QString& status, int logRows, const QString& fileName = QStringLiteral("budget.xls"))
    {
        // The first log row is the "New File:" entry, so logRows - 1 "OUT:" rows follow: logRows 3
        // gives one New File row and two OUT rows, and logRows 1 gives only the New File row.
        const int documentNo = f->addDocument(f->letters, fileName, status, QStringLiteral("1.50 KB"), f->ada);
        addLog(documentNo, QStringLiteral("New File:") + fileName);
        addLog(documentNo, QStringLiteral("OUT:") + fileName, logRows - 1);
        // Shows the Letters category so the document is in the list; selecting it is left to
        // clickDocument.
        f->clickCategory(QStringLiteral("Letters"));
        return documentNo;
    }

    // Overwrites the layout file with raw bytes, creating Reports again if a test removed it; a
    // failed QVERIFY here only leaves this helper.
    void installLayout(const QByteArray& text)
    {
        QDir(f->programFolder.path()).mkpath(QStringLiteral("Reports"));
        QFile file(f->programFolder.filePath(QStringLiteral("Reports/History_Report.QR2")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    void installHistoryLayout()
    {
        // QFile::copy refuses to overwrite, so this works only on a program folder that has no
        // layout yet, as a fresh fixture gives.
        QVERIFY(QFile::copy(QStringLiteral(HISTORY_LAYOUT_FILE),
                            f->programFolder.filePath(QStringLiteral("Reports/History_Report.QR2"))));
    }

    void pressReport() { QTest::mouseClick(f->window().btnHistory, Qt::LeftButton); }

private Q_SLOTS:
    // Every test runs once per backend row that addBackendRows adds.
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        QDir(f->programFolder.path()).mkdir(QStringLiteral("Reports"));
        installHistoryLayout();
        previews.clear();
        // The default hook; tests that need other data replace it before pressing.
        reports::setPreviewOpenedAction([this](reports::ReportPreview& preview) {
            const reports::Report& report = preview.report();
            Previewed seen;
            seen.documentNo = report.query(reports::historyQueryName)->paramByName(reports::documentNoParameter);
            seen.pages = report.preparedPageCount();
            // Prepared pages are numbered from 1.
            for (int page = 1; page <= seen.pages; ++page) {
                for (const PlacedBand& band : report.preparedPage(page).bands) {
                    if (band.kind == ReportBand::Kind::Detail)
                        ++seen.details;
                    if (band.kind == ReportBand::Kind::Title)
                        seen.titleNumber = band.texts.last().lines.value(0);
                }
            }
            previews.append(seen);
            // Closing here lets the report call return, so each press leaves at most one entry in
            // previews.
            preview.close();
        });
    }

    void cleanup()
    {
        // The hook captures this, so it is cleared before the fixture goes and no later preview
        // runs it.
        reports::setPreviewOpenedAction({});
        f.reset();
    }

    void reportPreviewsTheSelectedDocumentsLog_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("checked in") << QStringLiteral("IN");
        QTest::newRow("checked out") << QStringLiteral("OUT");
    }

    void reportPreviewsTheSelectedDocumentsLog()
    {
        QFETCH(QString, status);
        f->logIn(f->ada, 1);
        // A second document in the same category means a report of the wrong row would show a
        // different number.
        f->addDocument(f->letters, QStringLiteral("other.doc"), QStringLiteral("IN"), QStringLiteral("1 Bytes"),
                       f->ada);
        // Three log rows fit on one page, so exactly three detail bands are expected.
        const int documentNo = listedDocument(status, 3);
        QVERIFY(f->clickDocument(documentNo));
        pressReport();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0].documentNo, QVariant(documentNo));
        QCOMPARE(previews[0].details, 3);
        QCOMPARE(previews[0].pages, 1);
        QCOMPARE(previews[0].titleNumber, QString::number(documentNo));
        // A successful preview shows no dialog and hands focus back to the document list.
        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(f->window().ListView1->hasFocus());
    }

    void documentsThatCannotBeReported_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("status"); // empty: no row selected
        QTest::addColumn<QString>("message");
        QTest::newRow("Report, nothing selected") << false << QString() << selectMessage;
        QTest::newRow("Report, a NEW document") << false << QStringLiteral("NEW") << newMessage;
        QTest::newRow("double-click, nothing selected") << true << QString() << selectMessage;
        QTest::newRow("double-click, a NEW document") << true << QStringLiteral("NEW") << newMessage;
    }

    void documentsThatCannotBeReported()
    {
        QFETCH(bool, doubleClick);
        QFETCH(QString, status);
        QFETCH(QString, message);
        // Double Click=0 makes a double-click open the history report, so both routes reach the
        // same checks.
        f->writeOptions("[Export Path]\nDouble Click=0\n");
        f->logIn(f->ada, 1);
        // With no status, an IN document is still listed but never clicked, so the list has rows
        // and no selection.
        const int documentNo = listedDocument(status.isEmpty() ? QStringLiteral("IN") : status, 1);
        if (!status.isEmpty())
            QVERIFY(f->clickDocument(documentNo));
        if (doubleClick)
            f->doubleClickDocument(status.isEmpty() ? -1 : documentNo);
        else
            pressReport();
        // Either refusal gives exactly one Information box and never a preview.
        QCOMPARE(previews.size(), 0);
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown()[0].icon, MessageIcon::Information);
        QCOMPARE(f->dialogs().lastMessage(), message);
    }

    void doubleClickWithDirectOpenOffPreviews()
    {
        // Same option as above: double-click previews the history instead of opening the file.
        f->writeOptions("[Export Path]\nDouble Click=0\n");
        f->logIn(f->ada, 1);
        const int documentNo = listedDocument(QStringLiteral("IN"), 2);
        f->doubleClickDocument(documentNo);
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0].documentNo, QVariant(documentNo));
        QCOMPARE(previews[0].details, 2);
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void missingOrBrokenLayoutShowsNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("Reports folder deleted") << QStringLiteral("delete");
        QTest::newRow("Reports folder renamed") << QStringLiteral("rename");
        QTest::newRow("layout file broken") << QStringLiteral("break");
    }

    // A missing Reports folder, a renamed one or a truncated layout file must each end quietly: no
    // preview, no dialog, and focus back on the list.
    void missingOrBrokenLayoutShowsNothing()
    {
        QFETCH(QString, damage);
        const QString reportsFolder = f->programFolder.filePath(QStringLiteral("Reports"));
        if (damage == QLatin1String("delete"))
            QVERIFY(QDir(reportsFolder).removeRecursively());
        else if (damage == QLatin1String("rename"))
            QVERIFY(QDir().rename(reportsFolder, f->programFolder.filePath(QStringLiteral("Reports.old"))));
        else
            installLayout("<report version=\"1\">\n  <band kind=\"detail\"\n");
        f->logIn(f->ada, 1);
        const int documentNo = listedDocument(QStringLiteral("IN"), 2);
        QVERIFY(f->clickDocument(documentNo));
        pressReport();
        QCOMPARE(previews.size(), 0);
        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(f->window().ListView1->hasFocus());
    }

    void lowerCaseQueryNameGetsNoNumber()
    {
        // Only the query's case changes; the detail dataset and every field element are renamed
        // too so the layout still names a declared dataset.
        reports::ReportLayout layout = reports::historyLayout();
        layout.queries[0].name = QStringLiteral("documenthistory");
        layout.detailDataset = layout.queries[0].name;
        for (ReportBand& band : layout.bands) {
            for (reports::ReportElement& element : band.elements)
                element.dataset =
                    element.kind == reports::ReportElement::Kind::Field ? layout.queries[0].name : QString();
        }
        installLayout(reports::writeLayoutText(layout));
        f->logIn(f->ada, 1);
        const int documentNo = listedDocument(QStringLiteral("IN"), 2);
        QVERIFY(f->clickDocument(documentNo));
        // Replaced because the default hook looks the query up by historyQueryName, which this
        // layout no longer has.
        reports::setPreviewOpenedAction([this](reports::ReportPreview& preview) {
            Previewed seen;
            seen.documentNo =
                preview.report().query(QStringLiteral("documenthistory"))->paramByName(reports::documentNoParameter);
            seen.pages = preview.pageCount();
            previews.append(seen);
            preview.close();
        });
        pressReport();
        QCOMPARE(previews.size(), 1);
        // The report still previews one page, but its lower-case query never receives the document
        // number.
        QVERIFY(previews[0].documentNo.isNull());
        QCOMPARE(previews[0].pages, 1);
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void failureWhileFillingShowsAnErrorBox()
    {
        reports::ReportLayout layout = reports::historyLayout();
        // A procedure the backend does not have makes filling fail after the layout was read.
        layout.queries[0].procedure = QStringLiteral("usp_q_No_Such_Procedure");
        installLayout(reports::writeLayoutText(layout));
        f->logIn(f->ada, 1);
        const int documentNo = listedDocument(QStringLiteral("IN"), 2);
        QVERIFY(f->clickDocument(documentNo));
        pressReport();
        QCOMPARE(previews.size(), 0);
        QCOMPARE(f->dialogs().shown().size(), 1);
        // The failure shows one Error box whose text names the procedure.
        QCOMPARE(f->dialogs().shown()[0].icon, MessageIcon::Error);
        QVERIFY2(f->dialogs().lastMessage().contains(QStringLiteral("usp_q_No_Such_Procedure")),
                 qPrintable(f->dialogs().lastMessage()));
    }

    void pdfAfterPreview_data()
    {
        QTest::addColumn<bool>("preferenceOn");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("preference off: no dialog") << false << false;
        QTest::newRow("preference on, cancelled: no file") << true << true;
        QTest::newRow("preference on: the pages as a PDF") << true << false;
    }

    void pdfAfterPreview()
    {
        QFETCH(bool, preferenceOn);
        QFETCH(bool, cancel);
        f->writeOptions(preferenceOn ? "[Export After Preview]\nExport Report=1\n"
                                     : "[Export After Preview]\nExport Report=0\n");
        f->logIn(f->ada, 1);
        // 120 log rows give three pages.
        const int documentNo = listedDocument(QStringLiteral("OUT"), 120);
        QVERIFY(f->clickDocument(documentNo));
        const QString target = f->work.filePath(QStringLiteral("budget.xls History today.pdf"));
        // An empty answer stands for cancelling the save dialog.
        f->dialogs().answerNextSaveFile(cancel ? QString() : target);
        // One second early so a creation date kept only to the second still counts as on or after
        // this.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        pressReport();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0].pages, 3);
        const QList<ScriptedDialogs::Shown> shown = f->dialogs().shown();
        // The work folder holds the PDF only when the preference is on and the dialog was not
        // cancelled.
        QCOMPARE(QDir(f->work.path()).entryList(QDir::Files),
                 cancel || !preferenceOn ? QStringList() : QStringList{QFileInfo(target).fileName()});
        if (!preferenceOn) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(shown[0].title, QStringLiteral("Export Report As "));
        // The suggested name is the file name, " History " and today's date as yyyy-MM-dd.
        QCOMPARE(shown[0].text,
                 QStringLiteral("budget.xls History ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        if (cancel)
            return;
        // Read back to check three pages, the third page's size in points, the information fields,
        // and the first and last log rows on the first and third pages.
        const PdfReadBack pdf = PdfReadBack::of(target);
        QVERIFY(pdf.opened);
        QCOMPARE(pdf.pageCount, 3);
        QCOMPARE(qRound(pdf.pageSizes[2].width()), 595);
        QCOMPARE(qRound(pdf.pageSizes[2].height()), 842);
        QCOMPARE(pdf.title, QStringLiteral("Document History Report"));
        QCOMPARE(pdf.author, QStringLiteral("Orvane Zuveda"));
        QVERIFY(pdf.creationDate >= before && pdf.creationDate <= QDateTime::currentDateTime());
        QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("New File:budget.xls")));
        QVERIFY(pdf.pageTexts[2].contains(QStringLiteral("OUT:budget.xls")));
    }

    void fixedLayoutPrintsWhatTheFileDoes()
    {
        f->logIn(f->ada, 1);
        // 70 log rows give two pages.
        const int documentNo = listedDocument(QStringLiteral("IN"), 70);
        QVERIFY(f->clickDocument(documentNo));
        QList<QByteArray> filePages;
        // Captures each page's picture bytes as drawn from the layout file.
        reports::setPreviewOpenedAction([&filePages](reports::ReportPreview& preview) {
            for (int page = 1; page <= preview.pageCount(); ++page) {
                const QPicture& picture = preview.report().page(page);
                filePages.append(QByteArray(picture.data(), picture.size()));
            }
            preview.close();
        });
        pressReport();
        QCOMPARE(filePages.size(), 2);

        QVERIFY(reports::frmHistory);
        // The same document printed through the form's built-in layout must give byte-identical
        // pages, without the form being shown.
        const std::unique_ptr<reports::Report> fixed = reports::frmHistory->prepareQuickRep1(documentNo);
        QCOMPARE(fixed->preparedPageCount(), filePages.size());
        for (int page = 1; page <= fixed->preparedPageCount(); ++page)
            QCOMPARE(QByteArray(fixed->page(page).data(), fixed->page(page).size()), filePages[page - 1]);
        QVERIFY(!reports::frmHistory->isVisible());
    }

    void chosenNameWithoutExtensionGetsIt()
    {
        f->writeOptions("[Export After Preview]\nExport Report=1\n");
        f->logIn(f->ada, 1);
        const int documentNo = listedDocument(QStringLiteral("IN"), 1);
        QVERIFY(f->clickDocument(documentNo));
        // The chosen name has no extension, so the export must add ".pdf"; one log row gives one
        // page.
        f->dialogs().answerNextSaveFile(f->work.filePath(QStringLiteral("budget.xls History 2011-03-04")));
        pressReport();
        QVERIFY(QFile::exists(f->work.filePath(QStringLiteral("budget.xls History 2011-03-04.pdf"))));
        QCOMPARE(PdfReadBack::of(f->work.filePath(QStringLiteral("budget.xls History 2011-03-04.pdf"))).pageCount, 1);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(HistoryReportTest)
#include "HistoryReportTest.moc"
