/*
 * Builds the connection window that edits a database connection string. A provider combo box
 * chooses between a SQLite page (a vault file with a browse button) and a PostgreSQL page (server,
 * port, database, user, password, SSL mode), held in a stacked widget so only one shows;
 * cmbProviderChange switches pages by index, so the combo's items and the stack's pages must stay
 * in the same order. setConnectionString parses a string into the fields, settings and
 * connectionString read them back, and both Test and OK work from connectionString. All clicks
 * except Cancel go through widgets::guarded.
 */
#include "shell/ConnectionDialog.h"

#include "data/Vault.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>

namespace shell {
namespace {

using data::ConnectionSettings;
using data::Provider;

// Sets the label as the control's buddy and gives both the same accessible name, so the control is
// announced by its label's text.
QLabel* labelFor(const QString& text, QWidget* control, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(text);
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

// "prefer" is the one place the default mode is named, used both when filling the fields and when
// reading them.
QString defaultSslMode()
{
    return QStringLiteral("prefer");
}

} // namespace

// The initialisers use frame.body and frame.buttonBar, so frame must be declared before those
// members; the page widgets made without a parent are owned once they are placed in layouts and
// the stack.
ConnectionDialog::ConnectionDialog(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Connection")),
      cmbProvider(new QComboBox(frame.body)),
      pages(new QStackedWidget(frame.body)),
      edtFile(new QLineEdit),
      btnBrowse(new QPushButton(QStringLiteral("..."))),
      edtServer(new QLineEdit),
      spnPort(new QSpinBox),
      edtDatabase(new QLineEdit),
      edtUser(new QLineEdit),
      edtPassword(new QLineEdit),
      cmbSslMode(new QComboBox),
      btnTest(new widgets::PictureButton(QStringLiteral("Test"), QStyle::SP_BrowserReload, frame.buttonBar)),
      btnOk(new widgets::PictureButton(QStringLiteral("OK"), QStyle::SP_DialogOkButton, frame.buttonBar)),
      btnCancel(new widgets::PictureButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, frame.buttonBar))
{
    setObjectName(QStringLiteral("dlgConnection"));
    setWindowTitle(QStringLiteral("Connection"));
    setFixedClientSize(QSize(480, 370));
    setWhiteBackground();

    lblProvider = labelFor(QStringLiteral("Provider"), cmbProvider, "lblProvider", frame.body);
    cmbProvider->setObjectName(QStringLiteral("cmbProvider"));
    // Each item's data holds the Provider as an int, which setConnectionString looks up with
    // findData and settings reads back.
    cmbProvider->addItem(QStringLiteral("SQLite"), int(Provider::SQLite));
    cmbProvider->addItem(QStringLiteral("PostgreSQL"), int(Provider::PostgreSQL));

    auto* sqlitePage = new QWidget;
    sqlitePage->setObjectName(QStringLiteral("pageSQLite"));
    lblFile = labelFor(QStringLiteral("Vault file"), edtFile, "lblFile", sqlitePage);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAccessibleName(QStringLiteral("..."));
    btnBrowse->setAccessibleDescription(QStringLiteral("Choose the vault file"));
    // Keeps the browse button from becoming the dialog's default, so Enter in a field does not
    // open the file chooser.
    btnBrowse->setAutoDefault(false);
    btnBrowse->setFixedWidth(32);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* sqliteLayout = new QFormLayout(sqlitePage);
    sqliteLayout->setContentsMargins(0, 0, 0, 0);
    sqliteLayout->addRow(lblFile, fileRow);

    auto* postgresPage = new QWidget;
    postgresPage->setObjectName(QStringLiteral("pagePostgreSQL"));
    lblServer = labelFor(QStringLiteral("Server"), edtServer, "lblServer", postgresPage);
    lblPort = labelFor(QStringLiteral("Port"), spnPort, "lblPort", postgresPage);
    lblDatabase = labelFor(QStringLiteral("Database"), edtDatabase, "lblDatabase", postgresPage);
    lblUser = labelFor(QStringLiteral("User"), edtUser, "lblUser", postgresPage);
    lblPassword = labelFor(QStringLiteral("Password"), edtPassword, "lblPassword", postgresPage);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    spnPort->setObjectName(QStringLiteral("spnPort"));
    // Ports are limited to 1 to 65535, starting at ConnectionSettings' default port.
    spnPort->setRange(1, 65535);
    spnPort->setValue(ConnectionSettings().port);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    lblSslMode = labelFor(QStringLiteral("SSL mode"), cmbSslMode, "lblSslMode", postgresPage);
    cmbSslMode->setObjectName(QStringLiteral("cmbSslMode"));
    cmbSslMode->addItems(ConnectionSettings::sslModes());
    cmbSslMode->setCurrentText(defaultSslMode());
    cmbSslMode->setToolTip(QStringLiteral("disable: never encrypt; prefer: encrypt when the server offers it; "
                                          "require: always encrypt; verify-full: always encrypt and check the "
                                          "server's certificate and name"));
    auto* postgresLayout = new QFormLayout(postgresPage);
    postgresLayout->setContentsMargins(0, 0, 0, 0);
    postgresLayout->addRow(lblServer, edtServer);
    postgresLayout->addRow(lblPort, spnPort);
    postgresLayout->addRow(lblDatabase, edtDatabase);
    postgresLayout->addRow(lblUser, edtUser);
    postgresLayout->addRow(lblPassword, edtPassword);
    postgresLayout->addRow(lblSslMode, cmbSslMode);

    pages->setObjectName(QStringLiteral("pages"));
    // SQLite is page 0 and PostgreSQL page 1, the same order as the combo items.
    pages->addWidget(sqlitePage);
    pages->addWidget(postgresPage);

    auto* body = new QGridLayout(frame.body);
    body->setContentsMargins(16, 14, 16, 10);
    body->setVerticalSpacing(10);
    body->addWidget(lblProvider, 0, 0);
    body->addWidget(cmbProvider, 0, 1);
    body->addWidget(pages, 1, 0, 1, 2);
    body->setRowStretch(2, 1);
    body->setColumnStretch(1, 1);

    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setAccessibleDescription(QStringLiteral("Try to connect"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    frame.addLeft(btnTest);
    frame.addRight(btnOk);
    frame.addRight(btnCancel);

    using widgets::guarded;
    connect(cmbProvider, &QComboBox::currentIndexChanged, this, [this] { cmbProviderChange(); });
    connect(btnBrowse, &QPushButton::clicked, this, guarded([this] { btnBrowseClick(); }));
    connect(btnTest, &QPushButton::clicked, this, guarded([this] { btnTestClick(); }));
    connect(btnOk, &QPushButton::clicked, this, guarded([this] { btnOkClick(); }));
    // Cancel rejects directly, without going through guarded.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setCloseButton(btnCancel);
}

void ConnectionDialog::setConnectionString(const QString& connectionString)
{
    ConnectionSettings settings;
    // A string that cannot be parsed fills the window with the default settings instead of
    // failing.
    try {
        settings = ConnectionSettings::parse(connectionString);
    } catch (const platform::Failure&) {
        settings = ConnectionSettings();
    }
    // findData gives -1 for a provider that has no item, which leaves no item selected.
    cmbProvider->setCurrentIndex(cmbProvider->findData(int(settings.provider)));
    const bool sqlite = settings.provider == Provider::SQLite;
    // The data source goes to the file field for SQLite and to the server field otherwise; the
    // other field is cleared.
    edtFile->setText(sqlite ? settings.dataSource : QString());
    edtServer->setText(sqlite ? QString() : settings.dataSource);
    spnPort->setValue(settings.port);
    edtDatabase->setText(settings.database);
    edtUser->setText(settings.user);
    edtPassword->setText(settings.password);
    // setCurrentText only selects a mode that is among the items, so an unknown parsed mode leaves
    // the previous selection.
    cmbSslMode->setCurrentText(settings.sslMode.isEmpty() ? defaultSslMode() : settings.sslMode);
    // Called explicitly because setCurrentIndex emits no change when the provider is already
    // selected, and the page must match either way.
    cmbProviderChange();
}

ConnectionSettings ConnectionDialog::settings() const
{
    ConnectionSettings settings;
    settings.provider = Provider(cmbProvider->currentData().toInt());
    // SQLite keeps only the provider and the trimmed file, so anything typed on the PostgreSQL
    // page is dropped.
    if (settings.provider == Provider::SQLite) {
        settings.dataSource = edtFile->text().trimmed();
        return settings;
    }
    settings.dataSource = edtServer->text().trimmed();
    settings.port = spnPort->value();
    settings.database = edtDatabase->text().trimmed();
    settings.user = edtUser->text().trimmed();
    // The password alone is not trimmed; leading or trailing spaces in it are kept.
    settings.password = edtPassword->text();
    // The library's own default needs no key, so strings that never named
    // one come back unchanged.
    if (cmbSslMode->currentText() != defaultSslMode())
        settings.sslMode = cmbSslMode->currentText();
    return settings;
}

QString ConnectionDialog::connectionString() const
{
    return settings().toString();
}

void ConnectionDialog::cmbProviderChange()
{
    pages->setCurrentIndex(cmbProvider->currentIndex());
}

void ConnectionDialog::btnBrowseClick()
{
    const QString current = edtFile->text().trimmed();
    // Starts in the program folder when the field is empty, otherwise in the folder of the file
    // already named.
    const QString folder = current.isEmpty() ? platform::programFolder() : QFileInfo(current).absolutePath();
    const QStringList files = platform::dialogs().openFiles(
        QStringLiteral("Vault File"), folder,
        {QStringLiteral("Vault files (*.db *.sqlite *.sqlite3)"), QStringLiteral("All files (*)")});
    // A cancelled chooser gives an empty list and leaves the field as it was; of several files
    // only the first is taken.
    if (!files.isEmpty())
        edtFile->setText(files.first());
}

void ConnectionDialog::btnTestClick()
{
    // Trying must not change the database: the test only looks.
    const data::ConnectionTest test = data::testConnection(connectionString());
    using Outcome = data::ConnectionTest::Outcome;
    // Failed shows an error icon, Unusable a warning, and any other outcome an information icon.
    const platform::MessageIcon icon = test.outcome == Outcome::Failed     ? platform::MessageIcon::Error
                                       : test.outcome == Outcome::Unusable ? platform::MessageIcon::Warning
                                                                           : platform::MessageIcon::Information;
    platform::dialogs().message(test.message, icon, platform::MessageButton::Ok, windowTitle());
}

void ConnectionDialog::btnOkClick()
{
    try {
        // OK parses its own output only as a check and discards the result; a parse failure shows
        // the message and keeps the window open.
        ConnectionSettings::parse(connectionString());
    } catch (const platform::Failure& failure) {
        platform::dialogs().message(failure.message(), platform::MessageIcon::Error, platform::MessageButton::Ok,
                                    windowTitle());
        return;
    }
    accept();
}

} // namespace shell
