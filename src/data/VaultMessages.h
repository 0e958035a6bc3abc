#pragma once

#include <QString>

// The refusals a vault raises, word for word the same on every backend (the
// PostgreSQL functions raise these texts too).
namespace data::messages {

inline QString tooLong(const QString& column, int maxLength)
{
    return QStringLiteral("The value for %1 is longer than %2 characters.").arg(column).arg(maxLength);
}

inline QString loginInUse(const QString& login)
{
    return QStringLiteral("The login name \"%1\" is already in use.").arg(login);
}

inline QString rowChanged()
{
    return QStringLiteral("The row was changed by another user. Refresh and try again.");
}

// entity is "User", "Category", "Document", "Log entry" or "Import list entry".
inline QString doesNotExist(const QString& entity, qint64 key)
{
    return QStringLiteral("%1 %2 does not exist.").arg(entity).arg(key);
}

} // namespace data::messages
