// The import list window and check-in, on both backends: the batch with its
// messages, progress counter, refill and the document window's refresh; the
// delete check box; the select-all toggle; the category the log records.

#include "DocumentWindowFixture.h"

#include "documents/codec/DocumentContainer.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "documents/windows/TfrmImportDocList.h"
#include "platform/Failure.h"
#include "documents/windows/WindowOperation.h"
#include "widgets/TfrmWaiting.h"
#include "widgets/CheckListView.h"
#include "widgets/PictureButton.h"
#include "widgets/testing/CloseBox.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QWindow>

using documents::DocumentListModel;
using documents::TfrmImportDocList;
using platform::MessageIcon;

namespace {

enum class Trouble { None, NothingChecked, SecondFileMissing, SecondFileLocked, SecondEntryGoneFromList };

// A shown message as "information: text" or "error: text".
QStringList messagesShown(const platform::ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const auto& shown : dialogs.shownMessages()) {
        const QString icon = shown.icon == MessageIcon::Information ? QStringLiteral("information")
                             : shown.icon == MessageIcon::Error     ? QStringLiteral("error")
                                                                    : QStringLiteral("other");
        texts << icon + QStringLiteral(": ") + shown.text;
    }
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(Trouble)

class ImportListWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    QString m_out;

    TfrmImportDocList& importList() { return *documents::frmImportDocList; }

    // Adds each file to the current category with New and exports it with
    // Export into out/, as the user would; one import-list entry each, in
    // this order. Returns the document numbers.
    QList<int> checkedOut(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << f->writeFile(QStringLiteral("source/") + name, "first " + name.toUtf8());
        const QList<int> before = allDocuments();
        f->addThroughWindow(paths);
        QList<int> numbers = allDocuments();
        for (int number : before)
            numbers.removeOne(number);
        for (int number : numbers) {
            if (!f->clickDocument(number))
                throw platform::Failure(QStringLiteral("test: document %1 is not listed").arg(number));
            f->dialogs().answerNextBrowseFolder(m_out);
            f->window().btnOut->click();
        }
        if (!f->dialogs().shownMessages().isEmpty())
            throw platform::Failure(QStringLiteral("test: setting up showed ") + f->dialogs().lastMessage());
        return numbers;
    }

    QList<int> allDocuments()
    {
        QList<int> numbers;
        for (const QStringList& row :
             f->inspect().rows(QStringLiteral("SELECT Document_No FROM Document ORDER BY Document_No")))
            numbers << row.first().toInt();
        return numbers;
    }

    // Import in the document window: the import list shows itself (not
    // modally, so the test goes on driving it).
    void openImportList()
    {
        f->dialogs().clear();
        f->window().btnIn->click();
        QVERIFY(importList().isVisible());
    }

    QStringList listed(int column)
    {
        QStringList texts;
        for (int row = 0; row < importList().ListView1->rowCount(); ++row)
            texts << importList().ListView1->item(row, column)->text();
        return texts;
    }

    int checkedCount()
    {
        int count = 0;
        for (int row = 0; row < importList().ListView1->rowCount(); ++row)
            count += importList().ListView1->item(row, TfrmImportDocList::ListNumber)->checkState() == Qt::Checked;
        return count;
    }

