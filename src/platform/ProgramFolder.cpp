/*
 * Decides where the program, its settings files and its report layouts live. programFolder prefers
 * a folder given to setProgramFolder, then the executable's folder, then the working folder.
 * fileLocations counts the program as installed when the data folder relative to it exists, and
 * then puts Ini under the user's configuration home; otherwise Ini and Reports sit beside the
 * program. iniFile, reportFile and prepareIniFolderForSave recompute the locations on each call,
 * so a changed program folder or environment applies at once.
 */
#include "platform/ProgramFolder.h"

#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef TESSIVAR_RELATIVE_DATA_DIR
// Can be overridden at build time. It is joined to the program folder and cleaned, so a program in
// /usr/bin gives /usr/share/tessivar.
#define TESSIVAR_RELATIVE_DATA_DIR "../share/tessivar"
#endif

namespace platform {
namespace {

QString& chosenFolder()
{
    // An empty text means no folder was chosen, so setProgramFolder with an empty text goes back
    // to the default.
    static QString folder;
    return folder;
}

QString userConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".config"));
}

} // namespace

QString programFolder()
{
    if (!chosenFolder().isEmpty())
        return chosenFolder();
    // applicationDirPath needs an application object; without one the working folder is used.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void setProgramFolder(const QString& folder)
{
    chosenFolder() = folder;
}

QString programFile(const QString& relativePath)
{
    return QDir(programFolder()).filePath(relativePath);
}

QString installedDataFolder(const QString& programFolder)
{
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(TESSIVAR_RELATIVE_DATA_DIR)));
}

FileLocations fileLocations(const QString& programFolder, const QString& configHome)
{
    const QString dataFolder = installedDataFolder(programFolder);
    // Example: program in /usr/bin with /usr/share/tessivar present gives Ini at
    // <configHome>/Tessivar/Ini and Reports at /usr/share/tessivar/Reports.
    if (QFileInfo(dataFolder).isDir())
        return {FileLayout::Installed, QDir(configHome).filePath(QStringLiteral("Tessivar/Ini")),
                QDir(dataFolder).filePath(QStringLiteral("Reports"))};
    const QDir beside(programFolder);
    return {FileLayout::BesideProgram, beside.filePath(QStringLiteral("Ini")),
            beside.filePath(QStringLiteral("Reports"))};
}

FileLocations fileLocations()
{
    return fileLocations(programFolder(), userConfigHome());
}

QString iniFile(const QString& name)
{
    return QDir(fileLocations().iniFolder).filePath(name);
}

QString reportFile(const QString& name)
{
    return QDir(fileLocations().reportsFolder).filePath(name);
}

void prepareIniFolderForSave()
{
    const FileLocations locations = fileLocations();
    // Only the Installed layout creates the folder; a folder that already exists keeps its
    // permissions.
    if (locations.layout != FileLayout::Installed || QFileInfo(locations.iniFolder).isDir())
        return;
    if (!QDir().mkpath(locations.iniFolder))
        throw Failure(QStringLiteral("Cannot create the folder %1 for the settings.").arg(locations.iniFolder));
    // The connection file may hold a password; its folder is the user's own.
    QFile::setPermissions(locations.iniFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace platform
