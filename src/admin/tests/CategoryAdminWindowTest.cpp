// Category administration through its windows, on both backends: the list
// (grid, search, Add, Edit), the add/edit dialog, and the document window's
// category list, which shows the same shared data.

#include "AdminFixture.h"

#include "admin/DBEdit.h"
#include "admin/DBGrid.h"
#include "data/VaultMessages.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "widgets/GradientPanel.h"
#include "widgets/PictureButton.h"
#include "widgets/testing/CloseBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

#include <algorithm>

using platform::MessageIcon;
using State = data::Dataset::State;

// Each test gets a fresh fixture holding Ada, Bo and the three categories, logged in as Ada at
// level 1, and drives the category windows through it.
class CategoryAdminWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AdminFixture> f;

    data::TableDataset& categories() { return f->dm().adotCategory; }
    // Text of a field on the current row of the program's category table.
    QString current(const char* field) { return categories().text(QString::fromLatin1(field)); }
    QVariant stored(int categoryNo, const char* field)
    {
        // A field of the row as stored in the vault; null when no such row exists.
        return fieldOf(f->storedCategory(categoryNo), categories(), QString::fromLatin1(field));
    }
    void selectCategory(int categoryNo) { QVERIFY(categories().locate(QStringLiteral("Category_No"), categoryNo)); }
    // The lines of the document window's category list, top to bottom.
    QStringList documentWindowLines()
    {
        // Reads each row's text from the column that the list view shows.
        QListView* view = documents::frmDocumentAdmin->DBLookupListBox1;
        QStringList lines;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            lines << view->model()->index(row, view->modelColumn()).data().toString();
        return lines;
    }
    // The descriptions in the category grid, top to bottom.
    QStringList gridLines()
    {
        admin::DBGrid* grid = f->categoryList().DBGrid1;
        // The description column is found by field name, so the result does not depend on the
        // grid's column order.
        const int column = grid->columns()->columnOfField(QStringLiteral("Category_Description"));
        QStringList lines;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            lines << grid->model()->index(row, column).data().toString();
        return lines;
    }
    void fillAndSave(const QString& description, const QString& level)
    {
        admin::TfrmAECategory& dialog = f->categoryDialog();
        // Typing replaces the text of each box before Save is clicked, leaving the outcome to the
        // dialog.
        AdminFixture::type(dialog.DBEdit1, description);
        AdminFixture::type(dialog.DBEdit2, level);
        AdminFixture::click(dialog.btnSave);
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        // Each backend row builds its fixture with the default contents.
        f = std::make_unique<AdminFixture>(data::Provider(provider));
    }

    void cleanup() { f.reset(); }

    void gridColumns_data()
    {
        // Each row names a visual column position; the expected cells are those of the first grid
        // row.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cell"); // the first row: Archive
        QTest::addColumn<bool>("centred");
        QTest::addColumn<int>("width");
        QTest::addColumn<QColor>("background");
        const QColor grey(229, 229, 229);
        // Archive sorts first by description and was the third category added, so its number is
        // expected to be 3. The centred columns have a grey background.
        QTest::newRow("number") << 0 << "Category No"
                                << "3" << true << 88 << grey;
        QTest::newRow("description") << 1 << "Description"
                                     << "Archive" << false << 232 << QColor(Qt::white);
        QTest::newRow("security level") << 2 << "Security Level"
                                        << "3" << true << 104 << grey;
        // The saved-by column shows the saver's call name, Ada Admin.
        QTest::newRow("saved by") << 3 << "UserName"
                                  << "Ada Admin" << false << 140 << QColor(Qt::white);
    }

    void gridColumns()
    {
        QFETCH(int, position);
        QFETCH(QString, title);
        QFETCH(QString, cell);
        QFETCH(bool, centred);
        QFETCH(int, width);
        QFETCH(QColor, background);
        f->openCategoryList();
        admin::DBGrid* grid = f->categoryList().DBGrid1;
        QHeaderView* header = grid->horizontalHeader();
        int visible = 0;
        // Counts the sections that are not hidden, whatever the grid holds beyond the four that
        // are shown.
        for (int i = 0; i < header->count(); ++i)
            visible += header->isSectionHidden(header->logicalIndex(i)) ? 0 : 1;
        QCOMPARE(visible, 4);

        // logicalIndex maps the visual position to the model column; the two can differ when
        // sections have been moved or hidden.
        const int column = header->logicalIndex(position);
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), title);
        QCOMPARE(grid->columnWidth(column), width);
        const QModelIndex index = model->index(0, column);
        QCOMPARE(index.data().toString(), cell);
        // The alignment role is read as an int, and only its horizontal centring is compared.
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        QCOMPARE(bool(alignment & Qt::AlignHCenter), centred);
        QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), background);
        // The grid lists the three categories in description order.
        QCOMPARE(gridLines(),
                 (QStringList{QStringLiteral("Archive"), QStringLiteral("Letters"), QStringLiteral("Plans")}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<QString>("boxAfter");
        // Three added categories share the prefix "fin" in different cases. In case-insensitive
        // order "final" comes before "finance" because l precedes n, so FINAL is found first.
        QTest::newRow("first in description order, any case") << "fin"
                                                              << ""
                                                              << "FINAL"
                                                              << "";
        // Only fine print begins with "fine" in any case.
        QTest::newRow("longer prefix") << "FINE"
                                       << ""
                                       << "fine print"
                                       << "";
        // A failed search shows a message naming the text, keeps Plans current and leaves the
        // typed text in the box; a successful search clears the box.
        QTest::newRow("text in the middle is not found") << "print"
                                                         << "Category Description print not found."
                                                         << "Plans"
                                                         << "print";
        // An empty box asks for a description instead of searching.
        QTest::newRow("empty box") << ""
                                   << "Please enter Category Description."
                                   << "Plans"
                                   << "";
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, currentAfter);
        QFETCH(QString, boxAfter);
        f->addCategory(QStringLiteral("fine print"), 2);
        f->addCategory(QStringLiteral("Finance"), 2);
        f->addCategory(QStringLiteral("FINAL"), 2);
        f->openCategoryList();
        // Plans is made current so that a failed search can be seen to leave it in place.
        selectCategory(f->plans);
        admin::TfrmAdminCategory& list = f->categoryList();
        AdminFixture::type(list.edtName, typed);

        // Pressing Enter in the search box starts the search.
        QTest::keyClick(list.edtName, Qt::Key_Enter);

        QCOMPARE(f->dialogs().lastMessage(), message);
        if (!message.isEmpty())
            QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::None);
        QCOMPARE(current("Category_Description"), currentAfter);
        // The grid's current row has to follow the dataset's cursor.
        QCOMPARE(list.DBGrid1->currentIndex().row(), categories().currentRow());
        QCOMPARE(list.edtName->text(), boxAfter);
    }

    void dialogTexts()
    {
        f->openCategoryList();
        admin::TfrmAECategory& dialog = f->categoryDialog();
        // Add opens the dialog with the add title on both the window and its gradient panel, focus
        // in the description box, a description limit of 25 and a level box 49 pixels wide.
        AdminFixture::click(f->categoryList().btnAdd);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Category"));
        QCOMPARE(dialog.findChild<widgets::GradientPanel*>(QStringLiteral("RbPanel1"))->caption(),
                 QStringLiteral("Add Category"));
        QCOMPARE(dialog.Label3->text(), QStringLiteral("{ 1 - Highest Level }"));
        QCOMPARE(dialog.DBEdit2->width(), 49);
        QCOMPARE(dialog.DBEdit1->maxLength(), 25);
        QCOMPARE(dialog.focusWidget(), dialog.DBEdit1);
        AdminFixture::click(dialog.btnCancel);
        selectCategory(f->letters);
        // Edit opens the same dialog on the current row, here Letters at level 1; neither opening
        // nor cancelling shows a message.
        AdminFixture::click(f->categoryList().btnEdit);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Category"));
        QCOMPARE(dialog.DBEdit1->text(), QStringLiteral("Letters"));
        QCOMPARE(dialog.DBEdit2->text(), QStringLiteral("1"));
        AdminFixture::click(dialog.btnCancel);
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void addCategory()
    {
        f->openCategoryList();
        const int before = f->storedCategoryCount();
        AdminFixture::click(f->categoryList().btnAdd);
        // Add puts the shared table into insert state while the dialog is open.
        QCOMPARE(categories().state(), State::Insert);

        fillAndSave(QStringLiteral("Minutes"), QStringLiteral("2"));

        // A successful save shows no message, closes the dialog and returns the table to browse
        // state with the new row current.
        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(!f->categoryDialog().isVisible());
        QCOMPARE(categories().state(), State::Browse);
        QCOMPARE(f->storedCategoryCount(), before + 1);
        const int no = categories().value(QStringLiteral("Category_No")).toInt();
        QCOMPARE(current("Category_Description"), QStringLiteral("Minutes"));
        // UserName comes from the reload and shows the saver's call name; the stored User_ID is
        // Ada's id, the savedBy that was passed.
        QCOMPARE(current("UserName"), QStringLiteral("Ada Admin"));
        QCOMPARE(stored(no, "Category_Description").toString(), QStringLiteral("Minutes"));
        QCOMPARE(stored(no, "Category_Security_Level").toInt(), 2);
        QCOMPARE(stored(no, "User_ID").toInt(), f->ada);
        QCOMPARE(f->categoryList().DBGrid1->currentIndex().row(), categories().currentRow());
        QVERIFY(f->categoryList().edtName->text().isEmpty());
    }

    void savedLevelDecidesTheListing_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("listed");
        // Ada is logged in at level 1. A category saved at level 0 is left out of both lists,
        // while levels 1 and above stay.
        QTest::newRow("added at level 0 is not listed") << true << "0" << false;
        QTest::newRow("added at level 1 is listed") << true << "1" << true;
        QTest::newRow("added at level 5 is listed") << true << "5" << true;
        // The editing rows turn Plans into Drafts, so Plans drops out of the expected lines.
        QTest::newRow("changed to level 0 leaves the lists") << false << "0" << false;
        QTest::newRow("changed to level 9 stays") << false << "9" << true;
    }

    void savedLevelDecidesTheListing()
    {
        QFETCH(bool, adding);
        QFETCH(QString, level);
        QFETCH(bool, listed);
        // The document window is shown first so that its category list can be compared with the
        // grid.
        documents::frmDocumentAdmin->show();
        f->openCategoryList();
        selectCategory(f->plans);
        AdminFixture::click(adding ? f->categoryList().btnAdd : f->categoryList().btnEdit);

        fillAndSave(QStringLiteral("Drafts"), level);

        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(!f->categoryDialog().isVisible());
        // Archive and Letters are always present; for example, adding at level 1 expects Archive,
        // Drafts, Letters, Plans once sorted.
        QStringList expected{QStringLiteral("Archive"), QStringLiteral("Letters")};
        if (adding)
            expected << QStringLiteral("Plans");
        if (listed)
            expected << QStringLiteral("Drafts");
        // std::sort compares by code point; every expected description starts with a capital
        // letter, so this matches the lists' description order.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(gridLines(), expected);
        QCOMPARE(documentWindowLines(), expected);
        // When Drafts is listed, the saved row is current.
        if (listed)
            QCOMPARE(current("Category_Description"), QStringLiteral("Drafts"));
    }

    void staleUpdateIsRefused()
    {
        documents::frmDocumentAdmin->show();
        f->openCategoryList();
        selectCategory(f->plans);
        // Edit reads Plans, with its row version, into the buffer before the second program
        // changes it.
        AdminFixture::click(f->categoryList().btnEdit);
        {
            // A second program renames Plans between this read and the save.
            auto second = f->secondClient();
            QVERIFY(second->adotCategory.locate(QStringLiteral("Category_No"), f->plans));
            data::StoredProcedure& change = second->usp_u_Category;
            change.setParam(1, f->plans);
            change.setParam(2, QStringLiteral("Plans 2"));
            change.setParam(3, 2);
            change.setParam(4, f->bo);
            // The second program passes the row version it has just read, so its update goes
            // through, saved by Bo.
            change.setParam(5, second->adotCategory.value(QStringLiteral("Timestamp")));
            change.execProc();
        }

        fillAndSave(QStringLiteral("Blueprints"), QStringLiteral("2"));

        // The save from the stale buffer is refused with rowChanged as an information message; the
        // dialog still closes and the table returns to browse state.
        QCOMPARE(f->dialogs().lastMessage(), data::messages::rowChanged());
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Information);
        QVERIFY(!f->categoryDialog().isVisible());
        QCOMPARE(categories().state(), State::Browse);
        // The vault keeps the second program's description.
        QCOMPARE(stored(f->plans, "Category_Description").toString(), QStringLiteral("Plans 2"));
        QCOMPARE(gridLines().last(), QStringLiteral("Plans")); // not read again
        // Refresh reads the table again; afterwards both the current row and the last line of the
        // document window's list show Plans 2.
        AdminFixture::click(f->categoryList().btnRefresh);
        QCOMPARE(current("Category_Description"), QStringLiteral("Plans 2"));
        QCOMPARE(documentWindowLines().last(), QStringLiteral("Plans 2"));
    }

    void refusedInsertKeepsTheDialogOpen()
    {
        f->openCategoryList();
        const int before = f->storedCategoryCount();
        AdminFixture::click(f->categoryList().btnAdd);

        // "+" passes the level box but cannot be converted to the 16-bit level, so the save fails
        // with that conversion message.
        fillAndSave(QStringLiteral("Odd"), QStringLiteral("+"));

        QCOMPARE(f->dialogs().lastMessage(),
                 QStringLiteral("Conversion failed when converting the value '+' to data type smallint."));
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Error);
        // Unlike the stale update, this failure keeps the dialog open in insert state with nothing
        // stored; Cancel then returns the table to browse state.
        QVERIFY(f->categoryDialog().isVisible());
        QCOMPARE(categories().state(), State::Insert);
        QCOMPARE(f->storedCategoryCount(), before);
        AdminFixture::click(f->categoryDialog().btnCancel);
        QCOMPARE(categories().state(), State::Browse);
        QCOMPARE(f->storedCategoryCount(), before);
    }

    void closeBoxDiscardsAnEdit()
    {
        f->openCategoryList();
        selectCategory(f->letters);
        // The whole stored row is kept for comparison after the dialog closes.
        const data::Row before = f->storedCategory(f->letters);
        AdminFixture::click(f->categoryList().btnEdit);
        admin::TfrmAECategory& dialog = f->categoryDialog();
        AdminFixture::type(dialog.DBEdit1, QStringLiteral("Changed"));
        AdminFixture::type(dialog.DBEdit2, QStringLiteral("7"));

        // Closing through the window's close box discards both typed values: the table browses,
        // the stored row is unchanged and Letters is still current.
        QVERIFY(widgets::testing::clickCloseBox(dialog));

        QVERIFY(!dialog.isVisible());
        QCOMPARE(categories().state(), State::Browse);
        QCOMPARE(f->storedCategory(f->letters), before);
        QCOMPARE(current("Category_Description"), QStringLiteral("Letters"));
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    void levelBoxRefusesLetters()
    {
        f->openCategoryList();
        AdminFixture::click(f->categoryList().btnAdd);
        admin::DBEdit* level = f->categoryDialog().DBEdit2;
        // Counts each key that the box refuses.
        QSignalSpy refused(level, &admin::DBEdit::keyRefused);
        level->setFocus();
        QTest::keyClicks(level, QStringLiteral("1x-"));
        // Of "1x-" only the letter is refused, so the box keeps "1-" and one refusal is signalled.
        QCOMPARE(level->text(), QStringLiteral("1-"));
        QCOMPARE(refused.count(), 1);
        AdminFixture::click(f->categoryDialog().btnCancel);
    }
};

