#pragma once

#include <QWidget>

namespace widgets {

// The white body of the common frame, inside a rounded silver border.
class ContentPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContentPanel(QWidget* parent = nullptr);

    static constexpr int borderMargin = 2;
    static constexpr int cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace widgets
