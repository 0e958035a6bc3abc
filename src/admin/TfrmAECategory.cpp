/*
 * Builds the category add/edit dialog: a bound box for the description, one for the security
 * level, and a hint beside the level that only some editions show. The boxes bind to the data
 * module's category table when that module exists. insertRow and updateRow pass the boxes' texts
 * to a category administration built on the data module. The first instance registers itself in
 * frmAECategory, and its destructor clears it.
 */
#include "admin/TfrmAECategory.h"

#include "compact/Edition.h"

#include "admin/DBEdit.h"
#include "admin/operations/AdminOperations.h"
#include "data/DataModule.h"
#include "platform/Failure.h"
#include "widgets/ContentPanel.h"
#include "widgets/PictureButton.h"

#include <QLabel>

namespace admin {

// Null until the first dialog is built; the category list reaches the dialog through this pointer.
TfrmAECategory* frmAECategory = nullptr;

namespace {

using data::dataModule;

constexpr int boxLeft = 160;

// Reads the boxes rather than the dataset buffer, so a level that does not convert still reaches
// the procedure as typed.
CategoryEntry entryOf(const DBEdit& description, const DBEdit& level)
{
    return {description.text(), level.text()};
}

} // namespace

TfrmAECategory::TfrmAECategory(QWidget* parent)
    : AdminEditDialog(QStringLiteral("frmAECategory"), QStringLiteral("Add/Edit Category"),
                      QStringLiteral("Add/Edit Category"), QSize(348, 255), parent),
      Label1(new QLabel(QStringLiteral("Category Description"), frame.body)),
      DBEdit1(new DBEdit(frame.body)),
      Label2(new QLabel(QStringLiteral("Security Level"), frame.body)),
      DBEdit2(new DBEdit(frame.body)),
      Label3(new QLabel(QStringLiteral("{ 1 - Highest Level }"), frame.body))
{
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    for (QLabel* label : {Label1, Label2, Label3})
        label->setAccessibleName(label->text());
    Label1->setBuddy(DBEdit1);
    Label2->setBuddy(DBEdit2);
    DBEdit1->setAccessibleName(Label1->text());
    DBEdit2->setAccessibleName(Label2->text());

    // Each box starts at x 160 before placeRow gets its row's top and width: 172 pixels for the
    // description (348 - 160 - 16) and 49 for the level.
    DBEdit1->move(boxLeft, 0);
    DBEdit2->move(boxLeft, 0);
    placeRow(Label1, DBEdit1, 20, 348 - boxLeft - 16);
    placeRow(Label2, DBEdit2, 60, 49);
    // The hint starts 7 pixels right of the level box and ends 4 pixels short of the dialog's
    // width of 348.
    const int hintLeft = DBEdit2->geometry().right() + 7;
    Label3->setGeometry(hintLeft, 60, 348 - hintLeft - 4, DBEdit2->height());
    Label3->setVisible(compact::showsHighestLevelLabel());

    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, btnSave);
    setTabOrder(btnSave, btnCancel);

    // With no data module the boxes stay unbound and empty, while table, insertRow and updateRow
    // still go through dataModule().
    if (data::DataModule1) {
        data::TableDataset& categories = data::DataModule1->adotCategory;
        DBEdit1->bind(categories, QStringLiteral("Category_Description"));
        DBEdit2->bind(categories, QStringLiteral("Category_Security_Level"));
    }

    // Only the first instance registers; a second dialog cannot be reached through frmAECategory.
    if (!frmAECategory)
        frmAECategory = this;
}

TfrmAECategory::~TfrmAECategory()
{
    // Clears the pointer only when it names this dialog, so destroying a second instance leaves
    // the first registered.
    if (frmAECategory == this)
        frmAECategory = nullptr;
}

void TfrmAECategory::FormActivate()
{
    DBEdit1->setFocus();
}

data::TableDataset& TfrmAECategory::table() const
{
    return dataModule().adotCategory;
}

void TfrmAECategory::insertRow(qint32 savedBy)
{
    CategoryAdministration(dataModule()).insertCategory(entryOf(*DBEdit1, *DBEdit2), savedBy);
}

void TfrmAECategory::updateRow(qint32 savedBy)
{
    CategoryAdministration(dataModule()).updateCategory(entryOf(*DBEdit1, *DBEdit2), savedBy);
}

} // namespace admin
