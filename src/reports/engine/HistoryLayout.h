#pragma once

#include "reports/engine/ReportLayout.h"

namespace reports {

// The document history report, laid out in code: the same layout as
// Reports/History_Report.QR2, over the log query's rows.
ReportLayout historyLayout();

// The names the program's hooks and the history report file agree on.
inline constexpr QLatin1String historyQueryName{"DocumentHistory"};
inline constexpr QLatin1String documentNoParameter{"Document_No"};

} // namespace reports
