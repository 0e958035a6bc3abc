/*
 * A scripted dialogs service for tests. Each dialog call records what was shown, runs the next
 * queued whileNextShown action, and takes the next scripted answer if it is for the same kind of
 * dialog. Answers and actions are separate first-in-first-out queues, each consumed one per
 * dialog, so a test queues them in the order the code under test will ask. A call with no answer
 * left gets a default: the first offered button, cancel for pickers and input, success for shell
 * open.
 */
#include "platform/ScriptedDialogs.h"

#include "platform/Failure.h"

namespace platform {

namespace {

QString kindName(ScriptedDialogs::Kind kind)
{
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return QStringLiteral("message box");
    case ScriptedDialogs::Kind::OpenFiles:
        return QStringLiteral("file dialog");
    case ScriptedDialogs::Kind::SaveFile:
        return QStringLiteral("save dialog");
    case ScriptedDialogs::Kind::BrowseFolder:
        return QStringLiteral("folder dialog");
    case ScriptedDialogs::Kind::InputText:
        return QStringLiteral("input box");
    case ScriptedDialogs::Kind::ShellOpen:
        return QStringLiteral("shell open");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

} // namespace

void ScriptedDialogs::answerNextMessage(MessageButton button)
{
    // Stored as an int in the QVariant; message() casts it back.
    m_answers.emplace_back(Kind::Message, static_cast<int>(button));
}

void ScriptedDialogs::answerNextOpenFiles(QStringList files)
{
    m_answers.emplace_back(Kind::OpenFiles, files);
}

void ScriptedDialogs::answerNextSaveFile(QString path)
{
    m_answers.emplace_back(Kind::SaveFile, path);
}

void ScriptedDialogs::answerNextBrowseFolder(QString folder)
{
    m_answers.emplace_back(Kind::BrowseFolder, folder);
}

void ScriptedDialogs::answerNextInputText(std::optional<QString> text)
{
    // A cancel is scripted as an empty QVariant, which inputText turns back into nullopt.
    m_answers.emplace_back(Kind::InputText, text ? QVariant(*text) : QVariant());
}

void ScriptedDialogs::answerNextShellOpen(bool started)
{
    m_answers.emplace_back(Kind::ShellOpen, started);
}

void ScriptedDialogs::whileNextShown(std::function<void()> action)
{
    m_actions.push_back(std::move(action));
}

// m_shown records every kind of dialog; only message boxes are returned here.
QList<ScriptedDialogs::Shown> ScriptedDialogs::shownMessages() const
{
    QList<Shown> messages;
    for (const Shown& shown : m_shown) {
        if (shown.kind == Kind::Message)
            messages << shown;
    }
    return messages;
}

QString ScriptedDialogs::lastMessage() const
{
    const QList<Shown> messages = shownMessages();
    return messages.isEmpty() ? QString() : messages.last().text;
}

void ScriptedDialogs::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_actions.clear();
}

std::optional<QVariant> ScriptedDialogs::take(Kind kind, Shown shown)
{
    // Recorded before the action runs and before any answer check, so even a mismatched or
    // unanswered call appears in the record.
    m_shown << shown;
    if (!m_actions.empty()) {
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        action();
    }
    // Answers are consumed in order; one scripted for another kind of dialog
    // means the code under test asked for something the test did not expect.
    if (m_answers.empty())
        return std::nullopt;
    if (m_answers.front().first != kind) {
        const QString problem = QStringLiteral("The next scripted answer is for a %1, but a %2 was asked for (\"%3\").")
                                    .arg(kindName(m_answers.front().first), kindName(kind), shown.text);
        // A test can set onMisuse to observe the problem instead of ending the run; the mismatched
        // answer stays queued and the caller falls back to its default.
        if (onMisuse)
            onMisuse(problem);
        else
            qFatal("%s", qUtf8Printable(problem));
        return std::nullopt;
    }
    QVariant answer = m_answers.front().second;
    m_answers.pop_front();
    return answer;
}

MessageButton ScriptedDialogs::message(const QString& text, MessageIcon icon, MessageButtons buttons,
                                       const QString& title)
{
    const auto answer = take(Kind::Message, {Kind::Message, text, title, icon, {}});
    if (answer)
        return static_cast<MessageButton>(answer->toInt());
    // Example: Yes|No gives Yes; Compare alone offers none of these and falls through to Ok.
    for (MessageButton button : {MessageButton::Ok, MessageButton::Yes, MessageButton::No, MessageButton::Cancel}) {
        if (buttons.testFlag(button))
            return button;
    }
    return MessageButton::Ok;
}

QStringList ScriptedDialogs::openFiles(const QString& title, const QString& folder, const QStringList& filters)
{
    const auto answer =
        take(Kind::OpenFiles, {Kind::OpenFiles, filters.join(QLatin1String(";;")), title, MessageIcon::None, folder});
    return answer ? answer->toStringList() : QStringList();
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& folder, const QString& fileName,
                                  const QStringList& filters)
{
    Q_UNUSED(filters);
    // The filters are not recorded; the suggested file name is the text.
    const auto answer = take(Kind::SaveFile, {Kind::SaveFile, fileName, title, MessageIcon::None, folder});
    return answer ? answer->toString() : QString();
}

QString ScriptedDialogs::browseFolder(const QString& title, const QString& startFolder)
{
    const auto answer = take(Kind::BrowseFolder, {Kind::BrowseFolder, {}, title, MessageIcon::None, startFolder});
    return answer ? answer->toString() : QString();
}

std::optional<QString> ScriptedDialogs::inputText(const QString& title, const QString& prompt, const QString& text)
{
    const auto answer = take(Kind::InputText, {Kind::InputText, prompt, title, MessageIcon::None, text});
    if (!answer || answer->isNull())
        return std::nullopt;
    return answer->toString();
}

bool ScriptedDialogs::shellOpen(const QString& fileOrUrl)
{
    const auto answer = take(Kind::ShellOpen, {Kind::ShellOpen, fileOrUrl, {}, MessageIcon::None, {}});
    // An unscripted shell open counts as started.
    return answer ? answer->toBool() : true;
}

} // namespace platform
