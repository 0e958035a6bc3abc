#pragma once

#include <QString>

#include <optional>

namespace platform {

// The shell's special-folder numbers that the program asks for.
enum class SpecialFolder : int {
    Documents = 5, // the user's documents folder
    History = 34,  // the user's history folder
    Windows = 36,  // the system's main folder
    System = 37,   // the system's program folder
};

// The Linux folder that stands for a special folder number, or nothing for a
// number that has no meaning here. This table is the only place that maps them.
std::optional<QString> specialFolderPath(int folderId);

} // namespace platform
