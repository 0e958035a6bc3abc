#pragma once

#include "widgets/ContentPanel.h"
#include "widgets/GradientPanel.h"

#include <QString>

class QHBoxLayout;

namespace widgets {

// The frame that the windows share: a blue title band with the caption
// across the top, the white body, and a green button bar across the bottom
// (RbPanel1, RbPanel5 and RbPanel3 unless renamed). The window's controls go
// into body and buttonBar. Small dialogs leave out the title band.
class CommonFrame {
public:
    enum class Bands { TitleAndButtons, ButtonsOnly };

    CommonFrame(QWidget* window, const QString& title, Bands bands = Bands::TitleAndButtons);

    GradientPanel* titleBand; // nullptr without a title band
    ContentPanel* body;
    GradientPanel* buttonBar;

    // No panels: the window shades from lime to green in a four-way
    // butterfly, the body is a raised bevel, and there is no title band.
    void usePlainLook();

    // Buttons at the left end of the bar, in the order added.
    void addLeft(QWidget* control);
    // Buttons at the right end, in the order added.
    void addRight(QWidget* control);
    // Controls in the middle of the bar, between both ends.
    void addCentre(QWidget* control);

private:
    QWidget* m_window;
    QHBoxLayout* m_bar;
    int m_leftCount = 0;
    int m_centreCount = 0;
};

} // namespace widgets
