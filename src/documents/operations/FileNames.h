#pragma once

#include <QString>

namespace documents {

// The file name part of a path or of a log text: what follows its last "/",
// "\" or ":", or the whole text when it holds none of them. Paths and log
// texts written by any client, on any system, read the same way.
QString FileNamePart(const QString& pathOrDescription);

// Whether name, used as it stands, names a file directly inside a folder:
// not empty, not "." or "..", and free of "/" and of the NUL character.
bool IsPlainFileName(const QString& name);

// The path of a file named `name` inside `folder`. On Linux the separator is
// "/" (native separators); a folder that ends in one gives a doubled
// separator, which the file system reads as one. Names and log texts come
// from the vault, which any client writes: a name that is not plain (see
// IsPlainFileName) would write outside the folder the user chose or name no
// file at all, and is refused with platform::Failure before anything is
// written.
QString ExportTargetIn(const QString& folder, const QString& name);

// The text of that refusal.
QString UnsafeFileNameMessage(const QString& name);

} // namespace documents
