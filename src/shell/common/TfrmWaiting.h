#pragma once

#include "widgets/Form.h"

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace widgets {
class ActivityIndicator;
}

namespace shell {

// The progress window: shown without blocking while a long document
// operation runs, it closes itself at the first tick of its timer after the
// operation reports that it has finished.
class TfrmWaiting : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* parent = nullptr);
    ~TfrmWaiting() override;

    QLabel* Label1;
    widgets::ActivityIndicator* RxGIFAnimator1;
    QProgressBar* xipZip;
    QLabel* Label2;
    QTimer* Timer1;

    // Reads the document window's OperationFinished; wired at start-up.
    std::function<bool()> OperationFinished;

    void FormActivate();
    void Timer1Timer();
    void FormClose();
};

extern TfrmWaiting* frmWaiting;

} // namespace shell
