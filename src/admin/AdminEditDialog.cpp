#include "admin/AdminEditDialog.h"

#include "data/TableDataset.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "settings/LoginState.h"
#include "widgets/Application.h"
#include "widgets/GradientPanel.h"
#include "widgets/PictureButton.h"

#include <QKeyEvent>

namespace admin {

namespace {

using platform::MessageIcon;

constexpr int labelLeft = 16;
constexpr int rowHeight = 26;

} // namespace

qint32 loggedInUserId()
{
    const settings::LoginState* state = settings::mainState();
    if (!state)
        throw platform::Failure(QStringLiteral("There is no main window with a logged-in user."));
    return state->LoggedInUserID;
}

AdminEditDialog::AdminEditDialog(const QString& objectName, const QString& caption, const QString& titleBand,
                                 QSize clientSize, QWidget* parent)
    : widgets::Form(parent),
      frame(this, titleBand),
      btnSave(new widgets::PictureButton(QStringLiteral("Save"), QStyle::SP_DialogSaveButton, frame.buttonBar)),
      btnCancel(new widgets::PictureButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, frame.buttonBar))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedClientSize(clientSize);
    setWhiteBackground();

    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    frame.addLeft(btnSave);
    frame.addRight(btnCancel);

    using widgets::guarded;
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(btnSave, &QPushButton::clicked, this, guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
    // The close box, and anything else that rejects the dialog, runs Cancel.
    setCloseButton(btnCancel);
}

void AdminEditDialog::placeRow(QWidget* label, QWidget* box, int top, int boxWidth)
{
    label->setGeometry(labelLeft, top, box->x() - labelLeft - 8, rowHeight);
    box->setGeometry(box->x(), top, boxWidth, rowHeight);
}

void AdminEditDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
    frame.titleBand->setCaption(title);
}

void AdminEditDialog::btnSaveClick()
{
    const data::Dataset::State state = table().state();
    if (state == data::Dataset::State::Insert) {
        // A refused insert keeps the dialog open in insert state, so that
        // the entry can be corrected and saved again.
        try {
            insertRow(loggedInUserId());
        } catch (const std::exception& error) {
            platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
            return;
        }
    } else if (state == data::Dataset::State::Edit) {
        // A refused update (a row changed since it was read, among others)
        // is told and the edit dropped; Refresh shows the row as it is now.
        try {
            updateRow(loggedInUserId());
        } catch (const std::exception& error) {
            platform::dialogs().message(platform::messageOf(error), MessageIcon::Information);
            btnCancelClick();
            return;
        }
    } else {
        return;
    }
    clearUnboundBoxes();
    finish(QDialog::Accepted);
}

void AdminEditDialog::btnCancelClick()
{
    try {
        clearUnboundBoxes();
        table().cancel();
    } catch (const std::exception& error) {
        platform::dialogs().message(platform::messageOf(error), MessageIcon::Error);
    }
    finish(QDialog::Rejected);
}

void AdminEditDialog::finish(int result)
{
    QDialog::done(result);
}

void AdminEditDialog::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the dialog's default or cancel button: Escape in a
    // bound box restores its field, and one press too many must not drop
    // the whole entry.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    widgets::Form::keyPressEvent(event);
}

} // namespace admin
