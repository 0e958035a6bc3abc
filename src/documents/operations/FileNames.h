#pragma once

#include <QString>

namespace documents {

// The name of a file on this machine: the text after the last "/" of its
// path. On Linux ":" and "\" are ordinary characters of a name, so
// "minutes 10:30.txt" keeps its whole name.
QString LocalFileName(const QString& path);

// The file name of a path that any client may have written, such as an
// import-list entry: a Windows path ("C:\docs\a.txt", "\\server\share\a.txt")
// gives the text after its last "\", "/" or ":"; any other path is read as
// one of this machine (LocalFileName).
QString StoredPathFileName(const QString& path);

// The file name a log text names. The texts that name files start with one of
// the known prefixes ("New File:", "OUT:", "IN:", "Exported from log table:");
// what follows the prefix is the name, read as StoredPathFileName reads a
// path, so a ":" inside a name survives and a Windows path still gives its
// last part. A text with no known prefix gives what follows its last "/", "\"
// or ":".
QString LogTextFileName(const QString& description);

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
