#pragma once

#include <QString>

#include <functional>

namespace reports {

class QueryInterface;
class Report;
class ReportQuery;

// Loads a layout file, runs its queries and previews its pages, calling the
// program back at the moments it may step in.
class ReportDesigner {
public:
    // After the layout has loaded, before any query opens.
    std::function<void(Report& report)> AfterReportLoaded;
    // Before each query dataset opens; setting cancel skips the query, which
    // then shows no rows.
    std::function<void(ReportQuery& query, bool& cancel)> BeforeGetQueryParams;
    // Once the preview has closed, while its pages are still there. It gets
    // the report whose preview closed: with a second report started from
    // the first one's preview, "the last report loaded" is another one.
    std::function<void(Report& report)> AfterPreview;
    // Shows the prepared pages and returns when the user has closed them.
    std::function<void(Report& report)> Preview;

    explicit ReportDesigner(QueryInterface& queryInterface);

    // Loads the layout file and previews it. Returns false, having shown
    // nothing, when the file is missing, unreadable or not a layout; any
    // other failure (a query, the preparation, a hook) is thrown. The report
    // is released when this returns, and each call has its own, so a report
    // started during another's preview leaves that one alone.
    bool LoadAndPreview(const QString& path);

private:
    QueryInterface& m_queryInterface;
};

} // namespace reports
