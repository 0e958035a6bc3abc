/*
 * Implements the main window. On its first activation it reads the connection string from the
 * connection file, connects the data module, runs the login modally, then loads the user's options
 * into itself and the document window. Its button bar switches between a disconnected state, with
 * Settings, and a connected one, with document access, the small settings button and, at level 1,
 * Admin. ReconnectPending lets that sequence run once per creation, and activations are queued so
 * the login opens from the event loop. Windows open through showModal and the program ends through
 * endProgram, which the close handler calls after saving the category width.
 */
#include "shell/TfrmMain.h"

#include "admin/TfrmAdministration.h"
#include "compact/Edition.h"
#include "data/DataModule.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmSettings.h"
#include "shell/TfrmSettings2.h"
#include "settings/ConfigFiles.h"
#include "settings/Options.h"
#include "widgets/Application.h"
#include "widgets/Appearance.h"
#include "widgets/ContentPanel.h"
#include "widgets/GradientPanel.h"
#include "widgets/LinkLabel.h"
#include "widgets/PictureButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>

namespace shell {

// Set to the first main window made, which is also registered as settings::mainState(); both are
// cleared when that window is destroyed.
TfrmMain* frmMain = nullptr;

namespace {

using platform::Failure;
using platform::MessageIcon;

// Turns a null global window pointer into a Failure that names it. For example,
// existing(frmSettings, "frmSettings") with no settings window throws "The window frmSettings has
// not been created."
template <typename Window>
Window& existing(Window* window, const char* name)
{
    if (!window)
        throw Failure(QStringLiteral("The window %1 has not been created.").arg(QLatin1String(name)));
    return *window;
}

using data::dataModule;

} // namespace

// The link label opens this address, and it is also the label's accessible description.
QString webSiteAddress()
{
    return QStringLiteral("https://tessivar.example/");
}

// Shown as the link label's text, kept apart from the address it opens.
QString webSiteText()
{
    return QStringLiteral("www.tessivar.example");
}

// showModal runs a window's own exec loop and endProgram quits the application; the steps below
// call these members rather than exec() and quit() directly.
TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent),
      frame(this, QStringLiteral("Central Intelligence Control  ")),
      RbPanel1(frame.titleBand),
      RbPanel5(frame.body),
      btnDocumentAccess(new widgets::PictureButton(QStringLiteral("Document Control"), QStyle::SP_DirOpenIcon,
                                                   compact::largeButtonSize(QSize(220, 64)), RbPanel5)),
      btnSettings2(new QPushButton(QStringLiteral(".i."), RbPanel5)),
      RbPanel3(frame.buttonBar),
      btnAdmin(new widgets::PictureButton(QStringLiteral("Admin"), QStyle::SP_ComputerIcon, RbPanel3)),
      btnSettings(new widgets::PictureButton(QStringLiteral("Settings"), QStyle::SP_FileDialogDetailedView, RbPanel3)),
      Label1(new widgets::LinkLabel(webSiteText(), RbPanel3)),
      btnExit(new widgets::PictureButton(QStringLiteral("Exit"), QStyle::SP_DialogCloseButton, RbPanel3)),
      showModal([](QDialog& window) { window.exec(); }),
      endProgram([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tessivar"));
    const QSize clientSize = compact::mainWindowSize();
    widgets::fixClientSize(this, clientSize);
    // The body is the client height less the two bands. With a 400-pixel window and 40-pixel
    // bands, 320 is left.
    const int bodyHeight = clientSize.height() - 2 * widgets::frameMetrics().bandHeight;

    btnDocumentAccess->setObjectName(QStringLiteral("btnDocumentAccess"));
    // Centred across the width and placed 6 pixels above the body's middle, never above 0. With a
    // body of 320 and a button of 64, y = 160 - 32 - 6 = 122.
    btnDocumentAccess->move((clientSize.width() - btnDocumentAccess->width()) / 2,
                            std::max(0, bodyHeight / 2 - btnDocumentAccess->height() / 2 - 6));

    btnSettings2->setObjectName(QStringLiteral("btnSettings2"));
    // Drawn flat it showed as loose text on the white body, and nobody took
    // it for the way to the preferences; with its frame it reads as a button.
    btnSettings2->setFlat(false);
    btnSettings2->setAutoDefault(false);
    btnSettings2->setToolTip(QStringLiteral("Settings"));
    btnSettings2->setAccessibleName(QStringLiteral(".i."));
    btnSettings2->setAccessibleDescription(QStringLiteral("Settings"));
    // Pinned 10 pixels from the body's left and bottom edges, 34 by 26.
    btnSettings2->setGeometry(10, bodyHeight - 10 - 26, 34, 26);

    btnAdmin->setObjectName(QStringLiteral("btnAdmin"));
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    Label1->setObjectName(QStringLiteral("Label1"));
    // The link text is drawn white; hovering only toggles its underline.
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);
    Label1->setAccessibleDescription(webSiteAddress());

    // Settings and Admin are never shown together (UpdateButtons), so they
    // share the left end of the bar.
    frame.addLeft(btnAdmin);
    frame.addLeft(btnSettings);
    frame.addCentre(Label1);
    frame.addRight(btnExit);

    using widgets::guarded;
    connect(btnDocumentAccess, &QPushButton::clicked, this, guarded([this] { btnDocumentAccessClick(); }));
    connect(btnSettings2, &QPushButton::clicked, this, guarded([this] { btnSettings2Click(); }));
    connect(btnAdmin, &QPushButton::clicked, this, guarded([this] { btnAdminClick(); }));
    connect(btnSettings, &QPushButton::clicked, this, guarded([this] { btnSettingsClick(); }));
    connect(btnExit, &QPushButton::clicked, this, guarded([this] { btnExitClick(); }));
    connect(Label1, &widgets::LinkLabel::clicked, this, guarded([this] { Label1Click(); }));
    // Hovering only toggles the underline, and it is connected without guarded.
    connect(Label1, &widgets::LinkLabel::entered, this, [this] { Label1MouseEnter(); });
    connect(Label1, &widgets::LinkLabel::left, this, [this] { Label1MouseLeave(); });

    // Until the first connection attempt the window is not connected.
    UpdateButtons(false);
    // FormCreate sets ReconnectPending, so the first activation connects and logs in.
    FormCreate();

    // Only the first main window becomes the global and the login state that TfrmLogin writes its
    // results into.
    if (!frmMain) {
        frmMain = this;
        settings::setMainState(this);
    }
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this) {
        frmMain = nullptr;
        settings::setMainState(nullptr);
    }
}

