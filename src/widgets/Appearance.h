#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

class QWidget;

namespace widgets {

// The measures of the common window frame. The full program uses the
// defaults; a smaller edition can install its own at start-up.
struct FrameMetrics {
    int bandHeight = 75;                            // title band and button bar
    QSize buttonSize{81, 39};                       // ordinary picture buttons
    QString textFamily = QStringLiteral("Carlito"); // metric twin of Calibri
    int textPointSize = 12;
    int titlePointSize = 28;
    QString titleFamily = QStringLiteral("Carlito");
};

const FrameMetrics& frameMetrics();
void setFrameMetrics(const FrameMetrics& metrics);

// The family to draw with: the wanted one when installed, else the
// system's sans-serif face.
QString availableFamily(const QString& wanted);

// Texts of every window.
QFont textFont();
// The large bold caption of title bands.
QFont titleFont();
// Makes textFont() the application's font.
void applyApplicationFont();

// Colours of the frame.
namespace colours {
inline const QColor titleTop{0x4a, 0x7f, 0xd0};
inline const QColor titleBottom{0x17, 0x3a, 0x78};
inline const QColor barTop{0x6c, 0xc2, 0x5a};
inline const QColor barBottom{0x23, 0x7a, 0x2b};
inline const QColor splashTop{0xf0, 0xf6, 0xff};
inline const QColor splashBottom{0xa9, 0xcb, 0xef};
inline const QColor border{0xc0, 0xc0, 0xc0};
} // namespace colours

// Gives a top-level window a fixed client area and a frame that cannot be
// resized.
void fixClientSize(QWidget* window, QSize clientSize);
// Moves a top-level window to the middle of the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace widgets
