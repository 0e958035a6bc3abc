/*
 * The connection settings window reads the connection string from the connection file into its
 * edit box each time it is activated. RbButton1 opens the connection dialog seeded with that text
 * and takes back the composed string only when the dialog is accepted. Apply writes the text back
 * to the connection file, then sets the main window's ReconnectPending, calls its FormActivate and
 * closes. A failed write stops Apply before the main window is touched. The global frmSettings
 * points at the first instance built until that instance is destroyed.
 */
#include "shell/TfrmSettings.h"

#include "compact/Edition.h"

#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "shell/ConnectionDialog.h"
#include "shell/TfrmMain.h"
#include "settings/ConfigFiles.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace shell {

// Null until the first TfrmSettings is constructed, and null again once that instance is
// destroyed.
TfrmSettings* frmSettings = nullptr;

// frame is declared before the controls, so frame.body and frame.buttonBar already exist when the
// controls are built with them as parents; reordering the members would hand the controls unbuilt
// parents.
TfrmSettings::TfrmSettings(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Settings")),
      Label1(new QLabel(QStringLiteral("Database"), frame.body)),
      edtDatabase(new QLineEdit(frame.body)),
      RbButton1(new QPushButton(QStringLiteral("..."), frame.body)),
      btnApply(new widgets::PictureButton(QStringLiteral("Apply"), QStyle::SP_DialogApplyButton, frame.buttonBar)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar)),
      dlgConnection(new ConnectionDialog(this))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedClientSize(QSize(633, 185));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    Label1->setBuddy(edtDatabase);
    Label1->setGeometry(16, 5, 80, 25);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtDatabase->setAccessibleName(Label1->text());
    // QLineEdit caps input at 32767 characters by default; raising the limit to the int maximum
    // keeps long connection strings from being cut off.
    edtDatabase->setMaxLength(std::numeric_limits<int>::max());
    edtDatabase->setGeometry(100, 5, 476, 25);
    RbButton1->setObjectName(QStringLiteral("RbButton1"));
    RbButton1->setAccessibleName(RbButton1->text());
    RbButton1->setAccessibleDescription(QStringLiteral("Compose the connection"));
    // Without this, the focused "..." button could act as the dialog's default and open the
    // connection dialog when Enter is pressed.
    RbButton1->setAutoDefault(false);
    RbButton1->setGeometry(584, 5, 34, 25);

    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addLeft(btnApply);
    frame.addRight(btnClose);
    // In editions whose login windows are plain, this window takes the same plain look.
    if (compact::plainLoginWindows())
        frame.usePlainLook();

    connect(this, &Form::activated, this, &TfrmSettings::FormActivate);
    using widgets::guarded;
    connect(RbButton1, &QPushButton::clicked, this, guarded([this] { RbButton1Click(); }));
    connect(btnApply, &QPushButton::clicked, this, guarded([this] { btnApplyClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);

    // Only the first instance registers, so a second window never takes over the global.
    if (!frmSettings)
        frmSettings = this;
}

TfrmSettings::~TfrmSettings()
{
    // Clears the global only if this instance is the registered one; destroying any other instance
    // leaves it pointing at the first.
    if (frmSettings == this)
        frmSettings = nullptr;
}

void TfrmSettings::FormActivate()
{
    // Focus is set before the file is read, so the box has focus even when reading fails.
    edtDatabase->setFocus();
    try {
        // Any exception from opening, checking or reading the file ends in the error box, and the
        // box keeps the text it had before.
        const platform::IniFile connectionFile(settings::config::connectionFilePath());
        connectionFile.checkReadable();
        edtDatabase->setText(
            connectionFile.readString(settings::config::dbSection, settings::config::connectionStringKey));
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), platform::MessageIcon::Error);
    }
}

void TfrmSettings::RbButton1Click()
{
    // The dialog starts from whatever is typed in the box; if it is cancelled, the box is left as
    // it was.
    dlgConnection->setConnectionString(edtDatabase->text());
    if (dlgConnection->exec() == QDialog::Accepted)
        edtDatabase->setText(dlgConnection->connectionString());
}

void TfrmSettings::btnApplyClick()
{
    try {
        platform::prepareIniFolderForSave();
        // The folder is prepared before the file is opened with owner-only access, and the string
        // is written under the same section and key that FormActivate reads.
        platform::IniFile connectionFile(settings::config::connectionFilePath(), platform::IniFile::Access::OwnerOnly);
        connectionFile.writeString(settings::config::dbSection, settings::config::connectionStringKey,
                                   edtDatabase->text());
    } catch (const std::exception&) {
        // Every write failure is reduced to this fixed message with no icon; the return keeps the
        // main window from reconnecting to a string that was not stored.
        platform::dialogs().message(QStringLiteral("Error while writing to file DB.ini."), platform::MessageIcon::None);
        return;
    }
    try {
        if (!frmMain)
            throw platform::Failure(QStringLiteral("The window frmMain has not been created."));
        // The flag is set before FormActivate runs, so that call sees it; in the login tests this
        // leads to the login window being shown again.
        frmMain->ReconnectPending = true;
        frmMain->FormActivate();
        // The window closes only if FormActivate returned normally; on an exception the error is
        // shown and the window stays open.
        close();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), platform::MessageIcon::Error);
    }
}

void TfrmSettings::btnCloseClick()
{
    close();
}

} // namespace shell
