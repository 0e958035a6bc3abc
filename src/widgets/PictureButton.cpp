/*
 * Builds a fixed-size push button with a standard style icon scaled to its height, and a caption
 * whose ampersand is dropped from the accessible name.
 */
#include "widgets/PictureButton.h"

#include "widgets/Appearance.h"

namespace widgets {

PictureButton::PictureButton(const QString& caption, QStyle::StandardPixmap picture, QWidget* parent)
    : PictureButton(caption, picture, frameMetrics().buttonSize, parent)
{}

PictureButton::PictureButton(const QString& caption, QStyle::StandardPixmap picture, QSize size, QWidget* parent)
    : QPushButton(parent)
{
    setIcon(style()->standardIcon(picture, nullptr, this));
    // The icon side is the height less 16, kept within 16 to 32; a 39-pixel button gets 23.
    const int side = qBound(16, size.height() - 16, 32);
    setIconSize(QSize(side, side));
    setFixedSize(size);
    // With neither auto-default nor default set, Enter in an edit box leaves the button alone.
    setAutoDefault(false);
    setDefault(false);
    setCaption(caption);
}

void PictureButton::setCaption(const QString& caption)
{
    setText(caption);
    // The accelerator's "&" is not read out.
    setAccessibleName(QString(caption).remove(QLatin1Char('&')));
}

} // namespace widgets
