#pragma once

#include <QString>

namespace platform {

// The folder of the running program, where Ini/ and Reports/ live and from
// which a relative vault path is taken. Tests point it at a throwaway folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() followed by a relative path such as "Ini/DB.ini".
QString programFile(const QString& relativePath);

} // namespace platform
