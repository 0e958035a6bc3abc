#pragma once

#include "data/Backend.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

namespace data {

// Neither engine keeps a NUL inside a text (PostgreSQL refuses it in its own
// words, SQLite would cut the value short when read as C text), so both
// backends refuse it up front in the same clear words.
inline void requireStorableText(const QList<Argument>& arguments)
{
    for (const Argument& argument : arguments) {
        if (argument.kind == FieldKind::Text && argument.value.typeId() == QMetaType::QString &&
            argument.value.toString().contains(QChar(0)))
            throw platform::Failure(messages::nulCharacter());
    }
}

} // namespace data
