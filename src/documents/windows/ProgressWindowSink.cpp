/*
 * Mirrors a long operation's start, progress and end in a waiting window's title label, bar and
 * counter label, and keeps the caller's finished flag: started clears it and finished sets it. The
 * window is held through a QPointer, so each update is skipped when it is gone or was never given.
 */
#include "documents/windows/ProgressWindowSink.h"

#include "shell/common/TfrmWaiting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace documents {

namespace {

// For example, done 3 with total 10 gives "3 of 10".
QString counterText(int done, int total)
{
    return QStringLiteral("%1 of %2").arg(done).arg(total);
}

} // namespace

ProgressWindowSink::ProgressWindowSink(bool& operationFinished, shell::TfrmWaiting* window)
    : m_operationFinished(operationFinished), m_window(window)
{
}

void ProgressWindowSink::started(const QString& title, int total)
{
    // Cleared before the window is checked, so the flag is kept even when there is no window.
    m_operationFinished = false;
    if (!m_window)
        return;
    m_window->Label1->setText(title);
    // The bar is set before the window shows: its activation writes the
    // counter from the bar.
    m_window->xipZip->setMaximum(total);
    m_window->xipZip->setValue(0);
    m_window->Label2->setText(counterText(0, total));
    m_window->show();
    // Lets the newly shown window paint now, before control returns to the operation.
    QCoreApplication::processEvents();
}

void ProgressWindowSink::advanced(int done, int total)
{
    if (!m_window)
        return;
    m_window->xipZip->setValue(done);
    m_window->Label2->setText(counterText(done, total));
}

void ProgressWindowSink::finished()
{
    // Only the flag changes; the window is neither hidden nor reset here.
    m_operationFinished = true;
}

} // namespace documents
