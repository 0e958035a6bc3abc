#pragma once

#include "admin/TfrmAECategory.h"
#include "admin/TfrmAEUser.h"
#include "admin/TfrmAdminCategory.h"
#include "admin/TfrmAdminUser.h"
#include "admin/TfrmAdministration.h"
#include "data/DataModule.h"
#include "data/testing/TestVault.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Program.h"
#include "shell/TfrmMain.h"
#include "widgets/Appearance.h"
#include "widgets/Application.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class QLineEdit;

// The program's windows over a fresh vault on one backend, logged in as an
// administrator: a throwaway program folder with Ini/, scripted dialogs,
// and every modal window shown without blocking, so that a test drives the
// windows as a user would.
//
// With Contents::UsersAndCategories the vault holds "Ada Admin" (login
// "ada", level 1, password "adapw") and "Bo Clerk" ("bo", level 2, password
// "pw", department "Office"), and the categories "Plans" (level 2),
// "Letters" (level 1) and "Archive" (level 3), saved by Ada. With
// Contents::Empty both tables are empty.
class AdminFixture {
public:
    enum class Contents { UsersAndCategories, Empty };

    explicit AdminFixture(data::Provider provider, Contents contents = Contents::UsersAndCategories);
    ~AdminFixture();

    platform::ScriptedDialogs& dialogs() { return *m_dialogs; }
    shell::TfrmMain& main() { return m_program->mainWindow(); }
    data::TDataModule1& dm() { return m_program->dataModule(); }
    admin::TfrmAdministration& menu() { return *admin::frmAdministration; }
    admin::TfrmAdminUser& userList() { return *admin::frmAdminUser; }
    admin::TfrmAEUser& userDialog() { return *admin::frmAEUser; }
    admin::TfrmAdminCategory& categoryList() { return *admin::frmAdminCategory; }
    admin::TfrmAECategory& categoryDialog() { return *admin::frmAECategory; }

    data::testing::TestVault vault;
    QTemporaryDir programFolder;
    int ada = 0;
    int bo = 0;
    int plans = 0;
    int letters = 0;
    int archive = 0;

    // What the main window does after a successful login of this user.
    void logIn(int userId, int level);
    // The main window's Admin button, then the menu's button for the list.
    void openUserList();
    void openCategoryList();

    int addUser(const QString& callName, const QString& login, int level);
    int addCategory(const QString& description, int level);

    // Replaces a box's text by typing.
    static void type(QLineEdit* box, const QString& text);
    static void click(QWidget* button);
    // Double-clicks a grid row, or the empty space below the rows for -1.
    static void doubleClickRow(QAbstractItemView* grid, int row);

    // A row as stored now, read on a connection of its own; empty if none.
    data::Row storedUser(int userId) const;
    data::Row storedCategory(int categoryNo) const;
    int storedUserCount() const;
    int storedCategoryCount() const;
    // A second program on its own connection, its two tables open.
    std::unique_ptr<data::TDataModule1> secondClient() const;

private:
    data::Row storedRow(data::VaultTable table, int key) const;

    platform::ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<shell::ProgramWindows> m_program;
};

// A field of a row that TDataModule1 declares, by name.
QVariant fieldOf(const data::Row& row, const data::TableDataset& table, const QString& field);
