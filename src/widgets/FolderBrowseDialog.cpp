/*
 * Holds a title and start folder and hands both to the platform dialogs' folder browser when
 * executed.
 */
#include "widgets/FolderBrowseDialog.h"

#include "platform/Dialogs.h"

namespace widgets {

FolderBrowseDialog::FolderBrowseDialog(QString title, QObject* parent) : QObject(parent), m_title(std::move(title)) {}

QString FolderBrowseDialog::execute() const
{
    return platform::dialogs().browseFolder(m_title, m_startFolder);
}

} // namespace widgets
