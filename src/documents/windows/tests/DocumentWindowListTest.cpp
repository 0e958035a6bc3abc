// The document window itself, on both backends: the category list, the
// document list and its sorting, keeping the current document row in step,
// Refresh, the History button, the button placement and the category
// panel's width.

#include "DocumentWindowFixture.h"

#include "documents/windows/TfrmDocumentSearchList.h"
#include "platform/IniFile.h"
#include "widgets/PanelSplitter.h"
#include "widgets/PictureButton.h"
#include "widgets/testing/CloseBox.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include <QWindow>

using documents::DocumentListModel;
using platform::MessageIcon;

namespace {

// Reads the display text of each model row in the view's model column, top to bottom.
QStringList categoryLines(QListView* view)
{
    QStringList lines;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines << view->model()->index(row, view->modelColumn()).data().toString();
    return lines;
}

// Gives text only when exactly one index is selected; no selection and several selections both
// give an empty string.
QString highlightedCategory(QListView* view)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.first().data().toString() : QString();
}

} // namespace

class DocumentWindowListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;

private Q_SLOTS:
    // Every test function runs once for each backend row.
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        // Unconfigured backends are skipped before any fixture is built; the provider comes from
        // the global data row.
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        // Each function and row gets a fresh fixture, and cleanup drops it, so no vault or window
        // state carries over.
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
    }

    void cleanup() { f.reset(); }

    void categoriesFilteredAndOrdered_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("lines");
        // Level 2 sees Plans (2) and Archive (3) but not Letters (1): a category shows when its
        // level is at least the user's. Both lists are sorted by description.
        QTest::newRow("level 1 sees all") << 1 << strings({"Archive", "Letters", "Plans"});
        QTest::newRow("level 2 sees levels 2 and 3") << 2 << strings({"Archive", "Plans"});
    }

    void categoriesFilteredAndOrdered()
    {
        QFETCH(int, level);
        QFETCH(QStringList, lines);
        // ada is level 1 and bo is level 2, matching the level logged in.
        f->logIn(level == 1 ? f->ada : f->bo, level);

        QCOMPARE(categoryLines(f->window().DBLookupListBox1), lines);
        // Nothing is chosen before a click, although a line is current.
        QVERIFY(!f->window().categorySelected());
        QVERIFY(!f->window().DBText1->isVisible());
        QCOMPARE(highlightedCategory(f->window().DBLookupListBox1), QString());
        // Before a click the document list is empty.
        QCOMPARE(f->list().rowCount(), 0);
    }

    void clickingACategoryListsItsDocuments()
    {
        // Documents are added before login so the first listing reads them; the Plans document
        // must not appear under Letters.
        const int first = f->addDocument(f->letters, QStringLiteral("zeta.doc"), QStringLiteral("NEW"),
                                         QStringLiteral("10 Bytes"), f->ada);
        f->addDocument(f->plans, QStringLiteral("elsewhere.txt"), QStringLiteral("NEW"), QStringLiteral("1 Bytes"),
                       f->ada);
        const int second = f->addDocument(f->letters, QStringLiteral("alpha.xls"), QStringLiteral("OUT"),
                                          QStringLiteral("2.00 KB"), f->bo);
        f->logIn(f->ada, 1);

        f->clickCategory(QStringLiteral("Letters"));

        QVERIFY(f->window().categorySelected());
        QVERIFY(f->window().DBText1->isVisible());
        // DBText1 shows the chosen category's level: "1" for Letters here, "2" for Plans below.
        QCOMPARE(f->window().DBText1->text(), QStringLiteral("1"));
        QCOMPARE(highlightedCategory(f->window().DBLookupListBox1), QStringLiteral("Letters"));
        // The server's order, not sorted by name.
        QCOMPARE(f->column(DocumentListModel::DocumentNo),
                 (QStringList{QString::number(first), QString::number(second)}));
        QCOMPARE(f->column(DocumentListModel::Filename), (strings({"zeta.doc", "alpha.xls"})));
        QCOMPARE(f->column(DocumentListModel::FileSize), (strings({"10 Bytes", "2.00 KB"})));
        QCOMPARE(f->column(DocumentListModel::Status), (strings({"NEW", "OUT"})));
        QCOMPARE(f->column(DocumentListModel::User), (strings({"Ada Admin", "Bo Clerk"})));
        // Each Last Accessed text starts with today's short date and a space, since the documents
        // were added just now.
        const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        for (const QString& accessed : f->column(DocumentListModel::LastAccessed))
            QVERIFY2(accessed.startsWith(today + QLatin1Char(' ')), qPrintable(accessed));
        // Listing a category selects no document row.
        QCOMPARE(f->window().selectedRow(), -1);

        f->clickCategory(QStringLiteral("Plans"));
        QCOMPARE(f->column(DocumentListModel::Filename), strings({"elsewhere.txt"}));
        QCOMPARE(f->window().DBText1->text(), QStringLiteral("2"));
        // Neither listing showed any dialog.
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void sortsByColumnTextAscendingOnly_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("sorted");
        // Numbers compare as text, so "10" falls between "1" and "2"; the test checks below that
        // the numbers really run 1 to 10.
        QTest::newRow("Document No as text")
            << int(DocumentListModel::DocumentNo) << strings({"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"});
        // Sizes compare as text, not bytes: "1.50 MB" precedes "1024 Bytes" because '.' sorts
        // before '0'.
        QTest::newRow("File Size as text") << int(DocumentListModel::FileSize)
                                           << strings({"0 Bytes", "1.50 MB", "1024 Bytes", "2.00 KB", "2.00 KB",
                                                       "3 Bytes", "512 Bytes", "900.00 KB", "999 Bytes", "999 Bytes"});
        // a to z count as A to Z, so "_" (after "Z") comes after every letter.
        QTest::newRow("Filename without letter case")
            << int(DocumentListModel::Filename)
            << strings({"a.txt", "b.TXT", "B.txt", "c", "C1", "d", "d", "Plan 10", "plan 9", "_notes"});
    }

    void sortsByColumnTextAscendingOnly()
    {
        QFETCH(int, column);
        QFETCH(QStringList, sorted);
        // Names are in server order, so document n holds names[n - 1], which the loop below relies
        // on.
        const QStringList names =
            strings({"b.TXT", "a.txt", "_notes", "Plan 10", "plan 9", "C1", "c", "d", "B.txt", "d"});
        const QStringList sizes = strings({"512 Bytes", "2.00 KB", "1024 Bytes", "999 Bytes", "1.50 MB", "0 Bytes",
                                           "900.00 KB", "3 Bytes", "2.00 KB", "999 Bytes"});
        for (int i = 0; i < names.size(); ++i)
            f->addDocument(f->letters, names[i], QStringLiteral("NEW"), sizes[i], f->ada);
        // Guards the premise that a fresh vault numbers the ten documents 1 to 10.
        QCOMPARE(f->documentsIn(f->letters), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));

        f->clickHeader(column);
        // The window reports the clicked column as its sort column.
        QCOMPARE(f->window().sortColumn(), column);
        QCOMPARE(f->column(column), sorted);
        // Rows stay whole: each document keeps its own name.
        for (int row = 0; row < f->list().rowCount(); ++row) {
            const int number = f->list().text(row, DocumentListModel::DocumentNo).toInt();
            QCOMPARE(f->list().text(row, DocumentListModel::Filename), names[number - 1]);
        }

        // A second click sorts the same way again.
        f->clickHeader(column);
        QCOMPARE(f->column(column), sorted);

        // The header shows an ascending indicator on that column.
        QVERIFY(f->window().ListView1->header()->isSortIndicatorShown());
        QCOMPARE(f->window().ListView1->header()->sortIndicatorSection(), column);
        QCOMPARE(f->window().ListView1->header()->sortIndicatorOrder(), Qt::AscendingOrder);

        // A refill shows the server's order, whatever the sort column.
        f->window().RefreshDocumentList();
        QCOMPARE(f->column(DocumentListModel::Filename), names);
        QCOMPARE(f->window().sortColumn(), column);
        QVERIFY(!f->window().ListView1->header()->isSortIndicatorShown());
    }

    void selectedRowIsTheCurrentDocumentRow()
    {
        QList<int> numbers;
        for (const char* name : {"one.doc", "two.doc", "three.doc"})
            numbers << f->addDocument(f->letters, QString::fromLatin1(name), QStringLiteral("IN"),
                                      QStringLiteral("1 Bytes"), f->ada);
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        // A reference to the query, so its current record can be checked after each click.
        const data::StoredProcedure& query = f->dm().usp_q_Document_Administration;

        // Going to the third document and then the first shows the current record follows each
        // click, not merely moving forward.
        for (const int number : {numbers[2], numbers[0]}) {
            QVERIFY(f->clickDocument(number));
            QCOMPARE(query.value(QStringLiteral("Document_No")).toInt(), number);
        }
        // Sorting moves rows, not the selection's document.
        f->clickHeader(DocumentListModel::Filename);
        QCOMPARE(f->list().text(f->window().selectedRow(), DocumentListModel::DocumentNo), QString::number(numbers[0]));
        QVERIFY(f->clickDocument(numbers[2]));
        QCOMPARE(query.value(QStringLiteral("Document_No")).toInt(), numbers[2]);
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void rowWithoutQueryRowReachesTheGeneralErrorHandler()
    {
        const int number = f->addDocument(f->letters, QStringLiteral("gone.doc"), QStringLiteral("NEW"),
                                          QStringLiteral("1 Bytes"), f->ada);
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        // The query no longer holds the listed row.
        f->dm().usp_q_Document_Administration.close();

        QVERIFY(f->clickDocument(number));

        // Exactly one error message is shown, naming the document number.
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Could not find document number %1").arg(number));
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Error);
    }

    void refreshRereadsAndKeepsTheCategory_data()
    {
        QTest::addColumn<bool>("clickedFirst");
        QTest::addColumn<QString>("listedCategory");
        // Refresh keeps the category that was clicked.
        QTest::newRow("after a click") << true << "Letters";
        // Refresh chooses the current line even when none was clicked.
        QTest::newRow("before any click") << false << "Archive";
    }

    void refreshRereadsAndKeepsTheCategory()
    {
        QFETCH(bool, clickedFirst);
        QFETCH(QString, listedCategory);
        f->logIn(f->ada, 1);
        if (clickedFirst)
            f->clickCategory(QStringLiteral("Letters"));
        {
            // The second client sits in its own scope so its connection closes before Refresh; it
            // adds "Bills" at level 1 from outside the program, so only a reread can show it.
            auto other = f->secondClient();
            data::StoredProcedure& proc = other->usp_i_Category;
            proc.close();
            proc.setParam(1, QStringLiteral("Bills"));
            proc.setParam(2, 1);
            proc.setParam(3, f->ada);
            proc.execProc();
        }
        // The new document goes into the category expected to be listed, so the list shows exactly
        // that one.
        const int category = listedCategory == QLatin1String("Letters") ? f->letters : f->archive;
        const int added = f->addDocument(category, QStringLiteral("late.doc"), QStringLiteral("NEW"),
                                         QStringLiteral("5 Bytes"), f->ada);

        f->window().btnRefresh->click();

        // The reread list includes Bills in description order.
        QCOMPARE(categoryLines(f->window().DBLookupListBox1), (strings({"Archive", "Bills", "Letters", "Plans"})));
        QCOMPARE(highlightedCategory(f->window().DBLookupListBox1), listedCategory);
        QVERIFY(f->window().categorySelected());
        QVERIFY(f->window().DBText1->isVisible());
        // Only the document added after login is listed, because each category held none before.
        QCOMPARE(f->column(DocumentListModel::DocumentNo), QStringList{QString::number(added)});
        QCOMPARE(f->dialogs().shown().size(), 0);
    }

    void historyButtonForLevelOneOnly_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shown");
        QTest::newRow("level 1") << 1 << true;
        QTest::newRow("level 2") << 2 << false;
    }

    void historyButtonForLevelOneOnly()
    {
        QFETCH(int, level);
        QFETCH(bool, shown);
        f->logIn(level == 1 ? f->ada : f->bo, level);
        // History is visible only at level 1, and its caption is the same at every level.
        QCOMPARE(f->window().btnVC->isVisible(), shown);
        QCOMPARE(f->window().btnVC->text(), QStringLiteral("History"));
        // The next showing follows the user logged in then.
        f->window().hide();
        // The level is changed directly on the main window; showing the window again reads it
        // afresh.
        f->main().UserSecurityLevel = qint16(level == 1 ? 2 : 1);
        f->window().show();
        QCOMPARE(f->window().btnVC->isVisible(), !shown);
    }

    // However the user leaves the window, it goes through Close.
    void closeAlsoClosesTheSearchResults_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close") << "Close";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }

    void closeAlsoClosesTheSearchResults()
    {
        QFETCH(QString, way);
        f->logIn(f->ada, 1);
        // The search list is shown first so the test can check that closing the document window
        // closes it too.
        documents::frmDocumentSearchList->show();

        if (way == QLatin1String("Close"))
            f->window().btnClose->click();
        else if (way == QLatin1String("Escape"))
            QTest::keyClick(f->window().ListView1, Qt::Key_Escape);
        else
            QVERIFY(widgets::testing::clickCloseBox(f->window()));

        QVERIFY(!f->window().isVisible());
        QVERIFY(!documents::frmDocumentSearchList->isVisible());
    }

    // The category list chooses by keyboard as by mouse: moving to a line,
    // or Space on the line with the focus, lists that category's documents
    // and lets New go on. The focus arrives by Tab, which puts the first
    // line under the cursor without choosing it.
    void keyboardChoosesACategory_data()
    {
        QTest::addColumn<QString>("clickedFirst");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Down") << QString() << QList<int>{Qt::Key_Down} << "Letters";
        QTest::newRow("Up on the first line") << QString() << QList<int>{Qt::Key_Up} << "Archive";
        QTest::newRow("Home on the first line") << QString() << QList<int>{Qt::Key_Home} << "Archive";
        QTest::newRow("End") << QString() << QList<int>{Qt::Key_End} << "Plans";
        QTest::newRow("Space") << QString() << QList<int>{Qt::Key_Space} << "Archive";
        QTest::newRow("End, Up") << QString() << QList<int>{Qt::Key_End, Qt::Key_Up} << "Letters";
        QTest::newRow("Up from a clicked line") << "Letters" << QList<int>{Qt::Key_Up} << "Archive";
        // As a second click on it does, Space reads the chosen line again.
        QTest::newRow("Space on the clicked line") << "Letters" << QList<int>{Qt::Key_Space} << "Letters";
    }

    void keyboardChoosesACategory()
    {
        QFETCH(QString, clickedFirst);
        QFETCH(QList<int>, keys);
        QFETCH(QString, chosen);
        // QMap keeps its keys sorted, matching the list order Archive, Letters, Plans.
        const QMap<QString, int> categories{{QStringLiteral("Archive"), f->archive},
                                            {QStringLiteral("Letters"), f->letters},
                                            {QStringLiteral("Plans"), f->plans}};
        f->logIn(f->ada, 1);
        QListView* list = f->window().DBLookupListBox1;
        if (!clickedFirst.isEmpty())
            f->clickCategory(clickedFirst);
        // One document per category, named after it, added after login, so only the listing
        // triggered by the keys reads it; "Space on the clicked line" shows Letters.txt only
        // because Space reads the line again.
        for (auto category = categories.cbegin(); category != categories.cend(); ++category)
            f->addDocument(*category, category.key() + QStringLiteral(".txt"), QStringLiteral("NEW"),
                           QStringLiteral("1 Bytes"), f->ada);
        // The window has to be active for the list to take focus; the tab reason is what makes the
        // first line current without choosing it.
        f->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window()));
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());

        for (int key : keys)
            QTest::keyClick(list, Qt::Key(key));

        // The chosen line is highlighted, the category dataset sits on its number, and its one
        // file is listed.
        QVERIFY(f->window().categorySelected());
        QVERIFY(f->window().DBText1->isVisible());
        QCOMPARE(highlightedCategory(list), chosen);
        QCOMPARE(f->dm().adotCategory.value(QStringLiteral("Category_No")).toInt(), categories.value(chosen));
        QCOMPARE(f->column(DocumentListModel::Filename), QStringList{chosen + QStringLiteral(".txt")});
        // New goes on to its file dialog (cancelled here) instead of refusing.
        f->addThroughWindow({});
        // No message means New went on instead of refusing for lack of a category.
        QCOMPARE(f->dialogs().shownMessages().size(), 0);
    }

    // A screen reader reads each category as its description, as shown,
    // and none of the table's other columns.
    void categoryListReadsOnlyTheDescription()
    {
        f->logIn(f->ada, 1);
        // The list's accessible interface is named "Categories".
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f->window().DBLookupListBox1);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Categories"));
        QStringList read;
        for (int child = 0; child < list->childCount(); ++child)
            read << list->child(child)->text(QAccessible::Name);
        QCOMPARE(read, strings({"Archive", "Letters", "Plans"}));
        // The table interface exposes a single column, the description.
        QVERIFY(list->tableInterface());
        QCOMPARE(list->tableInterface()->columnCount(), 1);

        // A click still chooses the line it shows.
        f->clickCategory(QStringLiteral("Plans"));
        // A mouse click on Plans moves the category dataset to the Plans number.
        QCOMPARE(f->dm().adotCategory.value(QStringLiteral("Category_No")).toInt(), f->plans);
    }

    void closeAndRefreshKeepTheirPlaceOnResize_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 900;
        QTest::newRow("wide") << 1400;
    }

    void closeAndRefreshKeepTheirPlaceOnResize()
    {
        QFETCH(int, width);
        f->logIn(f->ada, 1);
        // The window is returned to the normal state so the resize takes effect.
        f->window().setWindowState(Qt::WindowNoState);
        f->window().resize(width, 600);
        // QTRY_COMPARE waits until the window system has applied the new width.
        QTRY_COMPARE(f->window().width(), width);
        // Measured from the window's outer edge, its frame included.
        const int outerWidth = f->window().frameGeometry().width();
        // Close and Refresh both sit 115 pixels in from the outer right edge; for example, an
        // outer width of 916 puts them at x 801.
        QCOMPARE(f->window().btnClose->x(), outerWidth - 115);
        QCOMPARE(f->window().btnRefresh->x(), outerWidth - 115);
        // The other buttons stay where they are.
        QCOMPARE(f->window().btnNew->x(), 272);
        QCOMPARE(f->window().btnOut->x(), 464);
    }

    void draggedCategoryWidthReachesTheOptionsFileAtClose()
    {
        // The options file sets the category width to 230 before login, which applies it through
        // LoadOptions.
        f->writeOptions("[General settings]\r\nCategory Width=230\r\n");
        f->logIn(f->ada, 1);
        QCOMPARE(f->window().RbPanel2->width(), 230);

        widgets::PanelSplitter* splitter = f->window().RxSplitter1;
        // The press is in the middle of the splitter; dragging 45 pixels right takes the panel
        // from 230 to 275.
        const QPoint grip(splitter->width() / 2, splitter->height() / 2);
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip + QPoint(45, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(45, 0));
        QCOMPARE(f->window().RbPanel2->width(), 275);

        // Closing the main window writes the options file, which is read back for the width as the
        // text "275".
        f->main().close();

        const platform::IniFile options(f->optionsFilePath());
        QCOMPARE(options.readString(QStringLiteral("General settings"), QStringLiteral("Category Width")),
                 QStringLiteral("275"));
    }
};

// Runs the test class under the program's own application object.
DOCUMENT_WINDOW_TEST_MAIN(DocumentWindowListTest)
#include "DocumentWindowListTest.moc"
