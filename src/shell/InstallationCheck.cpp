/*
 * Runs the installation check without opening any window. It loads the history report layout, then
 * rewrites the options file with the values it already holds, and prints each location on `out`.
 */
#include "shell/InstallationCheck.h"

#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "reports/HistoryReport.h"
#include "reports/engine/LayoutFile.h"
#include "settings/ConfigFiles.h"
#include "settings/Options.h"

namespace shell {

int checkInstallation(QTextStream& out, QTextStream& err)
{
    try {
        const QString layout = reports::THistoryReport::historyReportPath();
        reports::readLayoutFile(layout);
        out << "Report layouts: " << platform::fileLocations().reportsFolder << '\n';
        // Saving what was loaded changes no value and leaves every other line.
        const QString optionsFile = settings::config::optionsFilePath();
        settings::Options::load(optionsFile).save(optionsFile, settings::Options::allSections);
        out << "Options: " << optionsFile << '\n';
        return 0;
    } catch (const platform::Failure& failure) {
        err << "tessivar: " << failure.message() << '\n';
        return 1;
    }
}

} // namespace shell
