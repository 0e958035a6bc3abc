#pragma once

#include <QTimer>
#include <QWidget>

namespace widgets {

// A ring of spokes whose bright spoke goes round while work is going on:
// the animation of the splash screen and the progress window.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int spokes = 12;
    static constexpr int frameInterval = 80; // milliseconds

    explicit ActivityIndicator(QWidget* parent = nullptr);

    void start();
    void stop();
    bool isAnimating() const { return m_timer.isActive(); }
    // The spoke that is bright now, 0 to spokes - 1.
    int frame() const { return m_frame; }

    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();

    QTimer m_timer;
    int m_frame = 0;
    QColor m_colour{0x17, 0x3a, 0x78};
};

} // namespace widgets
