/*
 * Takes the text to search for and runs the result window modally. Enter in the edit box is caught
 * by the event filter and searches, the same as the Search button does. The result window reads
 * searchText() and calls closeSearch() while it is shown. Two flags let that request wait until
 * the modal showing has returned, and the window then closes itself. The edit box holds at most
 * maxNameLength (30) characters.
 */
#include "documents/windows/TfrmFindInput.h"

#include "documents/windows/TfrmDocumentSearchList.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/Appearance.h"
#include "widgets/LowerCaseEdit.h"
#include "widgets/PictureButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace documents {

// Set by the first instance constructed and cleared only by that instance's destructor; the result
// window reaches this window through it.
TfrmFindInput* frmFindInput = nullptr;

TfrmFindInput::TfrmFindInput(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QString(), widgets::CommonFrame::Bands::ButtonsOnly),
      RbPanel5(frame.body),
      Bevel1(new QFrame(RbPanel5)),
      Label1(new QLabel(QStringLiteral("Document Name"), Bevel1)),
      edtName(new widgets::LowerCaseEdit(maxNameLength, Bevel1)),
      RbPanel3(frame.buttonBar),
      btnSearch(new widgets::PictureButton(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, RbPanel3)),
      btnCancel(new widgets::PictureButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, RbPanel3)),
      showModal([](QDialog& window) { window.exec(); })
{
    setObjectName(QStringLiteral("frmFindInput"));
    setWindowTitle(QStringLiteral("Search for Document"));
    setFixedClientSize(QSize(481, 180));

    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(widgets::textFont());
    Label1->setBuddy(edtName);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(Label1->text());
    edtName->setFont(widgets::textFont());
    // The filter catches Return and Enter in the edit box and turns them into a search.
    edtName->installEventFilter(this);

    auto* bevelLayout = new QHBoxLayout(Bevel1);
    bevelLayout->setContentsMargins(14, 10, 14, 10);
    bevelLayout->setSpacing(12);
    bevelLayout->addWidget(Label1);
    bevelLayout->addWidget(edtName, 1);
    auto* bodyLayout = new QVBoxLayout(RbPanel5);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->addWidget(Bevel1);

    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the edit box, which searches; no button takes it.
    btnSearch->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    frame.addLeft(btnSearch);
    frame.addRight(btnCancel);

    using widgets::guarded;
    // Each time the window is activated, the focus goes back to the edit box.
    connect(this, &Form::activated, this, guarded([this] { FormActivate(); }));
    connect(btnSearch, &QPushButton::clicked, this, guarded([this] { btnSearchClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
    setCloseButton(btnCancel);

    if (!frmFindInput)
        frmFindInput = this;
}

TfrmFindInput::~TfrmFindInput()
{
    if (frmFindInput == this)
        frmFindInput = nullptr;
}

QString TfrmFindInput::searchText() const
{
    // No trimming is done: leading and trailing spaces reach the server too.
    return edtName->text();
}

void TfrmFindInput::closeSearch()
{
    // While btnSearchClick is still inside the result window's showModal, closing now is put off:
    // the flag is set, and btnSearchClick closes the window after the modal call returns.
    // Otherwise the window closes only if it is shown.
    if (m_showingResults)
        m_closeRequested = true;
    else if (isVisible())
        close();
}

bool TfrmFindInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtName && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter key count. Each is passed on as carriage
        // return (13), which edtNameKeyPress checks for. The key is consumed so the edit box never
        // sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            widgets::runGuarded([this] { edtNameKeyPress(QChar(13)); });
            return true;
        }
    }
    return widgets::Form::eventFilter(watched, event);
}

void TfrmFindInput::FormActivate()
{
    // The focus is set only when the box can take it: visible and enabled.
    if (edtName->isVisible() && edtName->isEnabled())
        edtName->setFocus();
}

void TfrmFindInput::edtNameKeyPress(QChar key)
{
    // Only a carriage return starts a search; any other key does nothing here.
    if (key == QChar(13))
        btnSearchClick();
}

void TfrmFindInput::btnSearchClick()
{
    // Only an empty box is refused; text made only of spaces is searched for.
    if (edtName->text().isEmpty()) {
        platform::dialogs().message(QStringLiteral("Please enter Document Name to Search for."),
                                    platform::MessageIcon::Information);
        edtName->setFocus();
        return;
    }
    // The result window asks this one to close as it opens; it does once the
    // result window has closed.
    m_closeRequested = false;
    m_showingResults = true;
    try {
        // A missing result window throws here and is caught below, where it is shown as an
        // information message.
        if (!frmDocumentSearchList)
            throw platform::Failure(QStringLiteral("The window frmDocumentSearchList has not been created."));
        showModal(*frmDocumentSearchList);
    } catch (const std::exception& error) {
        // Both flags are reset, so that a later closeSearch closes at once instead of waiting for
        // a showing that has already ended.
        m_showingResults = false;
        m_closeRequested = false;
        platform::dialogs().message(platform::messageOf(error), platform::MessageIcon::Information);
        return;
    }
    m_showingResults = false;
    // The flag is read and cleared in one step. For example, the result window's FormShow sets it,
    // and once the showing has returned the input window closes here, if it is still visible.
    if (std::exchange(m_closeRequested, false) && isVisible())
        close();
}

void TfrmFindInput::btnCancelClick()
{
    close();
}

} // namespace documents
