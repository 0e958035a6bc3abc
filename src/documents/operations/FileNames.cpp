/*
 * Turns paths and log texts kept in the vault into bare file names, and builds export paths from
 * those names. StoredPathFileName and LogTextFileName choose their separators by whether a path
 * looks written on Windows, and otherwise fall back to LocalFileName. ExportTargetIn checks a name
 * with IsPlainFileName before joining it to a folder, and throws with UnsafeFileNameMessage when
 * the name is not plain.
 */
#include "documents/operations/FileNames.h"

#include "platform/Failure.h"

namespace documents {

namespace {

// The text after the last of the given characters, or the whole text.
QString afterLast(const QString& text, std::initializer_list<QLatin1Char> separators)
{
    // Starting at -1 means mid(0) gives the whole text when no separator occurs. For example,
    // "a/b\c" with "/" and "\" finds last 3 and gives "c".
    qsizetype last = -1;
    for (const QChar separator : separators)
        last = std::max(last, text.lastIndexOf(separator));
    return text.mid(last + 1);
}

// A path written on Windows: a drive root ("C:\", "C:/") or a network share.
bool isWindowsPath(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return true;
    // Only an ASCII letter counts as a drive, so a non-ASCII letter followed by ":\" is read as a
    // local path.
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == QLatin1Char(':') &&
           (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

} // namespace

QString LocalFileName(const QString& path)
{
    return afterLast(path, {QLatin1Char('/')});
}

QString StoredPathFileName(const QString& path)
{
    if (isWindowsPath(path))
        return afterLast(path, {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')});
    return LocalFileName(path);
}

QString LogTextFileName(const QString& description)
{
    static const QLatin1String prefixes[] = {QLatin1String("New File:"), QLatin1String("OUT:"), QLatin1String("IN:"),
                                             QLatin1String("Exported from log table:")};
    // The first matching prefix wins, and the rest is read as a stored path. For example,
    // "IN:C:\d\a.txt" leaves "C:\d\a.txt", which is a Windows path, so the result is "a.txt".
    for (const QLatin1String prefix : prefixes) {
        if (description.startsWith(prefix))
            return StoredPathFileName(description.mid(prefix.size()));
    }
    return afterLast(description, {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')});
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

QString UnsafeFileNameMessage(const QString& name)
{
    return QStringLiteral("The stored file name \"%1\" cannot be written safely; nothing was exported.").arg(name);
}

QString ExportTargetIn(const QString& folder, const QString& name)
{
    if (!IsPlainFileName(name))
        throw platform::Failure(UnsafeFileNameMessage(name));
    return folder + QLatin1Char('/') + name;
}

} // namespace documents
