/*
 * Gives every document window three helpers: handedOver checks that the operations object was set,
 * currentSession builds a Session from the login state and the category data set's current row,
 * and runWindowOperation runs one operation. runWindowOperation gives the operation a
 * WindowProgress, a sink that turns on the hourglass when it is built, clears and sets the
 * caller's OperationFinished flag, and forwards progress to the waiting window. When the operation
 * throws, its message is kept until the sink has been destroyed and the cursor restored, and only
 * then shown.
 */
#include "documents/windows/WindowOperation.h"

#include "data/DataModule.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "widgets/TfrmWaiting.h"

#include <QApplication>
#include <QPointer>

namespace documents {

namespace {

// The progress window's side of an operation, and the hourglass. The
// operations call finished() on every way out, so OperationFinished is set
// here only.
class WindowProgress : public ProgressSink {
public:
    // The flag is held by reference, so the caller's bool must outlive the sink. The hourglass
    // goes on as soon as the sink exists.
    explicit WindowProgress(bool& operationFinished)
        : m_operationFinished(operationFinished),
          m_window(widgets::frmWaiting)
    {
        waitCursor();
    }
    ~WindowProgress() override { normalCursor(); }
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    void started(const QString& title, int total) override
    {
        m_operationFinished = false;
        // QPointer goes null if the waiting window is destroyed during the operation, so progress
        // is then skipped instead of touching a deleted window.
        if (m_window)
            m_window->startProgress(title, total);
    }

    void advanced(int done, int total) override
    {
        if (m_window)
            m_window->showProgress(done, total);
    }

    void finished() override { m_operationFinished = true; }

    void rowFailed(const QString& message) override { showNow(message, platform::MessageIcon::Error); }
    void stopped(const QString& message) override { showNow(message, platform::MessageIcon::Information); }

    void normalCursor()
    {
        // std::exchange keeps the cursor calls paired: this sink pushes at most one override
        // cursor and pops it at most once, even when normalCursor runs both from showNow and from
        // the destructor.
        if (std::exchange(m_waiting, false))
            QApplication::restoreOverrideCursor();
    }

private:
    void showNow(const QString& message, platform::MessageIcon icon)
    {
        // Remembers whether the hourglass was on, because normalCursor clears m_waiting; after the
        // box closes, the hourglass comes back only if it was on before.
        const bool waiting = m_waiting;
        normalCursor();
        platform::dialogs().message(message, icon);
        if (waiting)
            waitCursor();
    }

    void waitCursor()
    {
        if (!std::exchange(m_waiting, true))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    bool& m_operationFinished;
    QPointer<widgets::TfrmWaiting> m_window;
    bool m_waiting = false;
};

} // namespace

DocumentOperations& handedOver(DocumentOperations* operations)
{
    // A window that was never handed the operations object fails here with a readable message,
    // instead of dereferencing null.
    if (!operations)
        throw platform::Failure(QStringLiteral("The document operations have not been set up."));
    return *operations;
}

Session currentSession()
{
    Session session;
    // Without a login state, the user id and security level keep the Session's defaults.
    if (const settings::LoginState* state = settings::mainState()) {
        session.userId = state->LoggedInUserID;
        session.securityLevel = state->UserSecurityLevel;
    }
    const data::TDataModule1* dm = data::DataModule1;
    // A category number is read only when the category table is open and positioned on a row;
    // otherwise currentCategoryNo keeps its default.
    if (dm && dm->adotCategory.isActive() && dm->adotCategory.currentRow() >= 0)
        session.currentCategoryNo = dm->adotCategory.value(QStringLiteral("Category_No")).toInt();
    return session;
}

bool runWindowOperation(bool& operationFinished, platform::MessageIcon failureIcon,
                        const std::function<void(ProgressSink& progress)>& operation)
{
    QString failure;
    {
        WindowProgress progress(operationFinished);
        try {
            operation(progress);
            return true;
        } catch (const std::exception& error) {
            failure = platform::messageOf(error);
        }
    }
    platform::dialogs().message(failure, failureIcon);
    return false;
}

} // namespace documents
