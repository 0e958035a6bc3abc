#pragma once

#include <QString>

namespace documents {

// What a long document operation tells the window that shows it: the
// progress window's title and counter, its end (the document window's
// OperationFinished), and messages to show at once while a batch goes on.
// Every call comes on the GUI thread, between the operation's steps.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // The operation shows its progress: title ("Importing Data...",
    // "Exporting Data...") and the number of items, the counter at 0.
    virtual void started(const QString& title, int total) = 0;
    // The counter now reads done " of " total.
    virtual void advanced(int done, int total) = 0;
    // The operation has ended, on success or failure. Called once per run,
    // also when nothing was started.
    virtual void finished() = 0;

    // A batch that goes on after a row's failure reports it here (an error
    // box in the windows)...
    virtual void rowFailed(const QString& message) { Q_UNUSED(message); }
    // ...and a batch that stops early says why (an information box).
    virtual void stopped(const QString& message) { Q_UNUSED(message); }
};

} // namespace documents
