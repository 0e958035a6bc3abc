#pragma once

#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Program.h"
#include "shell/TfrmMain.h"
#include "widgets/Appearance.h"
#include "widgets/Application.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace shell::testing {

// One user of the test vault.
struct TestUser {
    QString login;
    QString password;
    int level = 1;
    int id = 0; // filled in when added
};

// A throwaway program folder (with Ini/), scripted dialogs, and the
// program's data module and windows, made anew for each test.
class ShellFixture {
public:
    ShellFixture();
    ~ShellFixture();

    platform::ScriptedDialogs& dialogs() { return *m_dialogs; }
    ProgramWindows& program() { return *m_program; }
    TfrmMain& main() { return m_program->mainWindow(); }
    QString programFolder() const { return m_folder.path(); }
    QString iniPath(const QString& fileName) const;

    void removeIniFolder();
    void writeIniFile(const QString& fileName, const QByteArray& bytes);
    QByteArray readIniFile(const QString& fileName) const;
    void writeConnectionString(const QString& connectionString);

    // Makes an SQLite vault with these users (their ids are filled in) and
    // three categories of levels 1, 2 and 3, and names it in DB.ini.
    void makeVault(QList<TestUser>& users);
    QString vaultConnectionString() const;

    // How often the main window asked to end the program.
    int endRequests() const { return m_endRequests; }
    // How often the login window has been shown.
    int loginShowings() const { return m_loginShowings; }

    // Runs `action` on the window named `objectName` as soon as it is shown
    // modally, once. Of several waiting for the same window, the first given
    // runs first.
    void onShown(const QString& objectName, std::function<void(QDialog&)> action);
    // Whether a modal window had to be closed because no action came for it.
    bool stuck() const { return m_stuck; }

    // Types a login into the login window and presses Login.
    static void typeLogin(QDialog& login, const QString& name, const QString& password);
    // Lets the next login window log in with these texts.
    void answerLogin(const QString& name, const QString& password);
    // Lets the next login window be cancelled.
    void cancelLogin();

    // The buttons of the main window that are shown, by object name.
    QStringList shownMainControls() const;

private:
    void poll();

    QTemporaryDir m_folder;
    platform::ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<data::testing::TestVault> m_vault;
    std::unique_ptr<ProgramWindows> m_program;
    int m_endRequests = 0;
    int m_loginShowings = 0;
    std::deque<std::pair<QString, std::function<void(QDialog&)>>> m_actions;
    QTimer m_poll;
    int m_idleTicks = 0;
    bool m_stuck = false;
};

} // namespace shell::testing

// A QtTest main with the program's own application object, so that the
// general error handler is in force as in the program.
#define TESSIVAR_GUI_TEST_MAIN(TestClass)                                                                              \
    TESSIVAR_TEST_MAIN_WITH(widgets::Application, widgets::applyApplicationFont(), TestClass)
