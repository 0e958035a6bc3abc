#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {

QString& chosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString programFolder()
{
    if (!chosenFolder().isEmpty())
        return chosenFolder();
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

} // namespace platform
