#pragma once

#include <QPushButton>
#include <QStyle>

namespace widgets {

// A button with a picture beside its caption, sized like every button of
// the frame (81 x 39 unless given another size). Enter in an edit box never
// presses it: the windows decide what Enter does.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QString& caption, QStyle::StandardPixmap picture, QWidget* parent = nullptr);
    PictureButton(const QString& caption, QStyle::StandardPixmap picture, QSize size, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
};

} // namespace widgets
