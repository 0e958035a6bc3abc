/*
 * Loads and saves Options through platform::IniFile, touching only the sections named in the
 * flags. load starts from default Options and overwrites just the chosen sections' fields,
 * range-checking the numbers; save prepares the Ini folder, then writes each chosen key.
 */
#include "settings/Options.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace settings {

Options Options::load(const QString& file, Sections which)
{
    using namespace config;
    const platform::IniFile ini(file);
    Options options;
    if (which.testFlag(Section::ExportPath)) {
        options.exportPath = ini.readString(exportPathSection, pathKey, defaultExportPath());
        // Kept in 8 bits; a value that does not fit is damage, not a choice.
        const int pathIndex = ini.readInteger(exportPathSection, pathIndexKey, defaultPathIndex);
        // Path Index=256 or -1 both fall back to the default of 2.
        options.exportPathIndex = quint8(pathIndex >= 0 && pathIndex <= 255 ? pathIndex : defaultPathIndex);
        options.deleteOnImport = ini.readBool(exportPathSection, deleteOnImportKey, false);
        options.openOnDoubleClick = ini.readBool(exportPathSection, doubleClickKey, false);
    }
    if (which.testFlag(Section::ExportAfterPreview))
        options.exportReportAfterPreview = ini.readBool(exportAfterPreviewSection, exportReportKey, false);
    if (which.testFlag(Section::General)) {
        const int width = ini.readInteger(generalSection, categoryWidthKey, defaultCategoryWidth);
        // Width 4001 or -5 gives 200; 0 and 4000 are kept as written.
        options.categoryWidth = width >= 0 && width <= maximumCategoryWidth ? width : defaultCategoryWidth;
    }
    return options;
}

void Options::save(const QString& file, Sections which) const
{
    using namespace config;
    // Runs before the IniFile is made; the tests expect an installed program's configuration
    // folder to exist after the first save, and a build folder's missing Ini folder to make the
    // save throw.
    platform::prepareIniFolderForSave();
    platform::IniFile ini(file);
    if (which.testFlag(Section::ExportPath)) {
        ini.writeString(exportPathSection, pathKey, exportPath);
        ini.writeInteger(exportPathSection, pathIndexKey, exportPathIndex);
        ini.writeBool(exportPathSection, deleteOnImportKey, deleteOnImport);
        ini.writeBool(exportPathSection, doubleClickKey, openOnDoubleClick);
    }
    if (which.testFlag(Section::ExportAfterPreview))
        ini.writeBool(exportAfterPreviewSection, exportReportKey, exportReportAfterPreview);
    if (which.testFlag(Section::General))
        ini.writeInteger(generalSection, categoryWidthKey, categoryWidth);
}

} // namespace settings
