#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace widgets {

class FolderBrowseDialog;

// A folder edit box: a line for a folder path and a browse button beside it
// that opens the folder dialog at a fixed start folder and puts the chosen
// folder into the line. A cancelled browse leaves the line as it was.
class FolderEdit : public QWidget {
    Q_OBJECT
public:
    // `accessibleName` names the line and, with "Browse", the button.
    FolderEdit(const QString& accessibleName, const QString& browseTitle, const QString& startFolder,
               QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    QLineEdit* edit;
    QToolButton* browseButton;
    FolderBrowseDialog* browseDialog;

    void browse();
};

} // namespace widgets
