#include "documents/operations/FileNames.h"

#include "platform/Failure.h"

namespace documents {

QString FileNamePart(const QString& pathOrDescription)
{
    qsizetype last = -1;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        last = std::max(last, pathOrDescription.lastIndexOf(separator));
    return pathOrDescription.mid(last + 1);
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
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
