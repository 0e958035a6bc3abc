/*
 * Builds the program's windows over a temporary program folder with an Ini subfolder and scripted
 * dialogs, and lets tests answer the modal windows they open. Tests queue an action under a
 * dialog's object name with onShown. A 10 ms timer looks for a visible top-level dialog of that
 * name and runs the earliest matching action once, from its own event. A modal window left
 * unanswered for 500 ticks is rejected and marks the fixture stuck. The destructor resets the
 * program folder and dialogs, which are process-wide settings.
 */
#include "ShellFixture.h"

#include "data/DataModule.h"
#include "platform/ProgramFolder.h"
#include "shell/TfrmLogin.h"
#include "widgets/LinkLabel.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace shell::testing {

ShellFixture::ShellFixture()
{
    // Ini must exist before the program reads or writes DB.ini there.
    QDir(m_folder.path()).mkdir(QStringLiteral("Ini"));
    platform::setProgramFolder(m_folder.path());
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    // Kept as a raw pointer for dialogs(), since ownership passes to installDialogs.
    m_dialogs = dialogs.get();
    platform::installDialogs(std::move(dialogs));

    m_program = std::make_unique<ProgramWindows>();
    // Counts end requests instead of ending the test run.
    main().endProgram = [this] { ++m_endRequests; };
    QObject::connect(frmLogin, &widgets::Form::shown, frmLogin, [this] { ++m_loginShowings; });

    // 500 idle ticks at this interval give a modal window about five seconds.
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
    m_poll.start();
}

ShellFixture::~ShellFixture()
{
    // Polling stops first so that no queued action runs against windows being destroyed. The
    // windows go before the vault, and a fresh dialog set replaces the one m_dialogs points to.
    m_poll.stop();
    m_program.reset();
    m_vault.reset();
    platform::installDialogs(std::make_unique<platform::ScriptedDialogs>());
    platform::setProgramFolder(QString());
}

QString ShellFixture::iniPath(const QString& fileName) const
{
    return m_folder.filePath(QStringLiteral("Ini/") + fileName);
}

void ShellFixture::removeIniFolder()
{
    QDir(m_folder.filePath(QStringLiteral("Ini"))).removeRecursively();
}

void ShellFixture::writeIniFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(iniPath(fileName));
    // A test file that cannot be set up aborts the whole run.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test's ini file");
}

QByteArray ShellFixture::readIniFile(const QString& fileName) const
{
    QFile file(iniPath(fileName));
    // A missing or unreadable file reads as empty, just like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ShellFixture::writeConnectionString(const QString& connectionString)
{
    writeIniFile(QStringLiteral("DB.ini"), "[DBIni]\r\nIniStr=" + connectionString.toUtf8() + "\r\n");
}

void ShellFixture::makeVault(QList<TestUser>& users)
{
    // Users get their new ids written back. Three categories, for levels 1 to 3, belong to the
    // first user, or to id 0 when there are no users. DB.ini then points at the vault with the
    // connection closed.
    m_vault = std::make_unique<data::testing::TestVault>(data::Provider::SQLite);
    data::TDataModule1& dm = program().dataModule();
    dm.adoConKorrimad.setConnectionString(m_vault->connectionString());
    dm.adoConKorrimad.open();
    for (TestUser& user : users)
        user.id = data::testing::addUser(dm, user.login, user.login, user.level, user.password);
    for (int level = 1; level <= 3; ++level)
        data::testing::addCategory(dm, QStringLiteral("Level %1").arg(level), level,
                                   users.isEmpty() ? 0 : users.first().id);
    dm.adoConKorrimad.close();
    writeConnectionString(m_vault->connectionString());
}

QString ShellFixture::vaultConnectionString() const
{
    return m_vault ? m_vault->connectionString() : QString();
}

void ShellFixture::onShown(const QString& objectName, std::function<void(QDialog&)> action)
{
    m_actions.emplace_back(objectName, std::move(action));
}

void ShellFixture::typeLogin(QDialog& login, const QString& name, const QString& password)
{
    auto* edtName = login.findChild<widgets::LowerCaseEdit*>(QStringLiteral("edtName"));
    auto* edtPassword = login.findChild<widgets::LowerCaseEdit*>(QStringLiteral("edtPassword"));
    edtName->clear();
    QTest::keyClicks(edtName, name);
    edtPassword->clear();
    QTest::keyClicks(edtPassword, password);
    login.findChild<widgets::PictureButton*>(QStringLiteral("btnLogin"))->click();
}

void ShellFixture::answerLogin(const QString& name, const QString& password)
{
    onShown(QStringLiteral("frmLogin"), [name, password](QDialog& login) { typeLogin(login, name, password); });
}

void ShellFixture::cancelLogin()
{
    onShown(QStringLiteral("frmLogin"),
            [](QDialog& login) { login.findChild<widgets::PictureButton*>(QStringLiteral("btnCancel"))->click(); });
}

QStringList ShellFixture::shownMainControls() const
{
    QStringList shown;
    const TfrmMain& window = m_program->mainWindow();
    const QList<QWidget*> controls{window.btnDocumentAccess, window.btnSettings2, window.btnAdmin,
                                   window.btnSettings,       window.Label1,       window.btnExit};
    for (QWidget* control : controls) {
        if (control->isVisibleTo(&m_program->mainWindow()))
            shown.append(control->objectName());
    }
    return shown;
}

void ShellFixture::poll()
{
    // At most one action runs per tick: the earliest queued one whose dialog is visible.
    for (auto pending = m_actions.begin(); pending != m_actions.end(); ++pending) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != pending->first)
                continue;
            // Run from its own event, not from this timer's: an action that
            // opens a modal window must leave the polling free to answer it.
            QTimer::singleShot(0, dialog, [dialog, action = std::move(pending->second)] { action(*dialog); });
            m_actions.erase(pending);
            m_idleTicks = 0;
            return;
        }
    }
    // A modal window that nothing answers would block the test for good.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // Counts only ticks with a modal window up and no action run.
        if (++m_idleTicks > 500) {
            m_stuck = true;
            m_idleTicks = 0;
            modal->reject();
        }
    } else {
        m_idleTicks = 0;
    }
}

} // namespace shell::testing
