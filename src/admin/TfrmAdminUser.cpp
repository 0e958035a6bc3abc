/*
 * Sets up the shared list window for users: its texts, six grid columns over the data module's
 * user source, and the user administration and user dialog for Add and Edit. The window's size
 * comes from the edition. Both lookups throw a Failure when the data module or frmAEUser is
 * missing. The first instance registers in frmAdminUser, and the destructor clears it only if it
 * is that instance.
 */
#include "admin/TfrmAdminUser.h"

#include "admin/TfrmAEUser.h"
#include "admin/operations/AdminOperations.h"
#include "compact/Edition.h"
#include "data/DataModule.h"
#include "platform/Failure.h"

namespace admin {

TfrmAdminUser* frmAdminUser = nullptr;

namespace {

// Columns alternate between this grey and white, starting with grey for User ID.
const QColor lightGrey(229, 229, 229);

AdminListTexts texts()
{
    AdminListTexts texts;
    texts.objectName = QStringLiteral("frmAdminUser");
    texts.caption = QStringLiteral("User Administration");
    texts.titleBand = QStringLiteral("User Administration  ");
    texts.searchLabel = QStringLiteral("User Call Name");
    texts.searchedFor = QStringLiteral("User Call Name");
    texts.addTitle = QStringLiteral("Add User");
    texts.editTitle = QStringLiteral("Edit User");
    // Unlike the category list, this size depends on the edition, and the list keeps the default
    // of not saying "Nothing to Edit."
    texts.designClientSize = compact::userListSize();
    return texts;
}

// The password is not among them.
QList<GridColumn> userColumns()
{
    // Six columns in display order; the centred ones (the two IDs and the level) also centre their
    // titles.
    return {{QStringLiteral("User_ID"), QStringLiteral("User ID"), Qt::AlignHCenter, 64, lightGrey},
            {QStringLiteral("User_Call_Name"), QStringLiteral("Call Name"), Qt::AlignLeft, 175, Qt::white},
            {QStringLiteral("User_Name"), QStringLiteral("User Name"), Qt::AlignLeft, 116, lightGrey},
            {QStringLiteral("User_Security_Level"), QStringLiteral("Security Level"), Qt::AlignHCenter, 110, Qt::white},
            {QStringLiteral("User_Department"), QStringLiteral("Department"), Qt::AlignLeft, 135, lightGrey},
            {QStringLiteral("User_ID2"), QStringLiteral("User ID2"), Qt::AlignHCenter, 64, Qt::white}};
}

} // namespace

TfrmAdminUser::TfrmAdminUser(QWidget* parent) : AdminListWindow(texts(), parent)
{
    // With no data module the grid stays unbound and empty.
    if (data::DataModule1)
        bindGrid(data::DataModule1->datUser, userColumns());
    // Only the first instance registers, so a second list cannot be reached through frmAdminUser.
    if (!frmAdminUser)
        frmAdminUser = this;
}

TfrmAdminUser::~TfrmAdminUser()
{
    if (frmAdminUser == this)
        frmAdminUser = nullptr;
}

std::unique_ptr<TableAdministration> TfrmAdminUser::administration() const
{
    if (!data::DataModule1)
        throw platform::Failure(QStringLiteral("The data module has not been created."));
    // A new administration on each call, owned by the caller.
    return std::make_unique<UserAdministration>(*data::DataModule1);
}

AdminEditDialog& TfrmAdminUser::editDialog() const
{
    // This window does not create the user dialog; it must already exist before Add or Edit.
    if (!frmAEUser)
        throw platform::Failure(QStringLiteral("The window frmAEUser has not been created."));
    return *frmAEUser;
}

} // namespace admin
