/*
 * Holds the process-wide dialogs service behind dialogs() and installDialogs(). A function-local
 * static unique_ptr starts out holding a NoDialogs object, which ends the program through qFatal
 * on any dialog request instead of inventing an answer. installDialogs swaps a new service in and
 * hands the previous one back to its caller, so dialogs() returns whatever was installed last.
 */
#include "platform/Dialogs.h"

#include <QtGlobal>

namespace platform {
namespace {

// Stands in until a program or test installs a service. Answering "OK" or
// "cancel" here would let a question pass that nobody saw.
class NoDialogs : public Dialogs {
public:
    MessageButton message(const QString& text, MessageIcon, MessageButtons, const QString&) override
    {
        unanswered(QStringLiteral("message box"), text);
    }
    QStringList openFiles(const QString& title, const QString&, const QStringList&) override
    {
        unanswered(QStringLiteral("file dialog"), title);
    }
    QString saveFile(const QString& title, const QString&, const QString&, const QStringList&) override
    {
        unanswered(QStringLiteral("save dialog"), title);
    }
    QString browseFolder(const QString& title, const QString&) override
    {
        unanswered(QStringLiteral("folder dialog"), title);
    }
    std::optional<QString> inputText(const QString& title, const QString&, const QString&) override
    {
        unanswered(QStringLiteral("input box"), title);
    }
    bool shellOpen(const QString& fileOrUrl) override { unanswered(QStringLiteral("shell open"), fileOrUrl); }

private:
    // qFatal does not return, which is why every override above ends without a return statement.
    [[noreturn]] static void unanswered(const QString& kind, const QString& text)
    {
        qFatal("No dialogs service is installed to show this %s: %s", qUtf8Printable(kind), qUtf8Printable(text));
    }
};

// Created on the first call, so a service exists even before anything is installed.
std::unique_ptr<Dialogs>& currentService()
{
    static std::unique_ptr<Dialogs> service = std::make_unique<NoDialogs>();
    return service;
}

} // namespace

Dialogs& dialogs()
{
    return *currentService();
}

std::unique_ptr<Dialogs> installDialogs(std::unique_ptr<Dialogs> service)
{
    // After the swap, `service` holds the replaced object and ownership of it passes to the
    // caller.
    std::swap(currentService(), service);
    return service;
}

} // namespace platform
