/*
 * The preferences window holds the default export folder choice, as four radio buttons and a
 * folder box, plus the behaviour check boxes. FormActivate copies the main window's
 * ExportPathIndex, ExportPath and switches into the controls. Save builds a settings::Options from
 * the controls and writes it to the options file, limited to TfrmMain::ownOptionSections. Only
 * then does it copy the values into the main window, refresh the document window's double-click
 * hint, call ResolveExportFolder and accept. Cancel, Escape and the close box only reject. Every
 * access to the main window goes through mainWindow(), which throws when frmMain is null.
 */
#include "shell/TfrmSettings2.h"

#include "compact/Edition.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "platform/Failure.h"
#include "platform/SpecialFolders.h"
#include "settings/ConfigFiles.h"
#include "settings/Options.h"
#include "shell/TfrmMain.h"
#include "widgets/Application.h"
#include "widgets/FolderEdit.h"
#include "widgets/PictureButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shell {

TfrmSettings2* frmSettings2 = nullptr;

namespace {

using platform::SpecialFolder;

// The folder the shell gives for a special folder, or an empty text when it
// has none: that is what Save stores then.
QString specialFolder(SpecialFolder folder)
{
    // When specialFolderPath returns no value this yields an empty string, so Save stores an empty
    // export path for that choice.
    return platform::specialFolderPath(int(folder)).value_or(QString());
}

QString folderHint(SpecialFolder folder)
{
    const QString path = specialFolder(folder);
    return path.isEmpty() ? QStringLiteral("No such folder on this computer") : path;
}

TfrmMain& mainWindow()
{
    // Throwing a Failure instead of returning a null reference lets the guarded handlers turn a
    // missing main window into an error.
    if (!frmMain)
        throw platform::Failure(QStringLiteral("The window frmMain has not been created."));
    return *frmMain;
}

// Sets the object name and copies the caption into the accessible name; returning the control lets
// a call such as setChecked be chained.
template <typename Control>
Control* named(Control* control, const QString& objectName)
{
    control->setObjectName(objectName);
    control->setAccessibleName(control->text());
    return control;
}

} // namespace

