#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

namespace widgets {
class ActivityIndicator;
class GradientPanel;
} // namespace widgets

namespace shell {

// The splash screen shown while the program starts: borderless, in the
// middle of the screen, for as long as its timer has not fired.
class TfrmSplashscreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int waitMilliseconds = 3000;

    explicit TfrmSplashscreen(QWidget* parent = nullptr);

    widgets::GradientPanel* XiPanel1;
    QFrame* Bevel1;
    QLabel* Image1;
    QLabel* Label2;
    QWidget* Panel1;
    widgets::ActivityIndicator* RxGIFAnimator1;
    QTimer* Timer1;

    void Timer1Timer();
    void FormActivate();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

} // namespace shell
