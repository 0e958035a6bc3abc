/*
 * Stops exceptions from leaving event handlers. notify() wraps all event delivery, and
 * runGuarded() wraps single handlers. Both pass the failure to the platform error reporter and let
 * the program continue.
 */
#include "widgets/Application.h"

#include "platform/ErrorHandler.h"

#include <exception>

namespace widgets {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        platform::reportUnhandled(error);
    } catch (...) {
        platform::reportUnhandledUnknown();
    }
    // Reached only after a failure was reported; the event then counts as not handled.
    return false;
}

// Catches the same way as notify(); used through guarded() for slots, so a failure is reported
// where it happens.
void runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        platform::reportUnhandled(error);
    } catch (...) {
        platform::reportUnhandledUnknown();
    }
}

} // namespace widgets
