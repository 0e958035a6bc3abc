#include "admin/TfrmAdministration.h"

#include "admin/TfrmAdminCategory.h"
#include "admin/TfrmAdminUser.h"
#include "platform/Failure.h"
#include "widgets/Application.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

namespace admin {

TfrmAdministration* frmAdministration = nullptr;

namespace {

template <typename Window>
Window& existing(Window* window, const char* name)
{
    if (!window)
        throw platform::Failure(QStringLiteral("The window %1 has not been created.").arg(QLatin1String(name)));
    return *window;
}

const QSize largeButton(225, 71);

} // namespace

TfrmAdministration::TfrmAdministration(QWidget* parent)
    : widgets::Form(parent),
      frame(this, QStringLiteral("Administration")),
      btnUserAdmin(new widgets::PictureButton(QStringLiteral("User Administration"), QStyle::SP_DirHomeIcon,
                                              largeButton, frame.body)),
      btnCategoryAdmin(new widgets::PictureButton(QStringLiteral("Category Administration"), QStyle::SP_DirIcon,
                                                  largeButton, frame.body)),
      btnClose(new widgets::PictureButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, frame.buttonBar)),
      showModal([](QDialog& window) { window.exec(); })
{
    setObjectName(QStringLiteral("frmAdministration"));
    setWindowTitle(QStringLiteral("Administration"));
    setFixedClientSize(QSize(577, 304));
    setWhiteBackground();

    // The two large buttons side by side in the middle of the body, which
    // is what is left between the two 75-pixel bands.
    constexpr int gap = 40;
    const int bodyHeight = 304 - 2 * 75;
    const int left = (577 - 2 * largeButton.width() - gap) / 2;
    const int top = (bodyHeight - largeButton.height()) / 2;
    btnUserAdmin->setObjectName(QStringLiteral("btnUserAdmin"));
    btnUserAdmin->move(left, top);
    btnCategoryAdmin->setObjectName(QStringLiteral("btnCategoryAdmin"));
    btnCategoryAdmin->move(left + largeButton.width() + gap, top);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    frame.addRight(btnClose);
    setTabOrder(btnUserAdmin, btnCategoryAdmin);
    setTabOrder(btnCategoryAdmin, btnClose);

    using widgets::guarded;
    connect(btnUserAdmin, &QPushButton::clicked, this, guarded([this] { btnUserAdminClick(); }));
    connect(btnCategoryAdmin, &QPushButton::clicked, this, guarded([this] { btnCategoryAdminClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    setCloseButton(btnClose);

    if (!frmAdministration)
        frmAdministration = this;
}

TfrmAdministration::~TfrmAdministration()
{
    if (frmAdministration == this)
        frmAdministration = nullptr;
}

void TfrmAdministration::btnUserAdminClick()
{
    showModal(existing(frmAdminUser, "frmAdminUser"));
}

void TfrmAdministration::btnCategoryAdminClick()
{
    showModal(existing(frmAdminCategory, "frmAdminCategory"));
}

void TfrmAdministration::btnCloseClick()
{
    close();
}

} // namespace admin
