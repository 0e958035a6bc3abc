/*
 * Turns both items of a comparison into paths on disk: a file on disk is checked and passed
 * through, stored content is written into one temporary folder made by the constructor, and each
 * result keeps the item's label.
 */
#include "documents/operations/ComparisonFiles.h"

#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>

namespace documents {

ComparisonFiles::ComparisonFiles(DocumentProcedures& steps, const CompareItem& left, const CompareItem& right)
    : m_folder(QDir::tempPath() + QStringLiteral("/tessivar-compare-XXXXXX"))
{
    if (!m_folder.isValid())
        throw platform::Failure(
            QStringLiteral("Cannot make a folder for the comparison: %1").arg(m_folder.errorString()));
    this->left = prepare(steps, left, QStringLiteral("left"));
    this->right = prepare(steps, right, QStringLiteral("right"));
}

CompareSource ComparisonFiles::prepare(DocumentProcedures& steps, const CompareItem& item, const QString& name)
{
    if (!item.stored) {
        if (!QFileInfo(item.path).isFile())
            throw platform::Failure(QStringLiteral("File %1 does not exist or has been moved.").arg(item.path));
        return CompareSource{item.path, item.label};
    }
    // The fixed names left and right keep two stored items apart even when both come from the same
    // document.
    const QString target = m_folder.filePath(name);
    steps.WriteStoredContent(*item.stored, target);
    return CompareSource{target, item.label};
}

} // namespace documents
