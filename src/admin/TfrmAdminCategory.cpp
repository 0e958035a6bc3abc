/*
 * Sets up the shared list window for categories: its texts, four grid columns over the data
 * module's category source, and the administration and dialog it uses for Add and Edit. Both
 * lookups throw a Failure that names what is missing, and neither returns null. The first instance
 * registers in frmAdminCategory.
 */
#include "admin/TfrmAdminCategory.h"

#include "admin/TfrmAECategory.h"
#include "admin/operations/AdminOperations.h"
#include "data/DataModule.h"
#include "platform/Failure.h"

namespace admin {

TfrmAdminCategory* frmAdminCategory = nullptr;

namespace {

// Number and level columns are shaded grey, between white description and UserName columns.
const QColor lightGrey(229, 229, 229);

AdminListTexts texts()
{
    AdminListTexts texts;
    texts.objectName = QStringLiteral("frmAdminCategory");
    texts.caption = QStringLiteral("Category Administration");
    texts.saysNothingToEdit = true;
    texts.titleBand = QStringLiteral("Category Administration  ");
    texts.searchLabel = QStringLiteral("Category");
    texts.searchedFor = QStringLiteral("Category Description");
    texts.addTitle = QStringLiteral("Add Category");
    texts.editTitle = QStringLiteral("Edit Category");
    texts.designClientSize = QSize(633, 548);
    return texts;
}

QList<GridColumn> categoryColumns()
{
    // Columns in display order, with widths in pixels; the number and the level are centred, so
    // their titles are centred too.
    return {
        {QStringLiteral("Category_No"), QStringLiteral("Category No"), Qt::AlignHCenter, 88, lightGrey},
        {QStringLiteral("Category_Description"), QStringLiteral("Description"), Qt::AlignLeft, 232, Qt::white},
        {QStringLiteral("Category_Security_Level"), QStringLiteral("Security Level"), Qt::AlignHCenter, 104, lightGrey},
        {QStringLiteral("UserName"), QStringLiteral("UserName"), Qt::AlignLeft, 140, Qt::white}};
}

} // namespace

TfrmAdminCategory::TfrmAdminCategory(QWidget* parent) : AdminListWindow(texts(), parent)
{
    // With no data module the grid stays unbound and shows nothing.
    if (data::DataModule1)
        bindGrid(data::DataModule1->datCategory, categoryColumns());
    if (!frmAdminCategory)
        frmAdminCategory = this;
}

TfrmAdminCategory::~TfrmAdminCategory()
{
    if (frmAdminCategory == this)
        frmAdminCategory = nullptr;
}

std::unique_ptr<TableAdministration> TfrmAdminCategory::administration() const
{
    // Without the data module there is nothing to build the sequences on, so Add or Edit gets a
    // Failure instead.
    if (!data::DataModule1)
        throw platform::Failure(QStringLiteral("The data module has not been created."));
    // A new administration on each call, owned by the caller.
    return std::make_unique<CategoryAdministration>(*data::DataModule1);
}

AdminEditDialog& TfrmAdminCategory::editDialog() const
{
    // The dialog is not created here; it must already exist before Add or Edit.
    if (!frmAECategory)
        throw platform::Failure(QStringLiteral("The window frmAECategory has not been created."));
    return *frmAECategory;
}

} // namespace admin
