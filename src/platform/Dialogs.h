#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Question };

// Compare offers to look at the differences before the question is answered;
// its box is asked again afterwards.
enum class MessageButton { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Compare = 0x10 };
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

// Every message box, file or folder dialog, input box and shell open of the
// program goes through this one service, so tests can script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box; returns the button pressed. An empty title means
    // the application's title.
    virtual MessageButton message(const QString& text, MessageIcon icon, MessageButtons buttons = MessageButton::Ok,
                                  const QString& title = {}) = 0;

    // Filters in the form "Text files (*.txt)". An empty list means cancelled.
    virtual QStringList openFiles(const QString& title, const QString& folder, const QStringList& filters) = 0;
    // The chosen path, or an empty text when cancelled.
    virtual QString saveFile(const QString& title, const QString& folder, const QString& fileName,
                             const QStringList& filters) = 0;
    // The chosen folder, or an empty text when cancelled.
    virtual QString browseFolder(const QString& title, const QString& startFolder) = 0;
    // The text entered, or nothing when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& text) = 0;

    // Opens a file with the desktop's program for it, or an address in the
    // browser. Returns false when the desktop could not start anything.
    virtual bool shellOpen(const QString& fileOrUrl) = 0;
};

// The service in force. The programs install the real one at start-up and
// tests a scripted one; a dialog asked for while none is installed stops the
// program with its text, as no answer to it would be the user's.
Dialogs& dialogs();
// Installs a service and returns the one it replaces.
std::unique_ptr<Dialogs> installDialogs(std::unique_ptr<Dialogs> service);

} // namespace platform
