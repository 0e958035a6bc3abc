// User administration through its windows, on both backends: the menu, the
// user list (grid, search, Refresh, Add, Edit) and the add/edit dialog
// (bound boxes, Save through the procedures, Cancel and the close box).

#include "AdminFixture.h"

#include "admin/DBEdit.h"
#include "admin/DBGrid.h"
#include "data/VaultMessages.h"
#include "widgets/GradientPanel.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"
#include "widgets/testing/CloseBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

using platform::MessageIcon;
using State = data::Dataset::State;

// Each test slot runs once for every backend row that initTestCase_data adds, and each run gets a
// fresh AdminFixture from init. The helpers below read the fixture's user dataset and stored rows,
// so a test can compare what the windows show with what the backend holds.
class UserAdminWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AdminFixture> f;

    // The data module's user dataset; the checks read its state and current row.
    data::TableDataset& users() { return f->dm().adotUser; }
    // Reads the field at the dataset's current row, which is what the windows show. stored() below
    // reads what the backend saved.
    QString current(const char* field) { return users().text(QString::fromLatin1(field)); }
    QVariant stored(int userId, const char* field)
    {
        // Fetches the backend's row for userId and picks out the named field. The user dataset is
        // passed along with the name so that fieldOf can find the field in that row.
        return fieldOf(f->storedUser(userId), users(), QString::fromLatin1(field));
    }
    QString bandText(QWidget& window)
    {
        // The caption of the panel named RbPanel1. The add and edit tests check that it matches
        // the window title.
        return window.findChild<widgets::GradientPanel*>(QStringLiteral("RbPanel1"))->caption();
    }
    // On failure, QVERIFY marks the test failed and returns from this helper only.
    void selectUser(int userId) { QVERIFY(users().locate(QStringLiteral("User_ID"), userId)); }

    // The dialog's boxes filled and Save pressed.
    void fillAndSave(const QString& callName, const QString& login, const QString& password, const QString& level,
                     const QString& department)
    {
        // Works on the fixture's one dialog instance, so Add or Edit must already have opened it.
        // AdminFixture::type replaces a box's contents rather than appending to them. The second
        // call in refusedInsertKeepsTheDialogOpen relies on this: the login typed as "bo" is then
        // stored as "cy".
        admin::TfrmAEUser& dialog = f->userDialog();
        AdminFixture::type(dialog.DBEdit1, callName);
        AdminFixture::type(dialog.DBEdit2, login);
        AdminFixture::type(dialog.edtPassword, password);
        AdminFixture::type(dialog.DBEdit3, level);
        AdminFixture::type(dialog.DBEdit4, department);
        AdminFixture::click(dialog.btnSave);
    }

