#include "platform/Dialogs.h"

#include "platform/ScriptedDialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {
namespace {

std::unique_ptr<Dialogs>& currentService()
{
    static std::unique_ptr<Dialogs> service = std::make_unique<ScriptedDialogs>();
    return service;
}

} // namespace

Dialogs& dialogs()
{
    return *currentService();
}

std::unique_ptr<Dialogs> installDialogs(std::unique_ptr<Dialogs> service)
{
    std::swap(currentService(), service);
    return service;
}

bool openWithDesktop(const QString& fileOrUrl)
{
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath())
                                                  : QUrl(fileOrUrl, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // Platform plugins without desktop services (offscreen, minimal) cannot
    // open anything themselves; the desktop's own opener still can.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

} // namespace platform
