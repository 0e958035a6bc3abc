#pragma once

#include "data/Backend.h"

namespace data {

// Converts a value to the kind a parameter or column takes, the way the data
// layer converts a typed-in text for a number: digits (spaces around them
// allowed) within the kind's range, or a failure with the conversion's
// message. Null stays null. Throws platform::Failure.
QVariant convertValue(FieldKind kind, const QVariant& value);

} // namespace data
