#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QVariant>

#include <deque>
#include <functional>

namespace platform {

// A dialogs service that never blocks: it records every dialog asked for and
// answers from a script of "next answers". A dialog with no scripted answer
// gets its default: the first button offered, or cancel. An answer scripted
// for another kind of dialog than the one asked for is the test's mistake or
// the code's: it goes to onMisuse, which by default stops the test with both
// kinds named (QtTest reports it against the running test function).
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, OpenFiles, SaveFile, BrowseFolder, InputText, ShellOpen };

    struct Shown {
        Kind kind;
        QString text; // message text, prompt, or the path given to shell open
        QString title;
        MessageIcon icon = MessageIcon::None;
        QString folder; // start folder of file and folder dialogs
    };

    void answerNextMessage(MessageButton button);
    void answerNextOpenFiles(QStringList files);
    void answerNextSaveFile(QString path);
    void answerNextBrowseFolder(QString folder);
    void answerNextInputText(std::optional<QString> text);
    void answerNextShellOpen(bool started);
    // Runs when the next dialog of any kind is shown, before it answers: for
    // tests that act while a modal dialog would be open.
    void whileNextShown(std::function<void()> action);

    std::function<void(const QString& problem)> onMisuse;

    const QList<Shown>& shown() const { return m_shown; }
    QList<Shown> shownMessages() const;
    // The text of the last message box, or an empty text.
    QString lastMessage() const;
    void clear();

    MessageButton message(const QString& text, MessageIcon icon, MessageButtons buttons, const QString& title) override;
    QStringList openFiles(const QString& title, const QString& folder, const QStringList& filters) override;
    QString saveFile(const QString& title, const QString& folder, const QString& fileName,
                     const QStringList& filters) override;
    QString browseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& text) override;
    bool shellOpen(const QString& fileOrUrl) override;

private:
    std::optional<QVariant> take(Kind kind, Shown shown);

    QList<Shown> m_shown;
    std::deque<std::pair<Kind, QVariant>> m_answers;
    std::deque<std::function<void()>> m_actions;
};

} // namespace platform
