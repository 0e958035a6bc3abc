/*
 * Implements the platform dialog calls with Qt's standard boxes. Each box is parented to the
 * active modal window, or else to the active window, and an empty title falls back to the
 * application's display name. Message icons and buttons are translated between the program's
 * values and QMessageBox's. Opening a file or URL goes through desktop services, with xdg-open
 * when those fail.
 */
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace widgets {
namespace {

using platform::MessageButton;
using platform::MessageIcon;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Compare has no standard counterpart here and is added to the box as a custom button.
constexpr std::pair<MessageButton, QMessageBox::StandardButton> buttonPairs[] = {
    {MessageButton::Ok, QMessageBox::Ok},
    {MessageButton::Cancel, QMessageBox::Cancel},
    {MessageButton::Yes, QMessageBox::Yes},
    {MessageButton::No, QMessageBox::No},
};

} // namespace

QWidget* QtDialogs::ownerWindow()
{
    // An open modal box takes precedence, so the new dialog stacks above it; both calls may return
    // nullptr, which leaves the dialog without a parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

MessageButton QtDialogs::message(const QString& text, MessageIcon icon, platform::MessageButtons buttons,
                                 const QString& title)
{
    QMessageBox::StandardButtons standard;
    for (const auto& [ours, theirs] : buttonPairs) {
        if (buttons.testFlag(ours))
            standard |= theirs;
    }
    // Flags that name no standard button, such as Compare alone, still get an Ok button so the box
    // can be dismissed.
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    QMessageBox box(boxIcon(icon), titleOr(title), text, standard, ownerWindow());
    // Messages carry file names and server texts: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* compare = nullptr;
    if (buttons.testFlag(MessageButton::Compare)) {
        compare = box.addButton(QStringLiteral("Compare..."), QMessageBox::ActionRole);
        compare->setAccessibleName(compare->text());
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // A custom button's exec result is not a standard button, so the clicked button is checked
    // before the reverse lookup.
    if (compare && box.clickedButton() == compare)
        return MessageButton::Compare;
    for (const auto& [ours, theirs] : buttonPairs) {
        if (pressed == theirs)
            return ours;
    }
    // Closed with Escape or the close box: the box's cancelling answer.
    if (buttons.testFlag(MessageButton::Cancel))
        return MessageButton::Cancel;
    if (buttons.testFlag(MessageButton::No))
        return MessageButton::No;
    return MessageButton::Ok;
}

QStringList QtDialogs::openFiles(const QString& title, const QString& folder, const QStringList& filters)
{
    // Qt separates filters with ";;": {"Text (*.txt)", "All (*)"} becomes "Text (*.txt);;All (*)".
    return QFileDialog::getOpenFileNames(ownerWindow(), titleOr(title), folder, filters.join(QLatin1String(";;")));
}

QString QtDialogs::saveFile(const QString& title, const QString& folder, const QString& fileName,
                            const QStringList& filters)
{
    // An empty file name starts the dialog in the folder itself; otherwise the name is joined to
    // the folder, so "docs" and "a.txt" give "docs/a.txt".
    const QString start = fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
    return QFileDialog::getSaveFileName(ownerWindow(), titleOr(title), start, filters.join(QLatin1String(";;")));
}

QString QtDialogs::browseFolder(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(ownerWindow(), titleOr(title), startFolder);
}

std::optional<QString> QtDialogs::inputText(const QString& title, const QString& prompt, const QString& text)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(ownerWindow(), titleOr(title), prompt, QLineEdit::Normal, text, &ok);
    // Cancel returns nullopt, so callers can tell it apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return entered;
}

bool QtDialogs::shellOpen(const QString& fileOrUrl)
{
    return openWithDesktop(fileOrUrl);
}

bool openWithDesktop(const QString& fileOrUrl)
{
    // An existing path becomes an absolute file URL; anything else must parse strictly as a URL,
    // or the call returns false.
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

} // namespace widgets
