#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSpontaneKeyEvent>
#include <QWidget>
#include <QWindow>

namespace widgets::testing {

// Clicks the title bar's close box of a shown window: the close event comes
// from the window system to the platform window, as the platform plugins
// send it, not through QWidget::close(). Returns whether the window let
// itself be closed.
inline bool clickCloseBox(QWidget& window)
{
    QWindow* platformWindow = window.windowHandle();
    if (!platformWindow)
        return false;
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // notify() keeps the event spontaneous; sendEvent() would not.
    QCoreApplication::instance()->notify(platformWindow, &close);
    return close.isAccepted();
}

} // namespace widgets::testing
