/*
 * Puts a line edit and a browse button in a margin-free row, with the edit taking the spare width.
 * Clicking the button runs the owned FolderBrowseDialog and copies a non-empty result into the
 * edit. text and setText pass straight through to the edit.
 */
#include "widgets/FolderEdit.h"

#include "widgets/FolderBrowseDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace widgets {

FolderEdit::FolderEdit(const QString& accessibleName, const QString& browseTitle, const QString& startFolder,
                       QWidget* parent)
    : QWidget(parent),
      edit(new QLineEdit(this)),
      browseButton(new QToolButton(this)),
      browseDialog(new FolderBrowseDialog(browseTitle, this))
{
    // The start folder is only set here; because browseDialog is public, owners may change it
    // later.
    browseDialog->setStartFolder(startFolder);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setAccessibleName(accessibleName);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setText(QStringLiteral("..."));
    browseButton->setToolTip(browseTitle);
    // An accessible name of "Target" gives the button "Browse Target", which keeps the two apart
    // for screen readers.
    browseButton->setAccessibleName(QStringLiteral("Browse ") + accessibleName);
    browseButton->setAccessibleDescription(browseTitle);
    setAccessibleName(accessibleName);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit, 1);
    layout->addWidget(browseButton);

    connect(browseButton, &QToolButton::clicked, this, &FolderEdit::browse);
}

QString FolderEdit::text() const
{
    return edit->text();
}

void FolderEdit::setText(const QString& text)
{
    edit->setText(text);
}

void FolderEdit::browse()
{
    const QString folder = browseDialog->execute();
    if (!folder.isEmpty())
        edit->setText(folder);
}

} // namespace widgets
