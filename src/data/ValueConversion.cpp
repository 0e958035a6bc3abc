/*
 * Converts a value to a parameter's declared kind before it reaches a backend.
 */
#include "data/ValueConversion.h"

#include "platform/Failure.h"

#include <limits>

namespace data {

QVariant convertValue(FieldKind kind, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        const bool small = kind == FieldKind::SmallInt;
        bool ok = false;
        // Text is trimmed before parsing, so " 42 " gives 42, while "4 2" or "abc" fails.
        const qlonglong number =
            value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        const qlonglong low = small ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
        const qlonglong high = small ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
        // SmallInt allows -32768 to 32767. For example, 40000 passes as Integer but fails as
        // SmallInt with "...to data type smallint."
        if (!ok || number < low || number > high)
            throw platform::Failure(
                QStringLiteral("Conversion failed when converting the value '%1' to data type %2.")
                    .arg(value.toString(), small ? QStringLiteral("smallint") : QStringLiteral("int")));
        return int(number);
    }
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Bytes:
    case FieldKind::Blob:
        // Text meant for a byte field is stored as its UTF-8 bytes.
        return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    case FieldKind::DateTime:
        return value.toDateTime();
    }
    return value;
}

} // namespace data