void TfrmMain::FormCreate()
{
    ReconnectPending = true;
}

void TfrmMain::FormActivate()
{
    if (!ReconnectPending)
        return;
    // Cleared before anything else: the window is activated again while the
    // login and the error box are open, and those activations must do nothing.
    ReconnectPending = false;
    QString connectionString;
    try {
        // A file that is there but unreadable is said so, not taken for "no connection".
        const platform::IniFile connectionFile(settings::config::connectionFilePath());
        connectionFile.checkReadable();
        connectionString =
            connectionFile.readString(settings::config::dbSection, settings::config::connectionStringKey);
    } catch (const std::exception& error) {
        dataModule().adoConKorrimad.close();
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
        UpdateButtons(false);
        return;
    }
    try {
        data::Connection& connection = dataModule().adoConKorrimad;
        // Closed before its string changes. An empty string means nothing is configured, and the
        // window stays disconnected with no message.
        connection.close();
        connection.setConnectionString(connectionString);
        if (connectionString.isEmpty()) {
            UpdateButtons(false);
            return;
        }
        // Opens the connection and the user and category tables, so the login can look users up.
        SetDatabaseActive(true);

        // Blocks until the login closes. This window is the registered login state, so
        // LoginSucceeded, LoggedInUserID and UserSecurityLevel are its own members, filled in by
        // the login.
        showModal(existing(frmLogin, "frmLogin"));
        if (!LoginSucceeded) {
            // Cancelling or closing the login closes this window, which ends the program through
            // FormClose.
            close();
            return;
        }
        UpdateButtons(true);
        // The filter uses the level the login just set. processEvents handles pending events, such
        // as the repaint for the new buttons, before the options file is read.
        ApplyCategoryFilter();
        QCoreApplication::processEvents();
        LoadOptions();
    } catch (const std::exception& error) {
        // The blank line between the two texts is "\n\n": two carriage
        // returns on Windows.
        platform::dialogs().message(QStringLiteral("The MSDE Server is not Online.\n\n") + platform::messageOf(error),
                                    MessageIcon::Error);
        // Failures from connecting, the login or loading the options all end here in the
        // disconnected state.
        UpdateButtons(false);
    }
}

