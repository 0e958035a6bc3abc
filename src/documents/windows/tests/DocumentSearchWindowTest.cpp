// The document search through its real windows, on both backends: the
// input window (lower-case typing, 30 characters, Enter, the empty-name
// message, the text kept), the result window (its rows, Find, double-click,
// Close) and the jump that takes the document window to a found document.

#include "DocumentWindowFixture.h"

#include "documents/windows/TfrmDocumentSearchList.h"
#include "documents/windows/TfrmFindInput.h"
#include "platform/Failure.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

using documents::frmDocumentSearchList;
using documents::frmFindInput;
using documents::TfrmDocumentSearchList;
using platform::MessageIcon;

namespace {

// The result list, one "number|category|number|name" text per row.
QStringList resultRows()
{
    // Every cell of a row is read in column order and the texts are joined with '|', so a whole
    // row compares with one literal string and the list of rows shows both content and order.
    QStringList rows;
    QTableWidget* list = frmDocumentSearchList->ListView1;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts << list->item(row, column)->text();
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

// The result row showing this document, or -1.
int resultRowOf(int documentNo)
{
    // The rows are scanned in display order, and the Document Number cell's text is compared with
    // the decimal form of documentNo. The first match is returned; -1 means the document is not
    // among the results, and callers check for that before clicking.
    QTableWidget* list = frmDocumentSearchList->ListView1;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, TfrmDocumentSearchList::DocumentNumber)->text() == QString::number(documentNo))
            return row;
    }
    return -1;
}

// The rectangle of a row's Filename cell, in viewport coordinates, used as the target of simulated
// mouse clicks. Because the list selects whole rows, a click at its centre selects the entire row.
QRect resultRowRect(int row)
{
    QTableWidget* list = frmDocumentSearchList->ListView1;
    return list->visualRect(list->model()->index(row, TfrmDocumentSearchList::Filename));
}

} // namespace

// Each test logs in, swaps the window hooks that show the search windows, and then works the
// windows with real clicks and keystrokes. It checks the stored-procedure parameters, the result
// rows, the document window's state and the dialogs the fixture records.
class DocumentSearchWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    // Four of the five document numbers created in init, kept so tests can build expected rows and
    // find results. Budget.xls is also added but not kept, because only its name is ever checked.
    int reportPlan = 0;   // Plans, level 2
    int reportLetter = 0; // Letters, level 1
    int oldReport = 0;    // Archive, level 3
    int other = 0;        // Archive

    // Both search windows shown without blocking, so the test can drive them.
    void showWithoutBlocking()
    {
        // Replacing showModal with a plain show lets btnSearch->click() return while the window
        // stays open, so the test can type into it and click it; with exec the click would not
        // return until the window closed.
        f->window().showModal = [](QDialog& window) { window.show(); };
        frmFindInput->showModal = [](QDialog& window) { window.show(); };
    }

    // Search button of the document window, then the text typed and Enter.
    void searchFor(const QString& typed)
    {
        // The edit box is cleared first because the input window keeps the last searched text, so
        // typing without clearing would append to it.
        f->window().btnSearch->click();
        QVERIFY(frmFindInput->isVisible());
        frmFindInput->edtName->clear();
        QTest::keyClicks(frmFindInput->edtName, typed);
        QTest::keyClick(frmFindInput->edtName, Qt::Key_Return);
    }

    // The selected row of the document window's list, as its Document No.
    QString selectedDocument()
    {
        // When nothing is selected this gives an empty string, which tests compare with QString()
        // to show that no row is selected.
        const int row = f->window().selectedRow();
        return row < 0 ? QString() : f->list().text(row, documents::DocumentListModel::DocumentNo);
    }

    // A category added after the category list was read, so the list does
    // not have it.
    int categoryMissingFromTheList(const QString& description)
    {
        // The category is inserted straight through usp_i_Category and not through the window, so
        // the category list the window has already read stays without it. Its new number is read
        // back from parameter 4 after execProc.
        data::StoredProcedure& proc = f->dm().usp_i_Category;
        proc.close();
        proc.setParam(1, description);
        proc.setParam(2, 1);
        proc.setParam(3, f->ada);
        proc.execProc();
        return proc.param(4).toInt();
    }

