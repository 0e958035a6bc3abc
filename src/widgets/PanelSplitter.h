#pragma once

#include <QPointer>
#include <QWidget>

namespace widgets {

// A vertical bar between a panel on its left and the rest of the window:
// dragging it changes the panel's width, which stays fixed otherwise, so
// the width can be stored and restored exactly.
class PanelSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int barWidth = 8;
    static constexpr int minimumPanelWidth = 20;

    explicit PanelSplitter(QWidget* panel, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_panel;
    int m_pressX = 0;
    int m_startWidth = 0;
    bool m_dragging = false;
};

} // namespace widgets
