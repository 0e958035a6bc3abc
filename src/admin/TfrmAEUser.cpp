/*
 * Builds the user add/edit dialog: four boxes bound to fields of the user table and one unbound
 * password box, each in its own row under its label. prepareEdit fills the password box from the
 * user administration, and clearUnboundBoxes empties it. insertRow and updateRow send all five
 * texts to a user administration built on the data module. The first instance registers in
 * frmAEUser, and its destructor clears that pointer.
 */
#include "admin/TfrmAEUser.h"

#include "admin/DBEdit.h"
#include "admin/operations/AdminOperations.h"
#include "compact/Edition.h"
#include "data/DataModule.h"
#include "platform/Failure.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"
#include "widgets/LowerCaseEdit.h"

#include <QLabel>

#include <limits>

namespace admin {

TfrmAEUser* frmAEUser = nullptr;

namespace {

using data::dataModule;

constexpr int boxLeft = 160;
constexpr int boxWidth = 146;
// Row i sits at top 14 + 36 × i, so the fifth row (i = 4) is at 158.
constexpr int firstRow = 14;
constexpr int rowStep = 36;

} // namespace

TfrmAEUser::TfrmAEUser(QWidget* parent)
    : AdminEditDialog(QStringLiteral("frmAEUser"), QStringLiteral("Add/Edit User"), QStringLiteral("Add/Edit User  "),
                      compact::userEditSize(), parent),
      Label1(new QLabel(QStringLiteral("User Call Name"), frame.body)),
      DBEdit1(new DBEdit(frame.body)),
      Label2(new QLabel(QStringLiteral("User Name"), frame.body)),
      DBEdit2(new DBEdit(frame.body)),
      Label3(new QLabel(QStringLiteral("User Password"), frame.body)),
      // The procedure takes 25 characters; a longer entry is refused on
      // Save with the limit named, never cut here without a word.
      edtPassword(new widgets::LowerCaseEdit(std::numeric_limits<qint16>::max(), frame.body)),
      Label4(new QLabel(QStringLiteral("User Security Level"), frame.body)),
      DBEdit3(new DBEdit(frame.body)),
      Label5(new QLabel(QStringLiteral("User Department"), frame.body)),
      DBEdit4(new DBEdit(frame.body))
{
    // Lists each label with its box in screen and tab order; names holds the boxes' object names
    // in the same order.
    const QList<std::pair<QLabel*, QLineEdit*>> rows{
        {Label1, DBEdit1}, {Label2, DBEdit2}, {Label3, edtPassword}, {Label4, DBEdit3}, {Label5, DBEdit4}};
    const QStringList names{QStringLiteral("DBEdit1"), QStringLiteral("DBEdit2"), QStringLiteral("edtPassword"),
                            QStringLiteral("DBEdit3"), QStringLiteral("DBEdit4")};
    for (int i = 0; i < rows.size(); ++i) {
        auto [label, box] = rows[i];
        // Labels are named by position, Label1 to Label5.
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setAccessibleName(label->text());
        label->setBuddy(box);
        box->setObjectName(names[i]);
        box->setAccessibleName(label->text());
        box->move(boxLeft, 0);
        // The security level box is 57 pixels wide; every other box is 146.
        placeRow(label, box, firstRow + i * rowStep, box == DBEdit3 ? 57 : boxWidth);
        // Chains the tab order down the rows: DBEdit1, DBEdit2, edtPassword, DBEdit3, DBEdit4.
        if (i > 0)
            setTabOrder(rows[i - 1].second, box);
    }
    setTabOrder(DBEdit4, btnSave);
    setTabOrder(btnSave, btnCancel);
    // User names become lower case whether they are typed or pasted, since lowerText runs on every
    // change of text.
    DBEdit2->setLowerCase(true);

    // With no data module the four boxes stay unbound; the password box never binds.
    if (data::DataModule1) {
        data::TableDataset& users = data::DataModule1->adotUser;
        DBEdit1->bind(users, QStringLiteral("User_Call_Name"));
        DBEdit2->bind(users, QStringLiteral("User_Name"));
        DBEdit3->bind(users, QStringLiteral("User_Security_Level"));
        DBEdit4->bind(users, QStringLiteral("User_Department"));
    }

    if (!frmAEUser)
        frmAEUser = this;
}

TfrmAEUser::~TfrmAEUser()
{
    if (frmAEUser == this)
        frmAEUser = nullptr;
}

void TfrmAEUser::prepareEdit()
{
    // Reads the password of the dataset's current user, so the dataset must already be on the row
    // being edited.
    edtPassword->setText(UserAdministration(dataModule()).currentPassword());
}

void TfrmAEUser::FormActivate()
{
    DBEdit1->setFocus();
}

data::TableDataset& TfrmAEUser::table() const
{
    return dataModule().adotUser;
}

UserEntry TfrmAEUser::entry() const
{
    // The order follows the rows: call name, name, password, level, department.
    return {DBEdit1->text(), DBEdit2->text(), edtPassword->text(), DBEdit3->text(), DBEdit4->text()};
}

void TfrmAEUser::insertRow(qint32 savedBy)
{
    UserAdministration(dataModule()).insertUser(entry(), savedBy);
}

void TfrmAEUser::updateRow(qint32 savedBy)
{
    UserAdministration(dataModule()).updateUser(entry(), savedBy);
}

void TfrmAEUser::clearUnboundBoxes()
{
    // Only the password box is cleared here; the bound boxes reload through reset when the dataset
    // changes.
    edtPassword->clear();
}

} // namespace admin
