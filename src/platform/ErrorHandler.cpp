/*
 * Shows an exception that reached the top in an error box through the installed dialogs service;
 * unknown exceptions get a fixed text.
 */
#include "platform/ErrorHandler.h"

#include "platform/Dialogs.h"
#include "platform/Failure.h"

namespace platform {

void reportUnhandled(const std::exception& error)
{
    dialogs().message(messageOf(error), MessageIcon::Error);
}

void reportUnhandledUnknown()
{
    dialogs().message(QStringLiteral("An unexpected error occurred."), MessageIcon::Error);
}

} // namespace platform