// chkExportReport is created only when the edition offers the export option; every later use
// checks it for null first.
TfrmSettings2::TfrmSettings2(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Settings")),
      gpbExportFolder(new QGroupBox(QStringLiteral("Default Export Folder"), frame.body)),
      radSystem(new QRadioButton(QStringLiteral("Windows System Folder"), gpbExportFolder)),
      radDocuments(new QRadioButton(QStringLiteral("Windows My Documents Folder"), gpbExportFolder)),
      radHistory(new QRadioButton(QStringLiteral("Windows Folder"), gpbExportFolder)),
      radCustom(new QRadioButton(QStringLiteral("Own Defined Folder"), gpbExportFolder)),
      dirCustom(new widgets::FolderEdit(QStringLiteral("Own Defined Folder"), QStringLiteral("Default Export Folder"),
                                        QStringLiteral("/"), gpbExportFolder)),
      chkDeleteImport(new QCheckBox(QStringLiteral("Delete original file on import"), frame.body)),
      chkDoubleClick(new QCheckBox(QStringLiteral("Open document on double-click (Direct access)"), frame.body)),
      // The compact program has no PDF export after the preview, so no
      // switch for it either.
      chkExportReport(compact::hasExportReportOption()
                          ? new QCheckBox(QStringLiteral("Export Report after Preview"), frame.body)
                          : nullptr),
      btnSave(new widgets::PictureButton(QStringLiteral("Save"), QStyle::SP_DialogSaveButton, frame.buttonBar)),
      btnCancel(new widgets::PictureButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, frame.buttonBar))
{
    setObjectName(QStringLiteral("frmSettings2"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedClientSize(QSize(388, 457));

    gpbExportFolder->setObjectName(QStringLiteral("gpbExportFolder"));
    gpbExportFolder->setAccessibleName(gpbExportFolder->title());
    named(radSystem, QStringLiteral("radSystem"));
    // Documents is preselected, which is what the window shows when FormActivate meets an index
    // outside 1 to 4.
    named(radDocuments, QStringLiteral("radDocuments"))->setChecked(true);
    named(radHistory, QStringLiteral("radHistory"));
    named(radCustom, QStringLiteral("radCustom"));
    dirCustom->setObjectName(QStringLiteral("dirCustom"));
    // The box starts with the default export path and disabled, since "Own Defined Folder" is not
    // chosen yet.
    dirCustom->setText(settings::config::defaultExportPath());
    dirCustom->setEnabled(false);
    named(chkDeleteImport, QStringLiteral("chkDeleteImport"));
    named(chkDoubleClick, QStringLiteral("chkDoubleClick"));
    if (chkExportReport)
        named(chkExportReport, QStringLiteral("chkExportReport"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* group = new QVBoxLayout(gpbExportFolder);
    group->setSpacing(4);
    // The casts give the braced list one element type, QWidget*, so it can be deduced as an
    // initializer list.
    for (QWidget* control : {static_cast<QWidget*>(radSystem), static_cast<QWidget*>(radDocuments),
                             static_cast<QWidget*>(radHistory), static_cast<QWidget*>(radCustom)})
        group->addWidget(control);
    group->addWidget(dirCustom);

    auto* body = new QVBoxLayout(frame.body);
    body->setContentsMargins(16, 10, 16, 10);
    body->setSpacing(6);
    body->addWidget(gpbExportFolder);
    body->addSpacing(6);
    body->addWidget(chkDeleteImport);
    body->addWidget(chkDoubleClick);
    if (chkExportReport)
        body->addWidget(chkExportReport);
    body->addStretch(1);

    frame.addLeft(btnSave);
    frame.addRight(btnCancel);

    using widgets::guarded;
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(radSystem, &QRadioButton::clicked, this, guarded([this] { radSystemClick(); }));
    connect(radDocuments, &QRadioButton::clicked, this, guarded([this] { radDocumentsClick(); }));
    connect(radHistory, &QRadioButton::clicked, this, guarded([this] { radHistoryClick(); }));
    connect(radCustom, &QRadioButton::clicked, this, guarded([this] { radCustomClick(); }));
    connect(btnSave, &QPushButton::clicked, this, guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));

    // The hints are set here and again on every activation, so they follow any change in the
    // machine's special folders.
    showFolderHints();

    if (!frmSettings2)
        frmSettings2 = this;
}

TfrmSettings2::~TfrmSettings2()
{
    if (frmSettings2 == this)
        frmSettings2 = nullptr;
}

void TfrmSettings2::FormActivate()
{
    showFolderHints();
    const TfrmMain& main = mainWindow();
    // Index 1 to 4 selects System, Documents, History or Custom; only 4 also copies ExportPath
    // into the box, and the other cases leave the box's earlier text alone.
    switch (main.ExportPathIndex) {
    case 1:
        radSystem->setChecked(true);
        break;
    case 2:
        radDocuments->setChecked(true);
        break;
    case 3:
        radHistory->setChecked(true);
        break;
    case 4:
        radCustom->setChecked(true);
        dirCustom->setText(main.ExportPath);
        break;
    default:
        break;
    }
    // The box is usable exactly while "Own Defined Folder" is chosen, also
    // when an earlier opening left it enabled and was cancelled.
    dirCustom->setEnabled(radCustom->isChecked());
    // The switches are reloaded on each activation, so values left by a cancelled earlier opening
    // are replaced by the ones in effect.
    chkDeleteImport->setChecked(main.DeleteOnImport);
    chkDoubleClick->setChecked(main.OpenOnDoubleClick);
    if (chkExportReport)
        chkExportReport->setChecked(main.ExportReportAfterPreview);
}

void TfrmSettings2::radSystemClick()
{
    dirCustom->setEnabled(false);
}

void TfrmSettings2::radDocumentsClick()
{
    dirCustom->setEnabled(false);
}

void TfrmSettings2::radHistoryClick()
{
    dirCustom->setEnabled(false);
}

void TfrmSettings2::radCustomClick()
{
    dirCustom->setEnabled(true);
}

void TfrmSettings2::btnCancelClick()
{
    // Calls the base QDialog::reject directly; calling this class's reject here would re-enter
    // btnCancelClick without end.
    QDialog::reject();
}

void TfrmSettings2::reject()
{
    // Escape and the close box come through this override, so every way of cancelling runs
    // btnCancelClick under runGuarded.
    widgets::runGuarded([this] { btnCancelClick(); });
}

void TfrmSettings2::btnSaveClick()
{
    // No handler of its own: a failed write reaches the general error box,
    // and as nothing below it runs, the window stays open and the running
    // program keeps its old options.
    TfrmMain& main = mainWindow();
    // Both windows are looked up before anything is written, so if either lookup throws, no file
    // is touched.
    documents::TfrmDocumentAdmin& documentWindow = documents::documentWindow();

    settings::Options options;
    // The checked button decides the index: System gives 1, Documents 2, History 3 and otherwise
    // Custom 4. For 1 to 3 the path comes from the special folder, which is empty when the machine
    // has none.
    if (radSystem->isChecked()) {
        options.exportPath = specialFolder(SpecialFolder::System);
        options.exportPathIndex = 1;
    } else if (radDocuments->isChecked()) {
        options.exportPath = specialFolder(SpecialFolder::Documents);
        options.exportPathIndex = 2;
    } else if (radHistory->isChecked()) {
        // The History folder, not the Windows folder that the export dialog
        // starts in for this choice: older files hold it so.
        options.exportPath = specialFolder(SpecialFolder::History);
        options.exportPathIndex = 3;
    } else {
        // Only the custom choice takes its path from the box, typed text included.
        options.exportPath = dirCustom->text();
        options.exportPathIndex = 4;
    }
    options.deleteOnImport = chkDeleteImport->isChecked();
    options.openOnDoubleClick = chkDoubleClick->isChecked();
    // Without the check box, as in the compact program, the option is stored as false.
    options.exportReportAfterPreview = chkExportReport && chkExportReport->isChecked();
    // The current category width from the document window goes into the same write, so saving the
    // preferences also keeps that width.
    options.categoryWidth = documentWindow.categoryWidth();
    // The file is written before the main window is changed; if save throws, the running program
    // keeps its old values.
    options.save(settings::config::optionsFilePath(), TfrmMain::ownOptionSections());

    main.ExportPath = options.exportPath;
    main.ExportPathIndex = options.exportPathIndex;
    main.DeleteOnImport = options.deleteOnImport;
    main.OpenOnDoubleClick = options.openOnDoubleClick;
    main.ExportReportAfterPreview = options.exportReportAfterPreview;
    // The document window's hint follows the new double-click setting straight away, without a
    // restart.
    documentWindow.showDoubleClickHint(options.openOnDoubleClick);
    // Called after ExportPath and ExportPathIndex are updated, so it works from the new choice.
    main.ResolveExportFolder();
    accept();
}

void TfrmSettings2::showFolderHints()
{
    // The captions name the folders of the system they were written for;
    // the hints say which folder each choice really means here.
    radSystem->setToolTip(folderHint(SpecialFolder::System));
    radDocuments->setToolTip(folderHint(SpecialFolder::Documents));
    // The History choice names two folders: the one stored by Save and the one the export dialog
    // opens in.
    radHistory->setToolTip(QStringLiteral("Stored as %1; the export folder dialog starts in %2")
                               .arg(folderHint(SpecialFolder::History), folderHint(SpecialFolder::Windows)));
    radCustom->setToolTip(QStringLiteral("The folder in the box below"));
}

} // namespace shell