    void check(int row)
    {
        importList().ListView1->item(row, TfrmImportDocList::ListNumber)->setCheckState(Qt::Checked);
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        f->window().showModal = [](QDialog& window) { window.show(); };
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        m_out = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_out);
    }

    void cleanup() { f.reset(); }

    // Three exported files, edited, then Import with rows checked. The
    // messages, the progress counter, what is checked in, and the refilled
    // list all follow what happened to the second row.
    void batchThroughTheWindow_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QStringList>("messages"); // %1: the second file's path
        QTest::addColumn<QList<int>>("progress");  // the bar's positions after the start
        QTest::addColumn<QStringList>("checkedIn");
        QTest::addColumn<QStringList>("remaining");
        const QStringList all = strings({"a.doc", "b.doc", "c.doc"});
        QTest::newRow("all three") << Trouble::None << QStringList() << QList<int>{1, 2, 3} << all << QStringList();
        QTest::newRow("nothing checked") << Trouble::NothingChecked
                                         << strings({"information: Please check document(s) to import."})
                                         << QList<int>() << QStringList() << all;
        QTest::newRow("second file missing: the batch stops there")
            << Trouble::SecondFileMissing << strings({"information: File b.doc does not exist or has been moved."})
            << QList<int>{1} << strings({"a.doc"}) << strings({"b.doc", "c.doc"});
        QTest::newRow("second file locked: rolled back, counted, the batch goes on")
            << Trouble::SecondFileLocked << strings({"error: Cannot open file %1"}) << QList<int>{1, 2, 3}
            << strings({"a.doc", "c.doc"}) << strings({"b.doc"});
        QTest::newRow("second entry gone from the list read: skipped, not counted")
            << Trouble::SecondEntryGoneFromList << strings({"error: Document not found in import list."})
            << QList<int>{1, 2} << strings({"a.doc", "c.doc"}) << QStringList();
    }

    void batchThroughTheWindow()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, progress);
        QFETCH(QStringList, checkedIn);
        QFETCH(QStringList, remaining);
        const QStringList names = strings({"a.doc", "b.doc", "c.doc"});
        const QList<int> numbers = checkedOut(names);
        for (const QString& name : names)
            f->writeFile(QStringLiteral("out/") + name, "edited " + name.toUtf8());
        const QString second = m_out + QStringLiteral("/b.doc");
        QVERIFY(f->progressClosed());

        openImportList();
        QCOMPARE(listed(TfrmImportDocList::Filename),
                 QStringList({m_out + QStringLiteral("/a.doc"), second, m_out + QStringLiteral("/c.doc")}));
        QCOMPARE(listed(TfrmImportDocList::Category), strings({"Letters", "Letters", "Letters"}));
        if (trouble != Trouble::NothingChecked)
            importList().btnSelectAll->click();
        std::unique_ptr<LockHolder> lock;
        if (trouble == Trouble::SecondFileMissing)
            QVERIFY(QFile::remove(second));
        if (trouble == Trouble::SecondFileLocked) {
            lock = std::make_unique<LockHolder>(second);
            QVERIFY(lock->isHolding());
        }
        if (trouble == Trouble::SecondEntryGoneFromList) {
            // Checked in meanwhile from another machine, and the list read
            // again since (a version export reads it): the row stays on screen.
            f->inspect().rows(QStringLiteral("DELETE FROM ImportDocList WHERE ImportList_Path = '%1' "
                                             "RETURNING ImportList_No")
                                  .arg(second));
            f->window().operations().procedures(documents::currentSession()).OpenImportList();
        }
        QStringList counterAtStart;
        connect(widgets::frmWaiting, &widgets::Form::shown, this,
                [&] { counterAtStart << widgets::frmWaiting->Label2->text(); });
        QList<int> positions;
        connect(widgets::frmWaiting->xipZip, &QProgressBar::valueChanged, this, [&](int value) {
            // The reset to 0 at the start shows in the counter text.
            if (value > 0)
                positions << value;
        });

        importList().btnIn->click();
        lock.reset();

        for (QString& message : messages)
            message = message.arg(second);
        QCOMPARE(messagesShown(f->dialogs()), messages);
        if (trouble == Trouble::NothingChecked) {
            QVERIFY(counterAtStart.isEmpty());
        } else {
            QCOMPARE(counterAtStart, strings({"0 of 3"}));
            QCOMPARE(widgets::frmWaiting->xipZip->maximum(), 3);
            QCOMPARE(positions, progress);
            QCOMPARE(widgets::frmWaiting->Label2->text(), QStringLiteral("%1 of 3").arg(progress.last()));
            QVERIFY(f->progressClosed());
        }

        // Refilled: what is left, nothing checked, the toggle reset.
        QStringList remainingPaths;
        for (const QString& name : remaining)
            remainingPaths << m_out + QLatin1Char('/') + name;
        QCOMPARE(listed(TfrmImportDocList::Filename), remainingPaths);
        QCOMPARE(checkedCount(), 0);
        QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Select All"));

        QStringList statuses;
        for (int i = 0; i < names.size(); ++i) {
            const bool in = checkedIn.contains(names[i]);
            statuses << (in ? QStringLiteral("IN") : QStringLiteral("OUT"));
            QCOMPARE(f->inspect().document(numbers[i]).value(1), statuses.last());
            QCOMPARE(f->storedContent(numbers[i]), (in ? "edited " : "first ") + names[i].toUtf8());
            QCOMPARE(f->inspect().log(numbers[i]).last().value(0),
                     (in ? QStringLiteral("IN:") : QStringLiteral("OUT:")) + names[i]);
        }
        // The document window shows the new statuses.
        QCOMPARE(f->column(DocumentListModel::Status), statuses);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
    }

    // The delete check box starts from the preference at each showing; the
    // original goes only when its check-in committed.
    void deleteOnImport_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<bool>("uncheckByHand");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("preference on: deleted after the commit") << true << false << false << false;
        QTest::newRow("preference off: kept") << false << false << false << true;
        QTest::newRow("preference on, unchecked by hand: kept") << true << true << false << true;
        QTest::newRow("preference on, check-in rolled back: kept") << true << false << true << true;
    }

    void deleteOnImport()
    {
        QFETCH(bool, preference);
        QFETCH(bool, uncheckByHand);
        QFETCH(bool, locked);
        QFETCH(bool, fileStays);
        const int number = checkedOut({QStringLiteral("memo.txt")}).first();
        const QString path = f->writeFile(QStringLiteral("out/memo.txt"), "memo, edited");
        f->main().DeleteOnImport = preference;

        openImportList();
        QCOMPARE(importList().chkDelete->isChecked(), preference);
        if (uncheckByHand)
            importList().chkDelete->click();
        std::unique_ptr<LockHolder> lock;
        if (locked) {
            lock = std::make_unique<LockHolder>(path);
            QVERIFY(lock->isHolding());
        }
        check(0);
        importList().btnIn->click();
        lock.reset();

        QCOMPARE(QFileInfo::exists(path), fileStays);
        QCOMPARE(f->inspect().document(number).value(1), locked ? QStringLiteral("OUT") : QStringLiteral("IN"));
        QCOMPARE(messagesShown(f->dialogs()),
                 locked ? QStringList{QStringLiteral("error: Cannot open file ") + path} : QStringList());
    }

    // Two entries of one document are checked in in list order: the later
    // file's content stays, and the log has both "IN:" entries.
    void twoEntriesOfOneDocumentInListOrder()
    {
        const int number = checkedOut({QStringLiteral("memo.txt")}).first();
        f->writeFile(QStringLiteral("out/memo.txt"), "first version");
        const QString second = f->writeFile(QStringLiteral("elsewhere/memo-v2.txt"), "second version, longer");
        f->window().operations().procedures(documents::currentSession()).AddImportListEntry(second, number);

        openImportList();
        QCOMPARE(listed(TfrmImportDocList::Filename), QStringList({m_out + QStringLiteral("/memo.txt"), second}));
        importList().btnSelectAll->click();
        importList().btnIn->click();

        QCOMPARE(f->storedContent(number), QByteArray("second version, longer"));
        QList<QStringList> inEntries;
        for (const QStringList& entry : f->inspect().log(number)) {
            if (entry.first().startsWith(QLatin1String("IN:")))
                inEntries << entry.mid(0, 3);
        }
        QCOMPARE(inEntries, QList<QStringList>({strings({"IN:memo.txt", "IN", "13 Bytes"}),
                                                strings({"IN:memo-v2.txt", "IN", "22 Bytes"})}));
        QCOMPARE(importList().ListView1->rowCount(), 0);
    }

    // The entry shows its own category; the check-in's log entry records the
    // category the document window shows at that moment.
    void logCarriesTheWindowsCurrentCategory()
    {
        f->clickCategory(QStringLiteral("Plans"));
        const int number = checkedOut({QStringLiteral("budget.xls")}).first();
        f->clickCategory(QStringLiteral("Letters"));

        openImportList();
        QCOMPARE(listed(TfrmImportDocList::Category), strings({"Plans"}));
        QCOMPARE(listed(TfrmImportDocList::ListNumber),
                 QStringList{f->inspect().scalar(QStringLiteral("SELECT ImportList_No FROM ImportDocList"))});
        check(0);
        importList().btnIn->click();

        const QStringList logEntry = f->inspect().log(number).last();
        QCOMPARE(logEntry.value(0), QStringLiteral("IN:budget.xls"));
        QCOMPARE(logEntry.value(4), QString::number(f->letters));
        QCOMPARE(f->inspect().document(number).value(4), QString::number(f->plans));
        // The document window still lists the category it shows.
        QCOMPARE(f->rowOf(number), -1);
    }

    // A level-3 user exports from the only category open to that level; then
    // the category is raised to level 2, and the user, seeing no category
    // any more, still checks the file in. The log entry records no category,
    // and the document window's refresh raises no message of its own.
    void checkInWhenTheUserSeesNoCategory_data()
    {
        QTest::addColumn<bool>("raised");
        QTest::newRow("the category stays open to the user: logged with it") << false;
        QTest::newRow("the category was raised above the user: logged without one") << true;
    }

    void checkInWhenTheUserSeesNoCategory()
    {
        QFETCH(bool, raised);
        const int clerk = data::testing::addUser(f->dm(), QStringLiteral("Cy Junior"), QStringLiteral("cy"), 3);
        f->logIn(clerk, 3);
        f->clickCategory(QStringLiteral("Archive"));
        const int number = checkedOut({QStringLiteral("minutes.txt")}).first();
        f->writeFile(QStringLiteral("out/minutes.txt"), "minutes, edited");
        if (raised) {
            f->inspect().rows(QStringLiteral("UPDATE Category SET Category_Security_Level = 2 WHERE Category_No = %1 "
                                             "RETURNING Category_No")
                                  .arg(f->archive));
            // As the next start reads it.
            f->dm().adotCategory.requery();
            QCOMPARE(f->dm().adotCategory.recordCount(), 0);
        }

        openImportList();
        QCOMPARE(importList().ListView1->rowCount(), 1);
        check(0);
        importList().btnIn->click();

        QCOMPARE(messagesShown(f->dialogs()), QStringList());
        QCOMPARE(f->inspect().document(number).value(1), QStringLiteral("IN"));
        QCOMPARE(f->storedContent(number), QByteArray("minutes, edited"));
        const QStringList logEntry = f->inspect().log(number).last();
        QCOMPARE(logEntry.value(0), QStringLiteral("IN:minutes.txt"));
        QCOMPARE(logEntry.value(4), raised ? QString() : QString::number(f->archive));
        QCOMPARE(importList().ListView1->rowCount(), 0);
        QCOMPARE(f->rowOf(number), raised ? -1 : 0);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
    }

    // Select All checks every row and clears the selection; Deselect All
    // unchecks them; an empty list does nothing. Close resets the toggle and
    // the check box; showing again reads the list and the preference anew.
    void selectAllCloseAndReopen_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("empty list") << 0;
        QTest::newRow("two entries") << 2;
    }

    void selectAllCloseAndReopen()
    {
        QFETCH(int, entries);
        if (entries)
            checkedOut({QStringLiteral("one.txt"), QStringLiteral("two.txt")});
        f->main().DeleteOnImport = true;
        openImportList();
        QCOMPARE(importList().ListView1->rowCount(), entries);
        importList().ListView1->selectRow(0);

        importList().btnSelectAll->click();
        QCOMPARE(checkedCount(), entries);
        QCOMPARE(importList().btnSelectAll->text(),
                 entries ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
        QCOMPARE(importList().btnSelectAll->accessibleName(), importList().btnSelectAll->text());
        QVERIFY(importList().ListView1->selectionModel()->selectedRows().isEmpty() || !entries);
        if (entries) {
            // Unchecking a row by hand leaves the caption alone.
            importList().ListView1->item(1, TfrmImportDocList::ListNumber)->setCheckState(Qt::Unchecked);
            QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Deselect All"));
            importList().btnSelectAll->click();
            QCOMPARE(checkedCount(), 0);
            QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Select All"));
            importList().btnSelectAll->click();
        }

        importList().chkDelete->setChecked(false);
        importList().btnClose->click();
        QVERIFY(!importList().isVisible());
        QVERIFY(!importList().chkDelete->isChecked());
        QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Select All"));

        checkedOut({QStringLiteral("three.txt")});
        openImportList();
        QCOMPARE(importList().ListView1->rowCount(), entries + 1);
        QCOMPARE(checkedCount(), 0);
        QVERIFY(importList().chkDelete->isChecked());
        QVERIFY(f->dialogs().shownMessages().isEmpty());
    }

    // Escape and the close box leave through Close: the delete box is
    // cleared and the toggle reads "Select All" at the next showing.
    void escapeAndTheCloseBoxRunClose_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }

    void escapeAndTheCloseBoxRunClose()
    {
        QFETCH(QString, way);
        checkedOut({QStringLiteral("one.txt")});
        openImportList();
        importList().chkDelete->setChecked(true);
        importList().btnSelectAll->click();
        QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Deselect All"));

        if (way == QLatin1String("Escape"))
            QTest::keyClick(importList().ListView1, Qt::Key_Escape);
        else
            QVERIFY(widgets::testing::clickCloseBox(importList()));

        QVERIFY(!importList().isVisible());
        QVERIFY(!importList().chkDelete->isChecked());
        QCOMPARE(importList().btnSelectAll->text(), QStringLiteral("Select All"));
    }

    // To assistive technology the first cell of a row is a check box: it
    // says whether it is ticked, and its toggle action ticks or clears it
    // without touching the selection. The other cells read their texts.
    void checkBoxesToAssistiveTechnology_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("List Number: the row's check box") << int(TfrmImportDocList::ListNumber) << true;
        QTest::newRow("Category: text only") << int(TfrmImportDocList::Category) << false;
        QTest::newRow("Filename: text only") << int(TfrmImportDocList::Filename) << false;
    }

    void checkBoxesToAssistiveTechnology()
    {
        QFETCH(int, column);
        QFETCH(bool, checkable);
        checkedOut({QStringLiteral("one.txt"), QStringLiteral("two.txt")});
        openImportList();
        auto* view = importList().ListView1;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Document Import List"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->columnDescription(column), view->horizontalHeaderItem(column)->text());

        QAccessibleInterface* cell = table->cellAt(1, column);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), view->item(1, column)->text());
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 1);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
        // The numbering the list's focus and selection events use.
        QCOMPARE(list->child(list->indexOfChild(cell)), cell);
        QCOMPARE(cell->state().checkable, checkable);
        QVERIFY(!cell->state().checked);
        QAccessibleActionInterface* actions = cell->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()), checkable);
        if (!checkable)
            return;

        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(checkedCount(), 1);
        QVERIFY(view->isChecked(1));
        QVERIFY(cell->state().checked);
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(importList().checkedEntries().size(), 1);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(checkedCount(), 0);
        QVERIFY(!cell->state().checked);
    }

    // Without a mouse: Tab leaves the list for the buttons in one press,
    // Space on a row ticks it from whichever of its cells has the focus, and
    // Space on Import checks the ticked files in.
    void keyboardAlone_data()
    {
        QTest::addColumn<int>("focusColumn");
        QTest::newRow("focus on the list number") << int(TfrmImportDocList::ListNumber);
        QTest::newRow("focus on the file name") << int(TfrmImportDocList::Filename);
    }

    void keyboardAlone()
    {
        QFETCH(int, focusColumn);
        const QList<int> numbers = checkedOut({QStringLiteral("one.txt"), QStringLiteral("two.txt")});
        QVERIFY(f->progressClosed());
        // Edited, so that the check-in stores it and tells nothing.
        f->writeFile(QStringLiteral("out/two.txt"), "two edited");
        openImportList();
        auto* view = importList().ListView1;
        importList().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&importList()));
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        view->setCurrentIndex(view->model()->index(1, focusColumn));

        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(view->isChecked(1));
        QVERIFY(!view->isChecked(0));
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!view->isChecked(1));
        QTest::keyClick(view, Qt::Key_Space);

        QStringList reached;
        for (int press = 0; press < 5; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, strings({"btnIn", "btnSelectAll", "chkDelete", "btnClose", "ListView1"}));

        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), importList().btnIn);
        QTest::keyClick(importList().btnIn, Qt::Key_Space);
        QCOMPARE(f->inspect().document(numbers[0]).value(1), QStringLiteral("OUT"));
        QCOMPARE(f->inspect().document(numbers[1]).value(1), QStringLiteral("IN"));
        QCOMPARE(messagesShown(f->dialogs()), QStringList());
    }

    // Import pressed again while a batch runs (its steps let clicks through)
    // is refused; the running batch finishes as if nothing happened.
    void secondImportDuringABatchIsRefused()
    {
        const QList<int> numbers = checkedOut({QStringLiteral("x.txt"), QStringLiteral("y.txt")});
        QVERIFY(f->progressClosed());
        // Edited, so that the batch stores them and tells nothing.
        f->writeFile(QStringLiteral("out/x.txt"), "x edited");
        f->writeFile(QStringLiteral("out/y.txt"), "y edited");
        openImportList();
        importList().btnSelectAll->click();
        bool pressed = false;
        connect(widgets::frmWaiting, &widgets::Form::shown, this, [&] {
            if (!std::exchange(pressed, true))
                importList().btnIn->click();
        });

        importList().btnIn->click();

        QVERIFY(pressed);
        QCOMPARE(messagesShown(f->dialogs()), QStringList{QStringLiteral("information: ") +
                                                          documents::DocumentOperations::operationRunningMessage()});
        for (int number : numbers) {
            QCOMPARE(f->inspect().document(number).value(1), QStringLiteral("IN"));
            QCOMPARE(f->inspect().log(number).size(), 3);
        }
        QCOMPARE(importList().ListView1->rowCount(), 0);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(ImportListWindowTest)
#include "ImportListWindowTest.moc"
