#pragma once

#include <QString>

// The activity log's description texts begin with a prefix that says what
// happened; the rest is the file name. The vault decides from the prefix
// whether an entry keeps the content version it logs (the PostgreSQL function
// usp_i_logtable holds the same rule in its own words).
namespace data::logTexts {

inline constexpr QLatin1String newFile("New File:");
inline constexpr QLatin1String checkIn("IN:");
inline constexpr QLatin1String checkOut("OUT:");
inline constexpr QLatin1String exportedVersion("Exported from log table:");
// A holder gave their check-out back; the file name follows.
inline constexpr QLatin1String checkOutUndone("Check-out undone:");
// An administrator released someone's check-out: "Check-out released by
// <name> (<reason>):" and the file name.
inline constexpr QLatin1String checkOutReleased("Check-out released by ");

// Adding and checking in are the events that set new content: their entries
// keep the content as it then stood.
inline bool keepsContentVersion(const QString& description)
{
    return description.startsWith(newFile) || description.startsWith(checkIn);
}

} // namespace data::logTexts