void TfrmMain::FormClose()
{
    try {
        // Until the options have been loaded the category panel has its
        // design width, not the user's: writing it would lose the stored one.
        if (m_optionsLoaded && compact::keepsCategoryWidth())
            SaveCategoryWidth();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
    // Reached even when saving the width failed, so closing always ends the program.
    endProgram();
}

void TfrmMain::SetDatabaseActive(bool active)
{
    data::TDataModule1& dm = dataModule();
    // The connection is set before the tables, so with true the tables open on a live connection.
    dm.adoConKorrimad.setConnected(active);
    dm.adotUser.setActive(active);
    dm.adotCategory.setActive(active);
}

void TfrmMain::UpdateButtons(bool connected)
{
    // When connected, the bar shows document access, the small settings button and, at level 1
    // only, Admin; a level-2 user sees no Admin. When disconnected, it shows only Settings. Exit
    // and the link always show.
    btnSettings->setVisible(!connected);
    btnDocumentAccess->setVisible(connected);
    btnSettings2->setVisible(connected);
    btnAdmin->setVisible(connected && UserSecurityLevel == 1);
    btnExit->setVisible(true);
    Label1->setVisible(true);
}

void TfrmMain::ApplyCategoryFilter()
{
    dataModule().applyCategoryFilter(UserSecurityLevel);
}

// Names the option sections this window reads: the export path always, and export-after-preview
// and General, which holds the category width, only where the edition has them.
settings::Options::Sections TfrmMain::ownOptionSections()
{
    using Section = settings::Options::Section;
    settings::Options::Sections sections = Section::ExportPath;
    if (compact::hasExportReportOption())
        sections |= Section::ExportAfterPreview;
    if (compact::keepsCategoryWidth())
        sections |= Section::General;
    return sections;
}

void TfrmMain::LoadOptions()
{
    const settings::Options options =
        settings::Options::load(settings::config::optionsFilePath(), ownOptionSections());
    ExportPath = options.exportPath;
    ExportPathIndex = options.exportPathIndex;
    DeleteOnImport = options.deleteOnImport;
    OpenOnDoubleClick = options.openOnDoubleClick;
    ExportReportAfterPreview = options.exportReportAfterPreview;
    documents::documentWindow().applyOptions(options);
    // Set before the export folder is resolved, so a failure there still lets FormClose save the
    // category width.
    m_optionsLoaded = true;
    ResolveExportFolder();
}

void TfrmMain::SaveCategoryWidth()
{
    // Only the General section is written, so the other fields of this fresh Options are not
    // saved.
    settings::Options options;
    options.categoryWidth = documents::documentWindow().categoryWidth();
    options.save(settings::config::optionsFilePath(), settings::Options::Section::General);
}

void TfrmMain::ResolveExportFolder()
{
    using platform::SpecialFolder;
    std::optional<QString> folder;
    // Indexes 1 to 3 pick a special folder and 4 picks the stored ExportPath. Any other value, 0
    // included, leaves the document window's start folder alone, and so does a lookup that yields
    // no path.
    switch (ExportPathIndex) {
    case 1:
        folder = platform::specialFolderPath(int(SpecialFolder::System));
        break;
    case 2:
        folder = platform::specialFolderPath(int(SpecialFolder::Documents));
        break;
    case 3:
        folder = platform::specialFolderPath(int(SpecialFolder::Windows));
        break;
    case 4:
        folder = ExportPath;
        break;
    default:
        return;
    }
    if (folder)
        documents::documentWindow().setExportStartFolder(*folder);
}

void TfrmMain::btnDocumentAccessClick()
{
    showModal(documents::documentWindow());
}

void TfrmMain::btnSettings2Click()
{
    showModal(existing(frmSettings2, "frmSettings2"));
}

void TfrmMain::btnAdminClick()
{
    // Checked here as well, although UpdateButtons shows the button only at level 1.
    if (UserSecurityLevel != 1) {
        platform::dialogs().message(QStringLiteral("Only Security Level 1 can access Administration."),
                                    MessageIcon::Information);
        return;
    }
    showModal(existing(admin::frmAdministration, "frmAdministration"));
}

void TfrmMain::btnSettingsClick()
{
    showModal(existing(frmSettings, "frmSettings"));
}

void TfrmMain::btnExitClick()
{
    close();
}

void TfrmMain::Label1Click()
{
    platform::dialogs().shellOpen(webSiteAddress());
}

void TfrmMain::Label1MouseEnter()
{
    Label1->setUnderlined(true);
}

void TfrmMain::Label1MouseLeave()
{
    Label1->setUnderlined(false);
}

void TfrmMain::activateLater()
{
    // Queued, so that the login opens from the event loop and not from
    // inside the show or activation event.
    QMetaObject::invokeMethod(this, widgets::guarded([this] { FormActivate(); }), Qt::QueuedConnection);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    // Centred only on the first show, so a window the user has moved stays where it is when shown
    // again.
    if (!m_centred) {
        widgets::centreOnScreen(this);
        m_centred = true;
    }
    QWidget::showEvent(event);
    // Window systems without a window manager never activate a window, so
    // showing it counts as its first activation.
    activateLater();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Each activation queues a FormActivate. After the first, that call returns at once because
    // ReconnectPending stays false.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activateLater();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close is always accepted. FormClose then ends the program through endProgram, even if
    // saving the width failed.
    event->accept();
    widgets::runGuarded([this] { FormClose(); });
}

} // namespace shell
