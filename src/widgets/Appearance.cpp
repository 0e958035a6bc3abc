/*
 * Keeps one process-wide FrameMetrics that frameMetrics() reads and setFrameMetrics() replaces.
 * The font helpers build their fonts from the metrics at the moment they are called. They fall
 * back to the system's general font family when the wanted family is not installed. Fonts built or
 * applied before setFrameMetrics() keep the old values, so metrics must be installed before
 * applyApplicationFont() and window construction. The window helpers fix a window's size and
 * centre it on its screen.
 */
#include "widgets/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

namespace widgets {
namespace {

FrameMetrics& currentMetrics()
{
    // A function-local static is built on first use, so the defaults are in place even if
    // setFrameMetrics() is never called.
    static FrameMetrics metrics;
    return metrics;
}

} // namespace

const FrameMetrics& frameMetrics()
{
    return currentMetrics();
}

void setFrameMetrics(const FrameMetrics& metrics)
{
    currentMetrics() = metrics;
}

QString availableFamily(const QString& wanted)
{
    // The match ignores case, and the wanted name is returned as the caller spelled it.
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    // Fallback when the family is not installed: the system's general font family.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont textFont()
{
    QFont font(availableFamily(frameMetrics().textFamily));
    font.setPointSize(frameMetrics().textPointSize);
    return font;
}

QFont titleFont()
{
    QFont font(availableFamily(frameMetrics().titleFamily));
    font.setPointSize(frameMetrics().titlePointSize);
    font.setBold(true);
    return font;
}

void applyApplicationFont()
{
    QApplication::setFont(textFont());
}

void fixClientSize(QWidget* window, QSize clientSize)
{
    // Sets both minimum and maximum size to the client size, which excludes the window frame.
    window->setFixedSize(clientSize);
    // Windows-only hint for a frame without resize handles; other platforms ignore it.
    window->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void centreOnScreen(QWidget* window)
{
    // Uses the window's own screen, else the primary one; with no screen at all the window is left
    // where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centres the outer frame, including the title bar, rather than just the client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace widgets
