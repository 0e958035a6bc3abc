#pragma once

#include "widgets/Form.h"

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace widgets {

class ActivityIndicator;

// The progress window: shown without blocking while a long document
// operation runs, it closes itself at the first tick of its timer after the
// operation reports that it has finished.
class TfrmWaiting : public Form {
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* parent = nullptr);
    ~TfrmWaiting() override;

    QLabel* Label1;
    ActivityIndicator* RxGIFAnimator1;
    QProgressBar* xipZip;
    QLabel* Label2;
    QTimer* Timer1;

    // Reads the document window's OperationFinished; wired at start-up.
    std::function<bool()> OperationFinished;

    // Shows the window for an operation with this title and number of
    // items, the counter at 0.
    void startProgress(const QString& title, int total);
    // The counter now reads done " of " total.
    void showProgress(int done, int total);

    void FormActivate();
    void Timer1Timer();
    void FormClose();
};

extern TfrmWaiting* frmWaiting;

} // namespace widgets
