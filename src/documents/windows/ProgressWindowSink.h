#pragma once

#include "documents/operations/ProgressSink.h"

#include <QPointer>

namespace shell {
class TfrmWaiting;
}

namespace documents {

// Shows a long document operation in the progress window: its title, the
// bar and the counter "done of total". The end is reported by setting the
// document window's OperationFinished flag only; the progress window's own
// timer sees it and closes the window within a second, as it does for every
// operation. Without a progress window only the flag is kept.
class ProgressWindowSink : public ProgressSink {
public:
    ProgressWindowSink(bool& operationFinished, shell::TfrmWaiting* window);

    void started(const QString& title, int total) override;
    void advanced(int done, int total) override;
    void finished() override;

private:
    bool& m_operationFinished;
    QPointer<shell::TfrmWaiting> m_window;
};

} // namespace documents
