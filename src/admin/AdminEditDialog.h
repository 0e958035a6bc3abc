#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

namespace data {
class TableDataset;
}

namespace widgets {
class PictureButton;
}

namespace admin {

// The add/edit dialog of one administered row. Its bound boxes edit the
// table's buffer; Save hands the boxes' texts to the stored procedure, and
// Cancel, like the title bar's close box, discards the pending insert or
// edit. Enter and Escape press no button.
class AdminEditDialog : public widgets::Form {
    Q_OBJECT
public:
    widgets::CommonFrame frame;
    widgets::PictureButton* btnSave;
    widgets::PictureButton* btnCancel;

    // Sets both the window's caption and the title band's text.
    void setTitle(const QString& title);
    // Fills what the bound boxes do not show before an Edit.
    virtual void prepareEdit() {}

    virtual void FormActivate() = 0;
    void btnSaveClick();
    void btnCancelClick();

protected:
    AdminEditDialog(const QString& objectName, const QString& caption, const QString& titleBand, QSize clientSize,
                    QWidget* parent);

    // The table whose buffer the boxes edit; throws without a data module.
    virtual data::TableDataset& table() const = 0;
    // Write the boxes' texts through the insert or update procedure.
    virtual void insertRow(qint32 savedBy) = 0;
    virtual void updateRow(qint32 savedBy) = 0;
    // Empties what is not bound to the buffer.
    virtual void clearUnboundBoxes() {}

    // A label and its box on one line of the body.
    void placeRow(QWidget* label, QWidget* box, int top, int boxWidth);

    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hides the dialog without running Cancel again.
    void finish(int result);
};

// The program's logged-in user, who is recorded as the last to save a row.
qint32 loggedInUserId();

} // namespace admin
