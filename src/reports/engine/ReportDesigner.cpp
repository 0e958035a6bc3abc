/*
 * Runs one report from layout file to closed preview. It reads the layout, wraps it in a Report
 * owned by this call, and lets AfterReportLoaded adjust it. Each query that BeforeGetQueryParams
 * does not cancel is opened through the query interface. The pages are then prepared in the
 * default locale and handed to Preview and AfterPreview.
 */
#include "reports/engine/ReportDesigner.h"

#include "platform/Failure.h"
#include "reports/engine/LayoutFile.h"
#include "reports/engine/QueryInterface.h"
#include "reports/engine/Report.h"

#include <optional>

namespace reports {

ReportDesigner::ReportDesigner(QueryInterface& queryInterface) : m_queryInterface(queryInterface) {}

bool ReportDesigner::LoadAndPreview(const QString& path)
{
    // Optional so the layout can be filled inside the try block and used after it.
    std::optional<ReportLayout> layout;
    try {
        layout = readLayoutFile(path);
    } catch (const platform::Failure&) {
        // A missing or broken layout is the load's result, not an error.
        return false;
    }
    const auto report = std::make_unique<Report>(std::move(*layout));
    if (AfterReportLoaded)
        AfterReportLoaded(*report);
    for (ReportQuery* query : report->queries()) {
        bool cancel = false;
        if (BeforeGetQueryParams)
            BeforeGetQueryParams(*query, cancel);
        if (!cancel)
            m_queryInterface.open(*query);
    }
    report->prepare();
    if (Preview)
        Preview(*report);
    if (AfterPreview)
        AfterPreview(*report);
    return true;
}

} // namespace reports