private Q_SLOTS:
    // Global data rows, one per backend. Every test function is repeated for each row, and init
    // reads the row's provider column.
    void initTestCase_data() { data::testing::addBackendRows(); }

    // A new fixture for every test and backend, so rows added by one test are never seen by the
    // next.
    void init()
    {
        QFETCH_GLOBAL(int, provider);
        // The gate comes before the fixture is built, so a skipped row creates no windows or
        // connection.
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<AdminFixture>(data::Provider(provider));
    }

    // Destroys the fixture and its windows before the next test or backend row.
    void cleanup() { f.reset(); }

    // As the program shows it: modal, with its own event loop. Escape and
    // Enter close nothing; Save ends the loop; the close box discards.
    void theDialogRunsModally()
    {
        f->openUserList();
        admin::TfrmAdminUser& list = f->userList();
        admin::TfrmAEUser& dialog = f->userDialog();
        // Replaces the list's showModal hook with a real exec(). From here on, clicking Add or
        // Edit blocks inside the dialog's own event loop until the dialog closes, which is why
        // each step the dialog should take is queued beforehand with QTimer::singleShot.
        list.showModal = [](QDialog& window) { window.exec(); };
        list.edtName->setText(QStringLiteral("left over"));
        bool modal = false;
        bool openAfterKeys = false;
        QTimer::singleShot(0, &dialog, [&] {
            modal = dialog.isModal();
            AdminFixture::type(dialog.DBEdit1, QStringLiteral("Modal Man"));
            AdminFixture::type(dialog.DBEdit2, QStringLiteral("modal"));
            AdminFixture::type(dialog.DBEdit3, QStringLiteral("3"));
            // Escape and Return, first in the department box and then in the password box.
            // openAfterKeys records whether the dialog was still open after all four keys.
            for (QWidget* box : {static_cast<QWidget*>(dialog.DBEdit4), static_cast<QWidget*>(dialog.edtPassword)}) {
                QTest::keyClick(box, Qt::Key_Escape);
                QTest::keyClick(box, Qt::Key_Return);
            }
            openAfterKeys = dialog.isVisible();
            // A successful Save must close the dialog, which ends exec() and lets the Add click
            // return.
            AdminFixture::click(dialog.btnSave);
            if (dialog.isVisible()) // a refused save: end the loop, the checks below fail
                dialog.close();
        });
        // Does not return until the queued lambda has run and the dialog has closed.
        AdminFixture::click(list.btnAdd);

        QVERIFY(modal);
        QVERIFY(openAfterKeys);
        // No message box was shown anywhere during the modal insert.
        QVERIFY(f->dialogs().shown().isEmpty());
        // After the save, the new row is the dataset's current row.
        QCOMPARE(current("User_Call_Name"), QStringLiteral("Modal Man"));
        QVERIFY(list.edtName->text().isEmpty()); // the list's activation ran again

        // Bo's stored row, taken before the discarded edit so it can be compared afterwards.
        const data::Row boBefore = f->storedUser(f->bo);
        selectUser(f->bo);
        // A second queued step, this time for the Edit path: it types a change and then closes the
        // dialog with its close box.
        QTimer::singleShot(0, &dialog, [&] {
            AdminFixture::type(dialog.DBEdit1, QStringLiteral("Not Saved"));
            widgets::testing::clickCloseBox(dialog);
        });
        AdminFixture::click(list.btnEdit);

        // Closing by the close box leaves the dataset in Browse and Bo's stored row exactly as it
        // was.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(users().state(), State::Browse);
        QCOMPARE(f->storedUser(f->bo), boBefore);
    }

    void menuOpensBothLists()
    {
        // Calls the main window's handler directly rather than clicking a button.
        f->main().btnAdminClick();
        QVERIFY(f->menu().isVisible());
        AdminFixture::click(f->menu().btnUserAdmin);
        QVERIFY(f->userList().isVisible());
        // Each list is closed with its own Close button before the menu opens the next one.
        AdminFixture::click(f->userList().btnClose);
        QVERIFY(!f->userList().isVisible());
        AdminFixture::click(f->menu().btnCategoryAdmin);
        QVERIFY(f->categoryList().isVisible());
        AdminFixture::click(f->categoryList().btnClose);
        AdminFixture::click(f->menu().btnClose);
        QVERIFY(!f->menu().isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
    }

    // Each row describes one column by its visual position in the header, and the cell is its
    // value in Bo's row. Backgrounds alternate by position: grey at 0, 2 and 4, white at 1, 3 and
    // 5.
    void gridColumns_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cell"); // Bo's row
        QTest::addColumn<bool>("centred");
        QTest::addColumn<int>("width");
        QTest::addColumn<QColor>("background");
        const QColor grey(229, 229, 229);
        QTest::newRow("user id") << 0 << "User ID"
                                 << "2" << true << 64 << grey;
        QTest::newRow("call name") << 1 << "Call Name"
                                   << "Bo Clerk" << false << 175 << QColor(Qt::white);
        QTest::newRow("user name") << 2 << "User Name"
                                   << "bo" << false << 116 << grey;
        QTest::newRow("security level") << 3 << "Security Level"
                                        << "2" << true << 110 << QColor(Qt::white);
        QTest::newRow("department") << 4 << "Department"
                                    << "Office" << false << 135 << grey;
        // The column titled "User ID2" holds User_ID2; in Bo's row it shows "0".
        QTest::newRow("saved by") << 5 << "User ID2"
                                  << "0" << true << 64 << QColor(Qt::white);
    }

    void gridColumns()
    {
        QFETCH(int, position);
        QFETCH(QString, title);
        QFETCH(QString, cell);
        QFETCH(bool, centred);
        QFETCH(int, width);
        QFETCH(QColor, background);
        f->openUserList();
        admin::DBGrid* grid = f->userList().DBGrid1;
        QHeaderView* header = grid->horizontalHeader();
        int visible = 0;
        // Walks the visual positions and counts those whose section is not hidden.
        for (int i = 0; i < header->count(); ++i)
            visible += header->isSectionHidden(header->logicalIndex(i)) ? 0 : 1;
        QCOMPARE(visible, 6); // neither the password nor the row version

        // logicalIndex turns the visual position into the model's column. For example, position 1
        // is the column titled "Call Name", wherever it lies in the model.
        const int column = header->logicalIndex(position);
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), title);
        QCOMPARE(grid->columnWidth(column), width);
        // Bo is the second row in table order, user id 2 (see the "user id" data row).
        const int boRow = 1; // the table's order
        const QModelIndex index = model->index(boRow, column);
        QCOMPARE(index.data().toString(), cell);
        // TextAlignmentRole holds an int, so it is converted back to flags before the centring bit
        // is tested.
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const auto titleAlignment =
            Qt::Alignment(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        QCOMPARE(bool(alignment & Qt::AlignHCenter), centred);
        QCOMPARE(bool(titleAlignment & Qt::AlignHCenter), centred);
        QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), background);
        // Every column is read-only in the grid; changes go through the dialog.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void activationFillsTheWorkArea()
    {
        f->openUserList();
        admin::TfrmAdminUser& list = f->userList();
        // The list must span the work area of its screen, the available geometry that excludes
        // panels, from top to bottom.
        const QRect workArea = list.screen()->availableGeometry();
        QCOMPARE(list.frameGeometry().top(), workArea.top());
        QCOMPARE(list.frameGeometry().height(), workArea.height());
        // The grid takes the frame height less 265. For example, a 1040-pixel work area gives a
        // 775-pixel grid.
        QCOMPARE(list.DBGrid1->height(), list.frameGeometry().height() - 265);
        QCOMPARE(list.width(), 776);
        QVERIFY(list.edtName->text().isEmpty());
    }

    // Search matches the start of the call name, in any case, and stops at the first match in
    // table order. On a match the box is cleared; with no match the current row stays on Bo, the
    // box keeps its text, and a message with no icon is shown.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressEnter");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<QString>("boxAfter");
        // "ad" starts both "Ada Admin" and "ADRIAN Best"; Ada comes first in table order.
        QTest::newRow("prefix in lower case finds the first in table order") << "ad" << false << ""
                                                                             << "Ada Admin"
                                                                             << "";
        // "ADR" no longer matches Ada, so the search goes on to Adrian.
        QTest::newRow("prefix in upper case") << "ADR" << false << ""
                                              << "ADRIAN Best"
                                              << "";
        QTest::newRow("prefix in mixed case") << "aDrIaN b" << false << ""
                                              << "ADRIAN Best"
                                              << "";
        // "Adams" occurs in "Mia Adams", but only after the start of the name.
        QTest::newRow("text in the middle of a name is not found")
            << "Adams" << false << "User Call Name Adams not found."
            << "Bo Clerk"
            << "Adams";
        // An empty box gives a prompt instead of a search and leaves the current row where it was.
        QTest::newRow("empty box") << "" << false << "Please enter User Call Name."
                                   << "Bo Clerk"
                                   << "";
        QTest::newRow("Enter searches") << "mia" << true << ""
                                        << "Mia Adams"
                                        << "";
        QTest::newRow("Enter with nothing found") << "zz" << true << "User Call Name zz not found."
                                                  << "Bo Clerk"
                                                  << "zz";
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressEnter);
        QFETCH(QString, message);
        QFETCH(QString, currentAfter);
        QFETCH(QString, boxAfter);
        // Added before the list opens, so the list reads both users. Mia is added before Adrian.
        f->addUser(QStringLiteral("Mia Adams"), QStringLiteral("mia"), 3);
        f->addUser(QStringLiteral("ADRIAN Best"), QStringLiteral("adrian"), 3);
        f->openUserList();
        // Starting from Bo lets the not-found cases show that the current row did not move.
        selectUser(f->bo);
        admin::TfrmAdminUser& list = f->userList();
        AdminFixture::type(list.edtName, typed);

        // Enter in the box and the Search button are expected to behave the same.
        if (pressEnter)
            QTest::keyClick(list.edtName, Qt::Key_Return);
        else
            AdminFixture::click(list.btnSearch);

        QCOMPARE(f->dialogs().lastMessage(), message);
        if (!message.isEmpty())
            QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::None);
        QCOMPARE(current("User_Call_Name"), currentAfter);
        // The grid's current row must follow the dataset's current row after every search.
        QCOMPARE(list.DBGrid1->currentIndex().row(), users().currentRow());
        QCOMPARE(list.edtName->text(), boxAfter);
        QVERIFY(!f->userDialog().isVisible());
    }

    void addUser()
    {
        f->openUserList();
        admin::TfrmAEUser& dialog = f->userDialog();
        AdminFixture::click(f->userList().btnAdd);
        QVERIFY(dialog.isVisible());
        // Add puts the dataset into Insert before the dialog shows.
        QCOMPARE(users().state(), State::Insert);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add User"));
        QCOMPARE(bandText(dialog), QStringLiteral("Add User"));
        // On Add, all five boxes start empty; a failing box is reported by its object name.
        for (QLineEdit* box : {static_cast<QLineEdit*>(dialog.DBEdit1), static_cast<QLineEdit*>(dialog.DBEdit2),
                               static_cast<QLineEdit*>(dialog.edtPassword), static_cast<QLineEdit*>(dialog.DBEdit3),
                               static_cast<QLineEdit*>(dialog.DBEdit4)})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QCOMPARE(dialog.focusWidget(), dialog.DBEdit1);

        // The login and password are typed in mixed case.
        fillAndSave(QStringLiteral("Cy Newman"), QStringLiteral("CyN"), QStringLiteral("Secret9"), QStringLiteral("2"),
                    QStringLiteral("Sales"));

        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(users().state(), State::Browse);
        // After the save, the current row is the new user, so its generated id can be read there.
        const int id = users().value(QStringLiteral("User_ID")).toInt();
        QCOMPARE(current("User_Call_Name"), QStringLiteral("Cy Newman"));
        QCOMPARE(f->userList().DBGrid1->currentIndex().row(), users().currentRow());
        QVERIFY(f->userList().edtName->text().isEmpty());
        QVERIFY(dialog.edtPassword->text().isEmpty());
        QCOMPARE(stored(id, "User_Call_Name").toString(), QStringLiteral("Cy Newman"));
        // The login and password come back in lower case: "CyN" is stored as "cyn" and "Secret9"
        // as "secret9".
        QCOMPARE(stored(id, "User_Name").toString(), QStringLiteral("cyn"));
        QCOMPARE(stored(id, "User_Password").toByteArray(), QByteArray("secret9"));
        QCOMPARE(stored(id, "User_Security_Level").toInt(), 2);
        QCOMPARE(stored(id, "User_Department").toString(), QStringLiteral("Sales"));
        // User_ID2 is set to f->ada, not to a value typed in the dialog.
        QCOMPARE(stored(id, "User_ID2").toInt(), f->ada);
    }

    void editUser_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("Edit button") << false;
        QTest::newRow("double-click on the row") << true;
    }

    void editUser()
    {
        QFETCH(bool, byDoubleClick);
        f->openUserList();
        admin::TfrmAdminUser& list = f->userList();
        admin::TfrmAEUser& dialog = f->userDialog();
        // The row version before the update; it must differ once Save succeeds.
        const QVariant versionBefore = stored(f->bo, "Timestamp");
        if (byDoubleClick)
            AdminFixture::doubleClickRow(list.DBGrid1, 1);
        else {
            selectUser(f->bo);
            AdminFixture::click(list.btnEdit);
        }

        QVERIFY(dialog.isVisible());
        QCOMPARE(users().state(), State::Edit);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit User"));
        QCOMPARE(bandText(dialog), QStringLiteral("Edit User"));
        QCOMPARE(dialog.DBEdit1->text(), QStringLiteral("Bo Clerk"));
        QCOMPARE(dialog.DBEdit2->text(), QStringLiteral("bo"));
        // Edit shows the stored password as plain text, not masked.
        QCOMPARE(dialog.edtPassword->text(), QStringLiteral("pw")); // in clear
        QCOMPARE(dialog.edtPassword->echoMode(), QLineEdit::Normal);
        QCOMPARE(dialog.DBEdit3->text(), QStringLiteral("2"));
        QCOMPARE(dialog.DBEdit4->text(), QStringLiteral("Office"));

        AdminFixture::type(dialog.DBEdit4, QStringLiteral("Accounts"));
        AdminFixture::click(dialog.btnSave);

        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(users().state(), State::Browse);
        QCOMPARE(users().value(QStringLiteral("User_ID")).toInt(), f->bo);
        QCOMPARE(current("User_Department"), QStringLiteral("Accounts"));
        QCOMPARE(stored(f->bo, "User_Department").toString(), QStringLiteral("Accounts"));
        // The password box was left as it was, and the same value is saved again.
        QCOMPARE(stored(f->bo, "User_Password").toByteArray(), QByteArray("pw")); // written back unchanged
        QCOMPARE(stored(f->bo, "User_Name").toString(), QStringLiteral("bo"));
        QCOMPARE(stored(f->bo, "User_ID2").toInt(), f->ada);
        QVERIFY(stored(f->bo, "Timestamp") != versionBefore);
        QVERIFY(dialog.edtPassword->text().isEmpty());
    }

    void refusedInsertKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("message"); // empty: saved
        // Twenty-five characters, the length the tooLong message names for User_Password.
        const QString limit = QString(25, QLatin1Char('p'));
        QTest::newRow("password of 25 characters is saved") << "cy" << limit << "3"
                                                            << "";
        // One more character refuses the save with the tooLong message; nothing is stored cut
        // short.
        QTest::newRow("password of 26 characters is refused, not cut")
            << "cy" << limit + QLatin1Char('q') << "3" << data::messages::tooLong(QStringLiteral("User_Password"), 25);
        // "+" and "-" are keys the level box accepts (see levelBoxTakesOnlyNumberKeys), so this
        // text reaches the backend and fails its smallint conversion there.
        QTest::newRow("level that is not a number")
            << "cy"
            << "pw"
            << "+-"
            << "Conversion failed when converting the value '+-' to data type smallint.";
        // 40000 is above 32767, the largest smallint, so the conversion fails.
        QTest::newRow("level out of range")
            << "cy"
            << "pw"
            << "40000"
            << "Conversion failed when converting the value '40000' to data type smallint.";
        // "bo" is Bo's login, which the fixture already holds.
        QTest::newRow("login in use") << "bo"
                                      << "pw"
                                      << "3" << data::messages::loginInUse(QStringLiteral("bo"));
    }

    void refusedInsertKeepsTheDialogOpen()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, level);
        QFETCH(QString, message);
        f->openUserList();
        // Counted before Add, so the checks below can show whether exactly one row was stored or
        // none.
        const int before = f->storedUserCount();
        AdminFixture::click(f->userList().btnAdd);

        fillAndSave(QStringLiteral("Cy"), login, password, level, QStringLiteral("Sales"));

        admin::TfrmAEUser& dialog = f->userDialog();
        QCOMPARE(f->dialogs().lastMessage(), message);
        if (message.isEmpty()) {
            QCOMPARE(f->storedUserCount(), before + 1);
            // The stored password bytes equal the typed text in UTF-8; for the 25-character case,
            // that is 25 bytes of 'p'.
            QCOMPARE(stored(users().value(QStringLiteral("User_ID")).toInt(), "User_Password").toByteArray(),
                     password.toUtf8());
            return;
        }
        // A refused insert shows an Error box and keeps everything as typed: the dialog stays
        // open, the dataset stays in Insert, the password box keeps its text and no row is stored.
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Error);
        QVERIFY(dialog.isVisible());
        QCOMPARE(users().state(), State::Insert);
        QCOMPARE(dialog.edtPassword->text(), password);
        QCOMPARE(f->storedUserCount(), before);

        // Corrected and saved again from the same dialog.
        fillAndSave(QStringLiteral("Cy"), QStringLiteral("cy"), QStringLiteral("pw"), QStringLiteral("3"),
                    QStringLiteral("Sales"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f->storedUserCount(), before + 1);
        QCOMPARE(current("User_Name"), QStringLiteral("cy"));
    }

    void refusedUpdateClosesTheDialog_data()
    {
        QTest::addColumn<bool>("changedElsewhere");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("message");
        // Same password and level as stored, so only the changed row version can refuse this save.
        QTest::newRow("row changed by another user since it was read") << true << "pw"
                                                                       << "2" << data::messages::rowChanged();
        QTest::newRow("password of 26 characters") << false << QString(26, QLatin1Char('p')) << "2"
                                                   << data::messages::tooLong(QStringLiteral("User_Password"), 25);
        QTest::newRow("level that is not a number")
            << false << "pw"
            << "-"
            << "Conversion failed when converting the value '-' to data type smallint.";
    }

    void refusedUpdateClosesTheDialog()
    {
        QFETCH(bool, changedElsewhere);
        QFETCH(QString, password);
        QFETCH(QString, level);
        QFETCH(QString, message);
        f->openUserList();
        selectUser(f->bo);
        AdminFixture::click(f->userList().btnEdit);
        admin::TfrmAEUser& dialog = f->userDialog();
        QVERIFY(dialog.isVisible());
        // The department the backend should hold afterwards: the second program's value, or Bo's
        // original "Office" when nobody else wrote.
        const QString departmentThere = changedElsewhere ? QStringLiteral("Elsewhere") : QStringLiteral("Office");
        if (changedElsewhere) {
            // A second program changes Bo between this read and the save.
            auto second = f->secondClient();
            // Locating Bo gives the second module Bo's current Timestamp to pass as parameter 8.
            QVERIFY(second->adotUser.locate(QStringLiteral("User_ID"), f->bo));
            data::StoredProcedure& change = second->usp_u_UserTable;
            // Parameters 1 to 6 are id, call name, login, password, level and department;
            // parameter 7 here is f->bo.
            change.setParam(1, f->bo);
            change.setParam(2, QStringLiteral("Bo Clerk"));
            change.setParam(3, QStringLiteral("bo"));
            change.setParam(4, QStringLiteral("pw"));
            change.setParam(5, 2);
            change.setParam(6, departmentThere);
            change.setParam(7, f->bo);
            change.setParam(8, second->adotUser.value(QStringLiteral("Timestamp")));
            // Saves through the second module. The Timestamp the first module read before the edit
            // no longer matches the row.
            change.execProc();
        }

        AdminFixture::type(dialog.DBEdit4, QStringLiteral("Mine"));
        AdminFixture::type(dialog.edtPassword, password);
        AdminFixture::type(dialog.DBEdit3, level);
        AdminFixture::click(dialog.btnSave);

        QCOMPARE(f->dialogs().lastMessage(), message);
        // A refused update shows an Information box, whereas a refused insert shows Error. The
        // dialog still closes and the dataset returns to Browse.
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Information);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(users().state(), State::Browse);
        QVERIFY(dialog.edtPassword->text().isEmpty());
        // "Mine" was never stored, and the 26-character password did not replace "pw".
        QCOMPARE(stored(f->bo, "User_Department").toString(), departmentThere);
        QCOMPARE(stored(f->bo, "User_Password").toByteArray(), QByteArray("pw"));
        // Not read again: the grid shows what was read before the edit.
        QCOMPARE(current("User_Department"), QStringLiteral("Office"));
        // Refresh reads the table again and stays on Bo, so the backend's department now shows.
        AdminFixture::click(f->userList().btnRefresh);
        QCOMPARE(current("User_Department"), departmentThere);
        QCOMPARE(users().value(QStringLiteral("User_ID")).toInt(), f->bo);
    }

    // Plus and minus pass the box's key filter along with digits; letters, blanks and decimal
    // points are refused.
    void levelBoxTakesOnlyNumberKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("taken");
        QTest::newRow("digit") << "7" << true;
        QTest::newRow("plus") << "+" << true;
        QTest::newRow("minus") << "-" << true;
        QTest::newRow("letter") << "a" << false;
        QTest::newRow("blank") << " " << false;
        QTest::newRow("decimal point") << "." << false;
    }

    void levelBoxTakesOnlyNumberKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, taken);
        f->openUserList();
        AdminFixture::click(f->userList().btnAdd);
        admin::DBEdit* level = f->userDialog().DBEdit3;
        // Counts keyRefused signals, one per key the box turns away.
        QSignalSpy refused(level, &admin::DBEdit::keyRefused);
        level->setFocus();
        // A leading "1" makes the result visible either way: "7" gives "17", while "a" leaves "1"
        // and emits one keyRefused.
        QTest::keyClicks(level, QStringLiteral("1"));

        QTest::keyClicks(level, key);

        QCOMPARE(level->text(), taken ? QStringLiteral("1") + key : QStringLiteral("1"));
        QCOMPARE(refused.count(), taken ? 0 : 1);
        // Cancel takes the dataset out of Insert before the fixture is destroyed.
        AdminFixture::click(f->userDialog().btnCancel);
    }

    void textBoxesTakeTheirFieldsLength_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("length");
        QTest::newRow("call name") << "DBEdit1" << 50;
        QTest::newRow("user name") << "DBEdit2" << 25;
        QTest::newRow("department") << "DBEdit4" << 25;
    }

    void textBoxesTakeTheirFieldsLength()
    {
        QFETCH(QString, box);
        QFETCH(int, length);
        f->openUserList();
        AdminFixture::click(f->userList().btnAdd);
        auto* edit = f->userDialog().findChild<admin::DBEdit*>(box);
        // Five characters more than the field holds. For the call name, 55 are typed and 50 are
        // kept.
        AdminFixture::type(edit, QString(length + 5, QLatin1Char('x')));
        QCOMPARE(edit->text(), QString(length, QLatin1Char('x')));
        AdminFixture::click(f->userDialog().btnCancel);
    }

    void escapeRestoresTheFieldAndClosesNothing()
    {
        f->openUserList();
        selectUser(f->bo);
        AdminFixture::click(f->userList().btnEdit);
        admin::TfrmAEUser& dialog = f->userDialog();
        AdminFixture::type(dialog.DBEdit1, QStringLiteral("Someone Else"));

        // Escape in a bound box puts back the value read from the row, here "Bo Clerk".
        QTest::keyClick(dialog.DBEdit1, Qt::Key_Escape);
        QCOMPARE(dialog.DBEdit1->text(), QStringLiteral("Bo Clerk"));
        // Escape in the password box and Return in a bound box do not close the dialog or leave
        // Edit.
        QTest::keyClick(dialog.edtPassword, Qt::Key_Escape);
        QTest::keyClick(dialog.DBEdit1, Qt::Key_Return);

        QVERIFY(dialog.isVisible());
        QCOMPARE(users().state(), State::Edit);
        AdminFixture::click(dialog.btnCancel);
        QVERIFY(!dialog.isVisible());
    }

    void closeBoxDiscards_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("an edit") << false;
        QTest::newRow("an insert") << true;
    }

    void closeBoxDiscards()
    {
        QFETCH(bool, adding);
        f->openUserList();
        selectUser(f->bo);
        const int before = f->storedUserCount();
        const data::Row boBefore = f->storedUser(f->bo);
        // The same discarding is checked for both Add and Edit, starting from Bo.
        AdminFixture::click(adding ? f->userList().btnAdd : f->userList().btnEdit);
        admin::TfrmAEUser& dialog = f->userDialog();
        AdminFixture::type(dialog.DBEdit1, QStringLiteral("Changed"));
        AdminFixture::type(dialog.DBEdit2, QStringLiteral("changed"));
        AdminFixture::type(dialog.edtPassword, QStringLiteral("x"));

        // clickCloseBox returns a bool, which is checked here.
        QVERIFY(widgets::testing::clickCloseBox(dialog));

        QVERIFY(!dialog.isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
        QCOMPARE(users().state(), State::Browse);
        QVERIFY(dialog.edtPassword->text().isEmpty());
        QCOMPARE(f->storedUserCount(), before);
        QCOMPARE(f->storedUser(f->bo), boBefore);
        // After a discarded insert, the current row is back on Bo, the row selected before Add.
        QCOMPARE(current("User_Call_Name"), QStringLiteral("Bo Clerk"));
    }

    void cancelDiscards()
    {
        f->openUserList();
        const int before = f->storedUserCount();
        AdminFixture::click(f->userList().btnAdd);
        admin::TfrmAEUser& dialog = f->userDialog();
        AdminFixture::type(dialog.DBEdit1, QStringLiteral("Nobody"));
        AdminFixture::type(dialog.edtPassword, QStringLiteral("x"));

        AdminFixture::click(dialog.btnCancel);

        QVERIFY(!dialog.isVisible());
        QCOMPARE(users().state(), State::Browse);
        QVERIFY(dialog.edtPassword->text().isEmpty());
        QCOMPARE(f->storedUserCount(), before);
        // The next Add starts empty.
        AdminFixture::click(f->userList().btnAdd);
        QVERIFY(dialog.DBEdit1->text().isEmpty());
        QVERIFY(dialog.edtPassword->text().isEmpty());
        AdminFixture::click(dialog.btnCancel);
    }

    void refreshReturnsToTheRow()
    {
        f->openUserList();
        selectUser(f->bo);
        auto second = f->secondClient();
        // Parameters 1 to 6 are call name, login, password, level, department (empty here) and
        // f->ada.
        data::StoredProcedure& add = second->usp_i_UserTable;
        add.setParam(1, QStringLiteral("Aaron First"));
        add.setParam(2, QStringLiteral("aaron"));
        add.setParam(3, QStringLiteral("pw"));
        add.setParam(4, 3);
        add.setParam(5, QString());
        add.setParam(6, f->ada);
        // The row is added by another connection, so the list learns of it only through Refresh.
        add.execProc();

        AdminFixture::click(f->userList().btnRefresh);

        QVERIFY(f->dialogs().shown().isEmpty());
        // The fixture's two users plus the one just added.
        QCOMPARE(users().recordCount(), 3);
        // Refresh keeps Bo current even though a new row came in.
        QCOMPARE(current("User_Call_Name"), QStringLiteral("Bo Clerk"));
        QCOMPARE(f->userList().DBGrid1->currentIndex().row(), users().currentRow());
        QCOMPARE(f->userList().DBGrid1->model()->rowCount(), 3);
    }

    void refreshFailureIsShown()
    {
        f->openUserList();
        // Closing the connection underneath the open list makes the next read fail.
        f->dm().adoConKorrimad.close();

        AdminFixture::click(f->userList().btnRefresh);

        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Not connected to a vault."));
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Error);
    }

    void addThatCannotStartShowsNoDialog()
    {
        f->openUserList();
        // A closed dataset cannot start an insert, so Add cannot put it into Insert.
        users().close();

        AdminFixture::click(f->userList().btnAdd);

        // Exactly one message, with the Error icon; the dialog never shows and the dataset stays
        // Inactive.
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Error);
        QVERIFY(!f->userDialog().isVisible());
        QCOMPARE(users().state(), State::Inactive);
    }
};

