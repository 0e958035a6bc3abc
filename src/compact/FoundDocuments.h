#pragma once

#include <QList>
#include <QString>

namespace compact {

// One document the compact Search found.
struct FoundDocument {
    QString category;
    QString fileName;
};

// The information box after the compact Search: "Found N document(s)."
// and a line "category: file name" for each of the first 20, then
// "... and M more"; "No document found." when there is none.
QString foundDocumentsText(const QList<FoundDocument>& found);

} // namespace compact
