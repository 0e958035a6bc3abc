/*
 * Gives the session's current category number, and fails with platform::Failure when no category
 * is chosen.
 */
#include "documents/operations/Session.h"

#include "platform/Failure.h"

namespace documents {

int Session::categoryNo() const
{
    if (!currentCategoryNo)
        throw platform::Failure(QStringLiteral("No category is chosen."));
    return *currentCategoryNo;
}

} // namespace documents