// On a vault without categories Edit does nothing and shows nothing.
class EmptyCategoryListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AdminFixture> f;

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        // This fixture has both tables empty and logs in as user 1.
        f = std::make_unique<AdminFixture>(data::Provider(provider), AdminFixture::Contents::Empty);
    }

    void cleanup() { f.reset(); }

    void editDoesNothing()
    {
        f->openCategoryList();
        AdminFixture::click(f->categoryList().btnEdit);
        // Both the Edit button and a double-click on the grid's empty area below the rows are
        // tried.
        AdminFixture::doubleClickRow(f->categoryList().DBGrid1, -1);
        QVERIFY(!f->categoryDialog().isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
        // Neither action opened the dialog, showed a message or left browse state.
        QCOMPARE(f->dm().adotCategory.state(), State::Browse);
    }
};

int main(int argc, char** argv)
{
    // One application and one font setting serve both test objects.
    widgets::Application application(argc, argv);
    widgets::applyApplicationFont();
    CategoryAdminWindowTest windows;
    EmptyCategoryListTest empty;
    // qExec returns 0 when a test object passes, so the OR is nonzero if either object had a
    // failure; both objects always run.
    return QTest::qExec(&windows, argc, argv) | QTest::qExec(&empty, argc, argv);
}

#include "CategoryAdminWindowTest.moc"
