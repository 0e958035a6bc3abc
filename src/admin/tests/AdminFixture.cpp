/*
 * Builds and tears down the test program around a TestVault. The constructor prepares a temporary
 * program folder and scripted dialogs, creates the program windows, replaces their modal showing
 * with a non-blocking show, connects the data module, optionally seeds users and categories, and
 * logs in at level 1. The helpers then drive the windows through QTest input, and the stored*
 * functions check results by reading the vault on a connection of their own rather than through
 * the program's datasets. The destructor undoes the global settings that the constructor made.
 */
#include "AdminFixture.h"

#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "widgets/PictureButton.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>

namespace {

// Shows the window and waits for it to be exposed, so a test can keep interacting after the call
// returns; throws a Failure if the window never appears.
void showWithoutBlocking(QDialog& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw platform::Failure(QStringLiteral("test fixture: %1 was not shown").arg(window.objectName()));
}

} // namespace

QVariant fieldOf(const data::Row& row, const data::TableDataset& table, const QString& field)
{
    const int index = table.fieldIndex(field);
    // A negative index, or one beyond the row's end, gives a null QVariant; this covers the empty
    // row that storedRow returns for a missing key.
    return index >= 0 && index < row.size() ? row[index] : QVariant();
}

AdminFixture::AdminFixture(data::Provider provider, Contents contents) : vault(provider)
{
    // The Ini folder is created before the program folder is set.
    QDir(programFolder.path()).mkdir(QStringLiteral("Ini"));
    platform::setProgramFolder(programFolder.path());
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    // The fixture keeps a plain pointer for dialogs(), while installDialogs takes the object
    // itself.
    m_dialogs = dialogs.get();
    platform::installDialogs(std::move(dialogs));

    m_program = std::make_unique<shell::ProgramWindows>();
    // Replaced with a no-op so that nothing in the program can end the test run.
    main().endProgram = [] {};
    main().showModal = showWithoutBlocking;
    menu().showModal = showWithoutBlocking;
    userList().showModal = showWithoutBlocking;
    categoryList().showModal = showWithoutBlocking;

    dm().adoConKorrimad.setConnectionString(vault.connectionString());
    dm().adoConKorrimad.open();
    // Ada is added first, with savedBy 0 because no user exists yet; the categories then pass ada
    // as savedBy.
    if (contents == Contents::UsersAndCategories) {
        ada = addUser(QStringLiteral("Ada Admin"), QStringLiteral("ada"), 1);
        bo = addUser(QStringLiteral("Bo Clerk"), QStringLiteral("bo"), 2);
        plans = addCategory(QStringLiteral("Plans"), 2);
        letters = addCategory(QStringLiteral("Letters"), 1);
        archive = addCategory(QStringLiteral("Archive"), 3);
    }
    // With Contents::Empty, ada is still 0, so the login uses user 1.
    logIn(ada ? ada : 1, 1);
}

AdminFixture::~AdminFixture()
{
    // Every window is hidden before the program and its windows are destroyed.
    for (QWidget* window : m_program->windows())
        window->hide();
    m_program.reset();
    // A fresh ScriptedDialogs replaces the fixture's one and the program folder is cleared, so the
    // next fixture starts from the same settings.
    platform::installDialogs(std::make_unique<platform::ScriptedDialogs>());
    platform::setProgramFolder(QString());
}

void AdminFixture::logIn(int userId, int level)
{
    shell::TfrmMain& mainWindow = main();
    mainWindow.SetDatabaseActive(true);
    mainWindow.LoggedInUserID = userId;
    mainWindow.UserSecurityLevel = qint16(level);
    mainWindow.LoginSucceeded = true;
    mainWindow.UpdateButtons(true);
    mainWindow.ApplyCategoryFilter();
}

void AdminFixture::openUserList()
{
    main().btnAdminClick();
    click(menu().btnUserAdmin);
    // With showWithoutBlocking in place, the list is shown and the call returns, so its visibility
    // tells whether the click opened it.
    if (!userList().isVisible())
        throw platform::Failure(QStringLiteral("test fixture: the user list did not open"));
}

void AdminFixture::openCategoryList()
{
    main().btnAdminClick();
    click(menu().btnCategoryAdmin);
    if (!categoryList().isVisible())
        throw platform::Failure(QStringLiteral("test fixture: the category list did not open"));
}

int AdminFixture::addUser(const QString& callName, const QString& login, int level)
{
    data::StoredProcedure& proc = dm().usp_i_UserTable;
    proc.close();
    proc.setParam(1, callName);
    proc.setParam(2, login);
    // Only the login "ada" gets "adapw"; every other user gets "pw", and all users get the
    // department "Office".
    proc.setParam(3, login == QLatin1String("ada") ? QStringLiteral("adapw") : QStringLiteral("pw"));
    proc.setParam(4, level);
    proc.setParam(5, QStringLiteral("Office"));
    proc.setParam(6, 0);
    proc.execProc();
    // Requeried only when the table is open, so an open list sees the new row; parameter 7 returns
    // the new User_ID.
    if (dm().adotUser.isActive())
        dm().adotUser.requery();
    return proc.param(7).toInt();
}

int AdminFixture::addCategory(const QString& description, int level)
{
    data::StoredProcedure& proc = dm().usp_i_Category;
    proc.close();
    proc.setParam(1, description);
    proc.setParam(2, level);
    proc.setParam(3, ada);
    proc.execProc();
    if (dm().adotCategory.isActive())
        dm().adotCategory.requery();
    return proc.param(4).toInt();
}

void AdminFixture::type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    // Selecting all and pressing Delete clears the box; the new text is then typed key by key, so
    // the box's own key filtering applies.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void AdminFixture::click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void AdminFixture::doubleClickRow(QAbstractItemView* grid, int row)
{
    // The default point is mid-width and 4 pixels above the viewport's bottom, which lies below
    // the rows when they do not fill the grid; a real row uses the centre of its column-1 cell. A
    // single click comes first, making the row current before the double-click.
    QPoint where(grid->viewport()->width() / 2, grid->viewport()->height() - 4);
    if (row >= 0)
        where = grid->visualRect(grid->model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, where);
}

data::Row AdminFixture::storedRow(data::VaultTable table, int key) const
{
    // Reads every row of the table and compares its first field with the key.
    for (const data::Row& row : vault.connect()->readTable(table)) {
        if (row.first().toInt() == key)
            return row;
    }
    return {};
}

data::Row AdminFixture::storedUser(int userId) const
{
    return storedRow(data::VaultTable::UserTable, userId);
}

data::Row AdminFixture::storedCategory(int categoryNo) const
{
    return storedRow(data::VaultTable::Category, categoryNo);
}

int AdminFixture::storedUserCount() const
{
    return int(vault.connect()->readTable(data::VaultTable::UserTable).size());
}

int AdminFixture::storedCategoryCount() const
{
    return int(vault.connect()->readTable(data::VaultTable::Category).size());
}

std::unique_ptr<data::TDataModule1> AdminFixture::secondClient() const
{
    // The caller owns the returned module, whose connection is separate from the program's.
    auto second = std::make_unique<data::TDataModule1>();
    second->adoConKorrimad.setConnectionString(vault.connectionString());
    second->adoConKorrimad.open();
    second->adotUser.open();
    second->adotCategory.open();
    return second;
}
