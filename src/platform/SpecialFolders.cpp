#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

std::optional<QString> specialFolderPath(int folderId)
{
    // Exports go to these folders, so every choice is one a user can write to.
    QString path;
    switch (static_cast<SpecialFolder>(folderId)) {
    case SpecialFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case SpecialFolder::History:
        path =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessivar/History");
        break;
    case SpecialFolder::Windows:
        path = QDir::homePath();
        break;
    case SpecialFolder::System:
        path = QDir::tempPath();
        break;
    default:
        return std::nullopt;
    }
    if (path.isEmpty())
        return std::nullopt;
    // A fresh account may have no Documents (or History) folder; a folder
    // dialog started there cannot choose anything, so exports start at home.
    if (!QFileInfo(path).isDir())
        path = QDir::homePath();
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace platform
