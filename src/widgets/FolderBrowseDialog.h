#pragma once

#include <QObject>
#include <QString>

namespace widgets {

// A folder-browse dialog kept on a window: its title and the folder it
// starts at, which its owner may set at any time before it is shown.
class FolderBrowseDialog : public QObject {
    Q_OBJECT
public:
    explicit FolderBrowseDialog(QString title, QObject* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& startFolder() const { return m_startFolder; }
    void setStartFolder(const QString& folder) { m_startFolder = folder; }

    // Shows the dialog at the start folder; the chosen folder, or an empty
    // text when the user cancelled.
    QString execute() const;

private:
    QString m_title;
    QString m_startFolder;
};

} // namespace widgets
