#pragma once

#include <QLatin1String>
#include <QString>

// The two initialisation files in the Ini folder (beside the program, or in
// the user's configuration folder when installed), DB.ini and
// TessivarOptions.ini: their paths, sections and keys, spelled exactly
// as existing files have them (sections and keys match without regard to case).
namespace settings::config {

// The connection file; it may hold the database password, so whatever the
// program writes there is kept readable by its owner only.
QString connectionFilePath();
QString optionsFilePath();

inline constexpr QLatin1String dbSection{"DBIni"};
inline constexpr QLatin1String connectionStringKey{"IniStr"};

inline constexpr QLatin1String exportPathSection{"Export Path"};
inline constexpr QLatin1String pathKey{"Path"};
inline constexpr QLatin1String pathIndexKey{"Path Index"};
// Says "export" although it governs import; existing files use this name.
inline constexpr QLatin1String deleteOnImportKey{"Delete on export"};
inline constexpr QLatin1String doubleClickKey{"Double Click"};
inline constexpr QLatin1String exportAfterPreviewSection{"Export After Preview"};
inline constexpr QLatin1String exportReportKey{"Export Report"};
inline constexpr QLatin1String generalSection{"General settings"};
inline constexpr QLatin1String categoryWidthKey{"Category Width"};

// Defaults of the options file.
QString defaultExportPath();
inline constexpr int defaultPathIndex = 2;
inline constexpr int defaultCategoryWidth = 200;
// A stored width above this is taken as damage and the default used instead.
inline constexpr int maximumCategoryWidth = 4000;

} // namespace settings::config
