#pragma once

#include <exception>

namespace platform {

// The program's last resort: shows the message of a failure that no handler
// caught, in an error box, and lets the program go on.
void reportUnhandled(const std::exception& error);
void reportUnhandledUnknown();

} // namespace platform
