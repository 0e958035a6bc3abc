#include "compact/FoundDocuments.h"

namespace compact {

QString foundDocumentsText(const QList<FoundDocument>& found)
{
    if (found.isEmpty())
        return QStringLiteral("No document found.");
    // A box taller than the screen would hide its OK button.
    constexpr qsizetype shownAtMost = 20;
    QStringList lines{QStringLiteral("Found %1 document(s).").arg(found.size())};
    for (qsizetype i = 0; i < found.size() && i < shownAtMost; ++i)
        lines << found[i].category + QStringLiteral(": ") + found[i].fileName;
    if (found.size() > shownAtMost)
        lines << QStringLiteral("... and %1 more").arg(found.size() - shownAtMost);
    return lines.join(QLatin1Char('\n'));
}

} // namespace compact
