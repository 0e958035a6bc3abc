#pragma once

#include "platform/Dialogs.h"

class QWidget;

namespace widgets {

// The dialogs service of the running program: Qt's message box, file and
// folder dialogs and input box, each over the window the user works in.
class QtDialogs : public platform::Dialogs {
public:
    platform::MessageButton message(const QString& text, platform::MessageIcon icon, platform::MessageButtons buttons,
                                    const QString& title) override;
    QStringList openFiles(const QString& title, const QString& folder, const QStringList& filters) override;
    QString saveFile(const QString& title, const QString& folder, const QString& fileName,
                     const QStringList& filters) override;
    QString browseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& text) override;
    bool shellOpen(const QString& fileOrUrl) override;

    // The window a dialog opens over: the modal window in front, else the
    // active one.
    static QWidget* ownerWindow();
};

// Opens a file path or URL with the desktop (the real shell open).
bool openWithDesktop(const QString& fileOrUrl);

} // namespace widgets
