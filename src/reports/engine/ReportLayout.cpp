/*
 * Looks up a layout's bands by kind and maps four Windows font families to installed twins.
 */
#include "reports/engine/ReportLayout.h"

namespace reports {

const ReportBand* ReportLayout::band(ReportBand::Kind kind) const
{
    // The first band of that kind in list order wins; nullptr when there is none.
    for (const ReportBand& candidate : bands) {
        if (candidate.kind == kind)
            return &candidate;
    }
    return nullptr;
}

QString installedFamily(const QString& family)
{
    // Compared case-insensitively; any other family, empty included, comes back unchanged.
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (family.compare(QLatin1String("Calibri"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Carlito");
    if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return family;
}

} // namespace reports
