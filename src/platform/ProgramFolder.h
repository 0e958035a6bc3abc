#pragma once

#include <QString>

namespace platform {

// The folder of the running program, from which a relative vault path is
// taken. Tests point it at a throwaway folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() followed by a relative path.
QString programFile(const QString& relativePath);

// Where the program keeps its initialisation files and finds its report
// layouts. A program run from its build folder keeps Ini/ and Reports/
// beside it. An installed program cannot write to its own folder, so its
// Ini/ lives in the user's configuration folder and its layouts come from
// the install's data folder.
enum class FileLayout { BesideProgram, Installed };

struct FileLocations {
    FileLayout layout = FileLayout::BesideProgram;
    QString iniFolder;
    QString reportsFolder;
};

// The install's data folder as seen from an installed program's folder.
QString installedDataFolder(const QString& programFolder);

// The one place that decides where the files go: a program whose folder has
// the install's data folder next to it is installed. `configHome` is the
// user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
FileLocations fileLocations(const QString& programFolder, const QString& configHome);
// The same for the running program and user.
FileLocations fileLocations();

// The initialisation file `name` (such as "DB.ini") in the Ini folder.
QString iniFile(const QString& name);
// The report layout file `name` in the layouts folder.
QString reportFile(const QString& name);
// Before a save: an installed program makes its Ini folder in the user's
// configuration folder when it is not there yet. Beside a program from a
// build folder a missing Ini folder is never created.
void prepareIniFolderForSave();

} // namespace platform
