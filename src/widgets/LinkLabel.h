#pragma once

#include <QLabel>

namespace widgets {

// A label that acts as a link: hand pointer, and signals for a click and
// for the pointer entering and leaving, so its window decides what happens.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    void setUnderlined(bool underlined);
    bool isUnderlined() const { return font().underline(); }

Q_SIGNALS:
    void clicked();
    void entered();
    void left();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace widgets
