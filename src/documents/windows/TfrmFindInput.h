#pragma once

#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

#include <functional>

class QFrame;
class QLabel;

namespace widgets {
class LowerCaseEdit;
class PictureButton;
} // namespace widgets

namespace documents {

// Asks for the name of the document to search for and opens the result
// window with it. Created once and kept for the run, so the text typed stays
// for the next search.
class TfrmFindInput : public widgets::Form {
    Q_OBJECT
public:
    static constexpr int maxNameLength = 30;

    explicit TfrmFindInput(QWidget* parent = nullptr);
    ~TfrmFindInput() override;

    widgets::CommonFrame frame;
    widgets::ContentPanel* RbPanel5;
    QFrame* Bevel1;
    QLabel* Label1;
    // Letters turn into lower case as they are typed.
    widgets::LowerCaseEdit* edtName;
    widgets::GradientPanel* RbPanel3;
    widgets::PictureButton* btnSearch;
    widgets::PictureButton* btnCancel;

    // Shows the result window modally; exec() unless a test puts in its own.
    std::function<void(QDialog&)> showModal;

    // The text to search for, exactly as it stands in the edit box.
    QString searchText() const;
    // Closes this window; while the result window it opened is up, as soon
    // as that one has closed, so that the user is never left looking at an
    // input window over nothing.
    void closeSearch();

    void FormActivate();
    void edtNameKeyPress(QChar key);
    void btnSearchClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_showingResults = false;
    bool m_closeRequested = false;
};

extern TfrmFindInput* frmFindInput;

} // namespace documents
