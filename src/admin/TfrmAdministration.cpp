/*
 * Builds the administration menu: a fixed-size white form with two large picture buttons in its
 * body that open the user and category list windows, a hidden third button for check-outs, and a
 * Close button in the frame's button bar. The list windows are reached through their global
 * pointers and shown through showModal, which runs exec() unless it is replaced. After
 * construction, offerCheckOuts can store a callback, move the first two buttons up and place the
 * check-outs button centred beneath them. The first instance constructed registers itself in
 * frmAdministration and removes itself on destruction.
 */
#include "admin/TfrmAdministration.h"

#include "compact/Edition.h"
#include "widgets/Appearance.h"

#include "admin/TfrmAdminCategory.h"
#include "admin/TfrmAdminUser.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

namespace admin {

// Holds the first instance constructed; the constructor's end sets it and the destructor clears
// it.
TfrmAdministration* frmAdministration = nullptr;

namespace {

// Returns the window that a global pointer refers to. When the pointer is still null it throws a
// platform::Failure naming the window, so a click made before the list windows exist reports an
// error instead of dereferencing null.
template <typename Window>
Window& existing(Window* window, const char* name)
{
    if (!window)
        throw platform::Failure(QStringLiteral("The window %1 has not been created.").arg(QLatin1String(name)));
    return *window;
}

QSize largeButtonSize()
{
    // The size passed in goes through compact::largeButtonSize, which decides the size used. Both
    // the constructor and offerCheckOuts call this, so their layout arithmetic matches the
    // buttons' real size.
    return compact::largeButtonSize(QSize(225, 71));
}

} // namespace

TfrmAdministration::TfrmAdministration(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Administration")),
      btnUserAdmin(new widgets::PictureButton(QStringLiteral("User Administration"), QStyle::SP_DirHomeIcon,
                                              largeButtonSize(), frame.body)),
      btnCategoryAdmin(new widgets::PictureButton(QStringLiteral("Category Administration"), QStyle::SP_DirIcon,
                                                  largeButtonSize(), frame.body)),
      btnCheckOuts(new widgets::PictureButton(QStringLiteral("Check-outs"), QStyle::SP_FileDialogDetailedView,
                                              largeButtonSize(), frame.body)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar)),
      showModal([](QDialog& window) { window.exec(); })
{
    setObjectName(QStringLiteral("frmAdministration"));
    setWindowTitle(QStringLiteral("Administration"));
    const QSize clientSize = compact::administrationMenuSize();
    const QSize largeButton = largeButtonSize();
    setFixedClientSize(clientSize);
    setWhiteBackground();

    // The two large buttons side by side in the middle of the body, which
    // is what is left between the two bands.
    constexpr int gap = 40;
    const int bodyHeight = clientSize.height() - 2 * widgets::frameMetrics().bandHeight;
    // For example, a client 600 wide with buttons 225 wide gives left = (600 - 450 - 40) / 2 = 55,
    // and the second button starts at 55 + 225 + 40 = 320.
    const int left = (clientSize.width() - 2 * largeButton.width() - gap) / 2;
    const int top = (bodyHeight - largeButton.height()) / 2;
    btnUserAdmin->setObjectName(QStringLiteral("btnUserAdmin"));
    btnUserAdmin->move(left, top);
    btnCategoryAdmin->setObjectName(QStringLiteral("btnCategoryAdmin"));
    btnCategoryAdmin->move(left + largeButton.width() + gap, top);
    btnCheckOuts->setObjectName(QStringLiteral("btnCheckOuts"));
    // Stays hidden until offerCheckOuts receives a non-empty callback; the tab chain skips it
    // while it is hidden.
    btnCheckOuts->hide();
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addRight(btnClose);
    setTabOrder(btnUserAdmin, btnCategoryAdmin);
    setTabOrder(btnCategoryAdmin, btnCheckOuts);
    setTabOrder(btnCheckOuts, btnClose);

    using widgets::guarded;
    connect(btnUserAdmin, &QPushButton::clicked, this, guarded([this] { btnUserAdminClick(); }));
    connect(btnCategoryAdmin, &QPushButton::clicked, this, guarded([this] { btnCategoryAdminClick(); }));
    connect(btnCheckOuts, &QPushButton::clicked, this, guarded([this] { btnCheckOutsClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);

    if (!frmAdministration)
        frmAdministration = this;
}

TfrmAdministration::~TfrmAdministration()
{
    // Compared with this so that destroying an instance that never registered leaves the first
    // one's registration in place.
    if (frmAdministration == this)
        frmAdministration = nullptr;
}

void TfrmAdministration::btnUserAdminClick()
{
    // Throws when frmAdminUser has not been created; otherwise it blocks in exec() until the list
    // closes, unless showModal was replaced.
    showModal(existing(frmAdminUser, "frmAdminUser"));
}

void TfrmAdministration::btnCategoryAdminClick()
{
    showModal(existing(frmAdminCategory, "frmAdminCategory"));
}

void TfrmAdministration::offerCheckOuts(std::function<void()> show)
{
    // An empty function stores nothing callable, so the button stays hidden even though the layout
    // below still changes.
    m_showCheckOuts = std::move(show);
    // Three large buttons in the same body: the first two move up a row's
    // worth, the third sits centred below them.
    constexpr int gap = 6;
    const QSize clientSize = compact::administrationMenuSize();
    const QSize largeButton = largeButtonSize();
    const int bodyHeight = clientSize.height() - 2 * widgets::frameMetrics().bandHeight;
    // For example, a body 300 high with buttons 71 high gives top = (300 - 142 - 6) / 2 = 76, and
    // the third button goes at 76 + 71 + 6 = 153; the first two keep their horizontal positions.
    const int top = (bodyHeight - 2 * largeButton.height() - gap) / 2;
    btnUserAdmin->move(btnUserAdmin->x(), top);
    btnCategoryAdmin->move(btnCategoryAdmin->x(), top);
    btnCheckOuts->move((clientSize.width() - largeButton.width()) / 2, top + largeButton.height() + gap);
    btnCheckOuts->setVisible(bool(m_showCheckOuts));
}

void TfrmAdministration::btnCheckOutsClick()
{
    // Does nothing until offerCheckOuts has stored a callback.
    if (m_showCheckOuts)
        m_showCheckOuts();
}

void TfrmAdministration::btnCloseClick()
{
    close();
}

} // namespace admin
