#pragma once

#include "documents/operations/Comparison.h"
#include "documents/operations/DocumentProcedures.h"

#include <QTemporaryDir>

#include <optional>

namespace documents {

// One file of a comparison as the user chose it: stored content of the
// vault, or a file on disk.
struct CompareItem {
    std::optional<StoredContent> stored; // empty: the file at path
    QString path;
    QString label;

    static CompareItem storedContent(const StoredContent& content, const QString& label)
    {
        return CompareItem{content, QString(), label};
    }
    static CompareItem file(const QString& path) { return CompareItem{std::nullopt, path, path}; }
};

// The two files to compare, on disk: stored content is read from the vault
// into a private folder on the calling (GUI) thread, which owns the
// connection, so that the comparison can then run on any thread. The folder
// and its files go with this object.
class ComparisonFiles {
public:
    // Throws platform::Failure when stored content cannot be read or
    // written out.
    ComparisonFiles(DocumentProcedures& steps, const CompareItem& left, const CompareItem& right);
    ComparisonFiles(const ComparisonFiles&) = delete;
    ComparisonFiles& operator=(const ComparisonFiles&) = delete;

    CompareSource left;
    CompareSource right;

private:
    CompareSource prepare(DocumentProcedures& steps, const CompareItem& item, const QString& name);

    QTemporaryDir m_folder;
};

} // namespace documents
