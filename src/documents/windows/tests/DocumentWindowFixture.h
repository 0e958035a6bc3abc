#pragma once

#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "data/testing/VaultInspector.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Program.h"
#include "shell/TfrmMain.h"
#include "widgets/Appearance.h"
#include "widgets/Application.h"

#include <QTemporaryDir>

#include <functional>
#include <QTest>

#include <memory>

// The program's windows over a fresh vault on one backend, as after a
// login: a throwaway program folder with Ini/, scripted dialogs, and the
// document window shown (not modally, so a test drives it directly).
//
// The vault holds two users, "Ada Admin" (level 1) and "Bo Clerk" (level
// 2), and three categories: "Plans" (level 2), "Letters" (level 1) and
// "Archive" (level 3).
class DocumentWindowFixture {
public:
    // With layVault, the vault starts as an empty database that layVault
    // fills (an older vault, say) before the program connects to it.
    explicit DocumentWindowFixture(data::Provider provider,
                                   const std::function<void(data::testing::TestVault&)>& layVault = {});
    ~DocumentWindowFixture();

    platform::ScriptedDialogs& dialogs() { return *m_dialogs; }
    shell::TfrmMain& main() { return m_program->mainWindow(); }
    data::TDataModule1& dm() { return m_program->dataModule(); }
    documents::TfrmDocumentAdmin& window() { return *documents::frmDocumentAdmin; }
    documents::DocumentListModel& list() { return window().documentList(); }

    data::testing::TestVault vault;
    QTemporaryDir programFolder;
    QTemporaryDir work; // files to add, folders to export to
    int ada = 0;
    int bo = 0;
    int letters = 0;
    int plans = 0;
    int archive = 0;

    void writeOptions(const QByteArray& iniText);
    QString optionsFilePath() const;

    // The other program on the same vault and program folder: the data
    // module and the windows made anew as this edition, connected, no one
    // logged in yet.
    void restartAs(compact::Edition edition);

    // What the main window does after a successful login: the login state,
    // the category filter, the options; then the document window is shown.
    void logIn(int userId, int level);

    // A file of these bytes under work/ (folders made as needed).
    QString writeFile(const QString& relativePath, const QByteArray& bytes) const;

    // Clicks a category's line in the category list.
    void clickCategory(const QString& description);
    // Clicks a column header of the document list.
    void clickHeader(int column);
    // Clicks the list row of this document; false when it is not listed.
    bool clickDocument(int documentNo);
    // The list row showing this document, or -1.
    int rowOf(int documentNo);
    // The document's content as stored now, expanded.
    QByteArray storedContent(int documentNo);
    // One column of the document list, top to bottom.
    QStringList column(int column);
    // Presses New with the file dialog answering these files (none: the
    // dialog is cancelled) and waits for the progress window to close.
    void addThroughWindow(const QStringList& paths);
    // Waits until the progress window has closed itself.
    bool progressClosed();

    // A document straight through usp_i_Document, without content: for
    // lists whose rows a test sets exactly.
    int addDocument(int category, const QString& fileName, const QString& status, const QString& sizeText, int userId);
    // A document whose content is the file at path, with this status and
    // user: a document as it is after check-ins, without going through them.
    int addDocumentFrom(int category, const QString& path, const QString& status, int userId);
    // Double-clicks the list row of this document (or, for -1, the empty
    // space below the last row).
    void doubleClickDocument(int documentNo);

    // The documents of a category, as numbers, in the vault.
    QList<int> documentsIn(int category);
    // A second program on its own connection.
    std::unique_ptr<data::TDataModule1> secondClient() const;

    VaultInspector& inspect() { return *m_inspector; }

private:
    void startProgram();

    platform::ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<shell::ProgramWindows> m_program;
    std::unique_ptr<VaultInspector> m_inspector;
};

// Texts written as literals, for tables of expected texts.
QStringList strings(std::initializer_list<const char*> texts);

using data::testing::addBackendRows;

// A QtTest main with the program's own application object, so that the
// general error handler is in force as in the program.
#define DOCUMENT_WINDOW_TEST_MAIN(TestClass)                                                                           \
    TESSIVAR_TEST_MAIN_WITH(widgets::Application, widgets::applyApplicationFont(), TestClass)
