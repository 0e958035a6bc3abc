#pragma once

#include "settings/ConfigFiles.h"

#include <QFlags>
#include <QString>

namespace settings {

// The user's options as the options file (Ini/TessivarOptions.ini) keeps
// them. The main window loads them after the login; the preferences window
// and the compact program save the sections they own, and nothing else, so
// a key one program does not know survives another program's save.
struct Options {
    enum class Section {
        ExportPath = 0x1,         // [Export Path]: path, index, delete on import, double-click
        ExportAfterPreview = 0x2, // [Export After Preview]: export report
        General = 0x4,            // [General settings]: category width
    };
    Q_DECLARE_FLAGS(Sections, Section)
    static constexpr Sections allSections{Section::ExportPath, Section::ExportAfterPreview, Section::General};

    QString exportPath = config::defaultExportPath();
    quint8 exportPathIndex = config::defaultPathIndex;
    bool deleteOnImport = false;
    bool openOnDoubleClick = false;
    bool exportReportAfterPreview = false;
    int categoryWidth = config::defaultCategoryWidth;

    // Reads the keys of these sections; the others keep their defaults.
    // Missing keys, and values that cannot be what a user chose (a path
    // index beyond 8 bits, a negative or huge width), give the defaults.
    static Options load(const QString& file, Sections which = allSections);
    // Writes the keys of these sections, key by key in the file's order;
    // every other line of the file stays. Throws platform::Failure when the
    // file cannot be written.
    void save(const QString& file, Sections which) const;

    friend bool operator==(const Options&, const Options&) = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Options::Sections)

} // namespace settings
