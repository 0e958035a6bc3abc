#include "settings/ConfigFiles.h"

#include "platform/ProgramFolder.h"

#include <QDir>

namespace settings::config {

QString connectionFilePath()
{
    return platform::iniFile(QStringLiteral("DB.ini"));
}

QString optionsFilePath()
{
    return platform::iniFile(QStringLiteral("TessivarOptions.ini"));
}

QString defaultExportPath()
{
    // The root of the file system, where Windows clients had "C:\".
    return QDir::toNativeSeparators(QDir::rootPath());
}

} // namespace settings::config