// On a vault without users: Edit and a double-click do nothing, and Refresh
// reads the empty table without trying to return to a row.
class EmptyUserListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AdminFixture> f;

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        // Contents::Empty builds the fixture with no users.
        f = std::make_unique<AdminFixture>(data::Provider(provider), AdminFixture::Contents::Empty);
    }

    void cleanup() { f.reset(); }

    void editDoesNothing_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("Edit button") << false;
        QTest::newRow("double-click") << true;
    }

    void editDoesNothing()
    {
        QFETCH(bool, byDoubleClick);
        f->openUserList();
        QVERIFY(f->dm().adotUser.isEmpty());

        if (byDoubleClick)
            AdminFixture::doubleClickRow(f->userList().DBGrid1, -1);
        else
            AdminFixture::click(f->userList().btnEdit);

        QVERIFY(!f->userDialog().isVisible());
        QVERIFY(f->dialogs().shown().isEmpty());
        // With nothing to edit, the dataset stays in Browse instead of entering Edit.
        QCOMPARE(f->dm().adotUser.state(), State::Browse);
    }

    void refreshReadsTheEmptyTable()
    {
        f->openUserList();
        // Refresh on an empty table shows no message and leaves the dataset in Browse with no
        // rows.
        AdminFixture::click(f->userList().btnRefresh);
        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(f->dm().adotUser.isEmpty());
        QCOMPARE(f->dm().adotUser.state(), State::Browse);
    }
};

int main(int argc, char** argv)
{
    // One application object serves both test classes.
    widgets::Application application(argc, argv);
    // The font is applied before either test object builds any windows.
    widgets::applyApplicationFont();
    UserAdminWindowTest windows;
    EmptyUserListTest empty;
    // qExec returns the number of failed tests. The bitwise OR does not short-circuit, so both
    // classes always run, and the exit code is nonzero if either one fails.
    return QTest::qExec(&windows, argc, argv) | QTest::qExec(&empty, argc, argv);
}

#include "UserAdminWindowTest.moc"
