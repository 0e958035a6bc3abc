#pragma once

#include "settings/LoginState.h"
#include "settings/Options.h"
#include "widgets/CommonFrame.h"

#include <QWidget>

#include <functional>

class QDialog;
class QPushButton;

namespace widgets {
class ContentPanel;
class GradientPanel;
class LinkLabel;
class PictureButton;
} // namespace widgets

namespace shell {

// The vendor web site behind the main window's link label.
QString webSiteAddress();
QString webSiteText();

// The main window: it connects with the string of the connection file,
// demands a login, keeps the login state and the user's options, and opens
// every other window. Closing it ends the program.
class TfrmMain : public QWidget, public settings::LoginState {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    widgets::CommonFrame frame;
    widgets::GradientPanel* RbPanel1;
    widgets::ContentPanel* RbPanel5;
    widgets::PictureButton* btnDocumentAccess;
    QPushButton* btnSettings2;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnAdmin;
    widgets::PictureButton* btnSettings;
    widgets::LinkLabel* Label1;
    widgets::PictureButton* btnExit;

    // Shows a window modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;
    // Ends the program after the main window has closed.
    std::function<void()> endProgram;

    void FormCreate();
    void FormActivate();
    void FormClose();
    void SetDatabaseActive(bool active);
    void UpdateButtons(bool connected);
    void ApplyCategoryFilter();
    void LoadOptions();
    void SaveCategoryWidth();
    void ResolveExportFolder();

    void btnDocumentAccessClick();
    void btnSettings2Click();
    void btnAdminClick();
    void btnSettingsClick();
    void btnExitClick();
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();

    // The sections of the options file this program reads and writes;
    // LoadOptions and the preferences' Save keep to them, so the entries
    // of the other program's sections stay as it wrote them.
    static settings::Options::Sections ownOptionSections();

    // Whether LoadOptions has run since the program started.
    bool optionsLoaded() const { return m_optionsLoaded; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activateLater();

    bool m_optionsLoaded = false;
    bool m_centred = false;
};

extern TfrmMain* frmMain;

} // namespace shell
