#pragma once

#include <QColor>
#include <QWidget>

namespace widgets {

// A panel shaded from one colour at the top to another at the bottom, with
// an optional caption drawn centred (the title bands and button bars).
class GradientPanel : public QWidget {
    Q_OBJECT
public:
    GradientPanel(QColor top, QColor bottom, QWidget* parent = nullptr);

    // The blue title band of the common frame with its caption.
    static GradientPanel* titleBand(const QString& caption, QWidget* parent);
    // The green button bar of the common frame.
    static GradientPanel* buttonBar(QWidget* parent);

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption);
    void setCaptionFont(const QFont& font);
    void setCaptionColour(const QColor& colour);
    // A plain panel paints no gradient: what is behind it shows through.
    void setPlain(bool plain);

    // The caption's font as drawn: made smaller when the caption would not
    // fit the panel's width.
    QFont fittedCaptionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_top;
    QColor m_bottom;
    QString m_caption;
    QFont m_captionFont;
    QColor m_captionColour = Qt::white;
    bool m_plain = false;
};

} // namespace widgets