private Q_SLOTS:
    // Each test runs once for each backend row that addBackendRows supplies.
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        // A backend without configuration is skipped before any fixture is built for it.
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        // All five documents are NEW, 1 Bytes in size and owned by ada, and they are spread over
        // three categories. Three of the names contain "report" in different cases, so one search
        // can show both case-insensitive matching and ordering.
        const QString size = QStringLiteral("1 Bytes");
        const QString status = QStringLiteral("NEW");
        reportPlan = f->addDocument(f->plans, QStringLiteral("Report plan.doc"), status, size, f->ada);
        f->addDocument(f->plans, QStringLiteral("Budget.xls"), status, size, f->ada);
        reportLetter = f->addDocument(f->letters, QStringLiteral("report to board.txt"), status, size, f->ada);
        other = f->addDocument(f->archive, QStringLiteral("Minutes.txt"), status, size, f->ada);
        oldReport = f->addDocument(f->archive, QStringLiteral("OLD_REPORT.pdf"), status, size, f->ada);
    }

    void cleanup()
    {
        // Both windows are globals that outlive a test. Hiding them and clearing the edit stops
        // visibility and the kept search text from leaking into the next test.
        if (frmDocumentSearchList)
            frmDocumentSearchList->hide();
        if (frmFindInput) {
            frmFindInput->hide();
            frmFindInput->edtName->clear();
        }
        f.reset();
    }

    void capitalLettersArriveLowerCase()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        searchFor(QStringLiteral("RePort"));

        QCOMPARE(frmFindInput->edtName->text(), QStringLiteral("report"));
        // The search passes the lower-cased text as parameter 1 and the level given to logIn as
        // parameter 2.
        QCOMPARE(f->dm().usp_q_Find_Document.param(1), QVariant(QStringLiteral("report")));
        QCOMPARE(f->dm().usp_q_Find_Document.param(2).toInt(), 1);
        QVERIFY(frmDocumentSearchList->isVisible());
        // The input window has closed under the result window.
        QVERIFY(!frmFindInput->isVisible());
        // The rows come back ordered by category name (Archive, Letters, Plans), not in the order
        // they were inserted. Each row reads: category number, category, document number,
        // filename.
        QCOMPARE(resultRows(),
                 QStringList({QStringLiteral("%1|Archive|%2|OLD_REPORT.pdf").arg(f->archive).arg(oldReport),
                              QStringLiteral("%1|Letters|%2|report to board.txt").arg(f->letters).arg(reportLetter),
                              QStringLiteral("%1|Plans|%2|Report plan.doc").arg(f->plans).arg(reportPlan)}));
        // No message of any kind appears on a successful search.
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void theUsersLevelLimitsTheRows()
    {
        f->logIn(f->bo, 2);
        showWithoutBlocking();
        searchFor(QStringLiteral("report"));

        // At level 2 the Letters document drops out of the results, while the Archive and Plans
        // matches stay.
        QCOMPARE(f->dm().usp_q_Find_Document.param(2).toInt(), 2);
        QCOMPARE(resultRows(),
                 QStringList({QStringLiteral("%1|Archive|%2|OLD_REPORT.pdf").arg(f->archive).arg(oldReport),
                              QStringLiteral("%1|Plans|%2|Report plan.doc").arg(f->plans).arg(reportPlan)}));
    }

    void theListLooksAsItShould()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        searchFor(QStringLiteral("minutes"));

        QTableWidget* list = frmDocumentSearchList->ListView1;
        QStringList captions;
        QList<int> widths;
        for (int column = 0; column < list->columnCount(); ++column) {
            captions << list->horizontalHeaderItem(column)->text();
            widths << list->horizontalHeader()->sectionSize(column);
        }
        QCOMPARE(captions, strings({"Category Number", "Category", "Document Number", "Filename"}));
        // Pixel widths, in column order: 140, 200, 140 and 300.
        QCOMPARE(widths, QList<int>({140, 200, 140, 300}));
        QCOMPARE(list->toolTip(), QStringLiteral("Double-Click to Find Document..."));
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        // "minutes" matches only one document.
        QCOMPARE(resultRows(), QStringList({QStringLiteral("%1|Archive|%2|Minutes.txt").arg(f->archive).arg(other)}));
    }

    void thirtyCharactersAtMost()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        f->window().btnSearch->click();
        // Thirty-one capital characters are typed. The edit keeps the first 30 and lower-cases
        // them, so the trailing '5' never arrives.
        QTest::keyClicks(frmFindInput->edtName, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"));
        QCOMPARE(frmFindInput->edtName->text(), QStringLiteral("abcdefghijklmnopqrstuvwxyz1234"));
    }

    void searchingWithoutANameAsksForOne_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter in the edit box") << true;
        QTest::newRow("Search button") << false;
    }

    void searchingWithoutANameAsksForOne()
    {
        QFETCH(bool, byEnter);
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        f->window().btnSearch->click();
        // The window's focus goes to the edit box (which window the test
        // platform makes active is its own affair).
        QCOMPARE(frmFindInput->focusWidget(), frmFindInput->edtName);
        // Focus is moved away here so the final check shows that the empty-name path puts focus
        // back into the edit box.
        frmFindInput->btnCancel->setFocus();

        // For the Enter case the edit box must have focus again, so that it receives the key.
        if (byEnter) {
            frmFindInput->edtName->setFocus();
            QTest::keyClick(frmFindInput->edtName, Qt::Key_Return);
        } else {
            frmFindInput->btnSearch->click();
        }

        // Exactly one information message is shown; the input window stays open and no result
        // window appears.
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Please enter Document Name to Search for."));
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        QVERIFY(frmFindInput->isVisible());
        QVERIFY(!frmDocumentSearchList->isVisible());
        QCOMPARE(frmFindInput->focusWidget(), frmFindInput->edtName);
    }

    void cancelClosesTheInputWindow()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        f->window().btnSearch->click();
        QTest::keyClicks(frmFindInput->edtName, QStringLiteral("plan"));
        // Cancel is pressed with text already typed, which shows that Cancel runs no search: no
        // result window and no message.
        frmFindInput->btnCancel->click();
        QVERIFY(!frmFindInput->isVisible());
        QVERIFY(!frmDocumentSearchList->isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void theJumpSelectsTheFoundRowInItsCategory_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("Find") << false;
        QTest::newRow("double-click") << true;
    }

    void theJumpSelectsTheFoundRowInItsCategory()
    {
        QFETCH(bool, byDoubleClick);
        f->logIn(f->ada, 1);
        // The document window starts on Archive, so the jump has to switch to Plans to reach the
        // found document.
        f->clickCategory(QStringLiteral("Archive"));
        showWithoutBlocking();
        searchFor(QStringLiteral("plan"));
        const int row = resultRowOf(reportPlan);
        QVERIFY(row >= 0);

        QTableWidget* list = frmDocumentSearchList->ListView1;
        // A single click selects the row first. Find acts on the selection, and in the
        // double-click case this click also comes before the double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, resultRowRect(row).center());
        if (byDoubleClick)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, resultRowRect(row).center());
        else
            frmDocumentSearchList->btnFind->click();

        // Plans is now current both in the category dataset and in the window's list box, and the
        // document list shows the documents of Plans in their listed order.
        QCOMPARE(f->dm().adotCategory.value(QStringLiteral("Category_No")).toInt(), f->plans);
        QCOMPARE(f->window().DBLookupListBox1->currentIndex().data().toString(), QStringLiteral("Plans"));
        QCOMPARE(f->column(documents::DocumentListModel::Filename), strings({"Report plan.doc", "Budget.xls"}));
        QCOMPARE(selectedDocument(), QString::number(reportPlan));
        // The document query stands on the found document, as after a click.
        QCOMPARE(f->dm().usp_q_Document_Administration.value(QStringLiteral("Document_No")).toInt(), reportPlan);
        QVERIFY(f->window().DBText1->isVisible());
        QCOMPARE(f->window().DBText1->text(), QStringLiteral("2"));
        // A successful jump closes both search windows and shows no message.
        QVERIFY(!frmDocumentSearchList->isVisible());
        QVERIFY(!frmFindInput->isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void searchingAgainStartsWithTheLastText()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        searchFor(QStringLiteral("Minutes"));
        // "minutes" gives exactly one row, so row 0 is that document; Find then selects it in the
        // document window.
        QTest::mouseClick(frmDocumentSearchList->ListView1->viewport(), Qt::LeftButton, {}, resultRowRect(0).center());
        frmDocumentSearchList->btnFind->click();
        QCOMPARE(selectedDocument(), QString::number(other));

        // Opening the search again must show the text from the last search.
        f->window().btnSearch->click();
        QVERIFY(frmFindInput->isVisible());
        // The stored text is the lower-cased form of what was typed, not "Minutes".
        QCOMPARE(frmFindInput->edtName->text(), QStringLiteral("minutes"));
    }

    void aRowWhoseCategoryIsNotListed()
    {
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Plans"));
        // "Hidden" exists in the vault but not in the window's category list. Its document
        // therefore appears among the results, yet the jump cannot land on that category.
        const int hidden = categoryMissingFromTheList(QStringLiteral("Hidden"));
        const int stray = f->addDocument(hidden, QStringLiteral("stray report.txt"), QStringLiteral("NEW"),
                                         QStringLiteral("1 Bytes"), f->ada);
        showWithoutBlocking();
        searchFor(QStringLiteral("stray"));
        QCOMPARE(resultRows(), QStringList({QStringLiteral("%1|Hidden|%2|stray report.txt").arg(hidden).arg(stray)}));

        QTest::mouseClick(frmDocumentSearchList->ListView1->viewport(), Qt::LeftButton, {}, resultRowRect(0).center());
        // The window falls back to the first listed category, shows that category's documents with
        // none selected, and reports once that the document was not found.
        frmDocumentSearchList->btnFind->click();

        // The first listed category has become current and is listed.
        QCOMPARE(f->dm().adotCategory.value(QStringLiteral("Category_Description")).toString(),
                 QStringLiteral("Archive"));
        QCOMPARE(f->window().DBLookupListBox1->currentIndex().data().toString(), QStringLiteral("Archive"));
        QCOMPARE(f->column(documents::DocumentListModel::Filename), strings({"Minutes.txt", "OLD_REPORT.pdf"}));
        QCOMPARE(selectedDocument(), QString());
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Could not Find Document in Dataset."));
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        QVERIFY(f->window().DBText1->isVisible());
        QVERIFY(!frmDocumentSearchList->isVisible());
        QVERIFY(!frmFindInput->isVisible());
    }

    void findAsksForARowOnlyWhenThereAreRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        // "report" yields rows, so Find with no selection asks once for a row. A name that matches
        // nothing leaves the list empty, and Find then shows nothing.
        QTest::newRow("rows but none selected")
            << QStringLiteral("report") << strings({"Please Select a Document from the List."});
        QTest::newRow("nothing found") << QStringLiteral("no such name") << QStringList();
    }

    void findAsksForARowOnlyWhenThereAreRows()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        searchFor(typed);
        QCOMPARE(frmDocumentSearchList->selectedRow(), -1);

        frmDocumentSearchList->btnFind->click();
        // A double-click on the empty list does nothing either.
        QTest::mouseDClick(frmDocumentSearchList->ListView1->viewport(), Qt::LeftButton, {}, QPoint(20, 300));

        QStringList shown;
        for (const auto& message : f->dialogs().shown())
            shown << message.text;
        // Comparing the texts in order checks both how many messages there are and what they say.
        QCOMPARE(shown, messages);
        QVERIFY(frmDocumentSearchList->isVisible());
        // Nothing is selected in the document window in either case.
        QCOMPARE(f->window().selectedRow(), -1);
    }

    void aFailedSearchIsShownOnceAndTheWindowStays()
    {
        f->logIn(f->ada, 1);
        showWithoutBlocking();
        // With the connection closed, the search query fails. The failure is reported once as an
        // error, and the result window still opens with an empty list.
        f->dm().adoConKorrimad.close();
        searchFor(QStringLiteral("report"));

        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Error);
        QVERIFY(!f->dialogs().lastMessage().isEmpty());
        QVERIFY(frmDocumentSearchList->isVisible());
        QCOMPARE(frmDocumentSearchList->ListView1->rowCount(), 0);
    }

    void aResultWindowThatCannotOpenIsReported()
    {
        f->logIn(f->ada, 1);
        f->window().showModal = [](QDialog& window) { window.show(); };
        // frmFindInput's hook is what shows the result window, so throwing here makes that window
        // fail to open. The Failure text is reported as information, and the input window stays
        // open with its text.
        frmFindInput->showModal = [](QDialog&) {
            throw platform::Failure(QStringLiteral("The window could not be shown."));
        };
        searchFor(QStringLiteral("report"));

        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("The window could not be shown."));
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        QVERIFY(frmFindInput->isVisible());
        QCOMPARE(frmFindInput->edtName->text(), QStringLiteral("report"));
    }

    // The windows as the program shows them, modally: Close on the result
    // window ends with both windows closed and the document window in front.
    void closeClosesBothModalWindows()
    {
        f->logIn(f->ada, 1);
        // exec runs a nested event loop, so btnSearch->click() below does not return until both
        // windows have closed. Every action is therefore queued beforehand with single-shot
        // timers.
        f->window().showModal = [](QDialog& window) { window.exec(); };
        frmFindInput->showModal = [](QDialog& window) { window.exec(); };
        bool resultsSeen = false;
        bool inputStillUnder = false;
        // Should a window fail to close, the test ends instead of hanging.
        QTimer watchdog;
        // After 20 seconds the watchdog hides both windows, which ends the nested loops.
        // isActive() still being true at the end shows it never fired.
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] {
            frmDocumentSearchList->hide();
            frmFindInput->hide();
        });
        watchdog.start(20000);

        // This zero-delay timer fires inside the input window's exec loop. It types, queues the
        // next step, then presses Enter. The inner step runs inside the result window's loop,
        // records what is visible, and then clicks Close.
        QTimer::singleShot(0, this, [&] {
            QTest::keyClicks(frmFindInput->edtName, QStringLiteral("report"));
            QTimer::singleShot(0, this, [&] {
                // Three rows are the three "report" documents a level-1 user can see.
                resultsSeen = frmDocumentSearchList->isVisible() && frmDocumentSearchList->ListView1->rowCount() == 3;
                inputStillUnder = frmFindInput->isVisible();
                frmDocumentSearchList->btnClose->click();
            });
            QTest::keyClick(frmFindInput->edtName, Qt::Key_Return);
        });
        f->window().btnSearch->click();

        // After Close both windows are gone, the document window is still shown, and no message
        // appeared.
        QVERIFY(watchdog.isActive());
        QVERIFY(resultsSeen);
        QVERIFY(inputStillUnder);
        QVERIFY(!frmDocumentSearchList->isVisible());
        QVERIFY(!frmFindInput->isVisible());
        QVERIFY(f->window().isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void theJumpClosesBothModalWindows()
    {
        f->logIn(f->ada, 1);
        f->window().showModal = [](QDialog& window) { window.exec(); };
        frmFindInput->showModal = [](QDialog& window) { window.exec(); };
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] {
            frmDocumentSearchList->hide();
            frmFindInput->hide();
        });
        watchdog.start(20000);

        QTimer::singleShot(0, this, [&] {
            // "old_" matches only OLD_REPORT.pdf, so row 0 of the results is that document.
            QTest::keyClicks(frmFindInput->edtName, QStringLiteral("old_"));
            QTimer::singleShot(0, this, [&] {
                // The row is selected directly and Find is clicked. The Search button, not Enter,
                // starts the search this time.
                frmDocumentSearchList->ListView1->selectRow(0);
                frmDocumentSearchList->btnFind->click();
            });
            frmFindInput->btnSearch->click();
        });
        f->window().btnSearch->click();

        QVERIFY(watchdog.isActive());
        QVERIFY(!frmDocumentSearchList->isVisible());
        QVERIFY(!frmFindInput->isVisible());
        // Find ends both exec loops, and the document window is left with the found document
        // selected.
        QCOMPARE(selectedDocument(), QString::number(oldReport));
        QVERIFY(f->dialogs().shown().isEmpty());
    }
};

DOCUMENT_WINDOW_TEST_MAIN(DocumentSearchWindowTest)
#include "DocumentSearchWindowTest.moc"
