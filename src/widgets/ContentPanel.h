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

    // Instead of the white body: a raised bevel, with what is behind the
    // panel showing inside it.
    void setRaisedBevel(bool raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_raisedBevel = false;
};

} // namespace widgets
