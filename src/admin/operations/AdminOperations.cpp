/*
 * Carries out user and category administration on the data module. TableAdministration moves the
 * shared table dataset between browse, insert and edit and reads it again, while the two
 * subclasses fill a stored procedure's parameters from the typed entry and run it. Every write
 * follows the same order: close the procedure, set its parameters, refuse any text longer than its
 * parameter allows, execute, then call showSavedRow with the key the procedure returned or was
 * given. If any step before showSavedRow throws, the buffer stays in insert or edit state for the
 * caller to cancel or retry.
 */
#include "admin/operations/AdminOperations.h"

#include "data/DataModule.h"
#include "data/VaultMessages.h"
#include "platform/Failure.h"

namespace admin {

namespace {

// Field names on the table datasets: the key of each table, and the row version that updates pass
// back.
const QString userIdField = QStringLiteral("User_ID");
const QString categoryNoField = QStringLiteral("Category_No");
const QString rowVersionField = QStringLiteral("Timestamp");

// "@ivc_User_Password" carries the column User_Password.
QString columnOf(const QString& parameterName)
{
    // Returns everything after the first underscore; a name without an underscore comes back
    // whole, so "Name" stays "Name".
    const qsizetype underscore = parameterName.indexOf(QLatin1Char('_'));
    return underscore < 0 ? parameterName : parameterName.mid(underscore + 1);
}

} // namespace

void refuseOverlongTexts(const data::StoredProcedure& procedure)
{
    const QList<data::ParamDef>& parameters = procedure.parameterDefs();
    for (int position = 0; position < parameters.size(); ++position) {
        const data::ParamDef& parameter = parameters[position];
        // Only text parameters with a positive size are checked; a size of zero or less sets no
        // limit here.
        if (parameter.kind != data::FieldKind::Text || parameter.size <= 0)
            continue;
        const QVariant value = procedure.param(position);
        // Null values pass. For example, a 26-character password against size 25 throws
        // tooLong("User_Password", 25), while exactly 25 characters pass.
        if (!value.isNull() && value.toString().size() > parameter.size)
            throw platform::Failure(data::messages::tooLong(columnOf(parameter.name), parameter.size));
    }
}

// --- TableAdministration ------------------------------------------------------

TableAdministration::TableAdministration(data::TableDataset& table, QString keyField, QString searchField)
    : m_table(table),
      m_keyField(std::move(keyField)),
      m_searchField(std::move(searchField))
{}

data::Dataset::State TableAdministration::state() const
{
    return m_table.state();
}

bool TableAdministration::search(const QString& text)
{
    return m_table.locate(m_searchField, text, data::LocateOption::PartialKey | data::LocateOption::CaseInsensitive);
}

void TableAdministration::reloadKeepingPosition()
{
    const bool hadRows = !m_table.isEmpty();
    // No bookmark is taken on an empty table, so after the requery the cursor stays wherever
    // requery leaves it.
    const data::Bookmark position = hadRows ? m_table.bookmark() : data::Bookmark{};
    m_table.requery();
    if (hadRows)
        m_table.gotoBookmark(position);
}

void TableAdministration::reopenAtFirstRow()
{
    m_table.close();
    m_table.open();
    // first() is called only when rows exist; on an empty table the reopened cursor stays where
    // open left it.
    if (!m_table.isEmpty())
        m_table.first();
}

void TableAdministration::beginInsert()
{
    try {
        m_table.insert();
    } catch (...) {
        m_table.cancel();
        throw;
    }
}

bool TableAdministration::beginEdit()
{
    // Checked before edit() because an empty table has no current row; it returns false with the
    // state untouched.
    if (m_table.isEmpty())
        return false;
    try {
        m_table.edit();
    } catch (...) {
        m_table.cancel();
        throw;
    }
    return true;
}

void TableAdministration::cancel()
{
    m_table.cancel();
}

void TableAdministration::showSavedRow(const QVariant& key)
{
    // Cancelling first discards the buffer the boxes filled, since the procedure has already
    // written the row; the requery then brings in the stored values. The result of locate is
    // ignored, so when the saved row falls outside the table's filter, the cursor stays where the
    // requery left it.
    m_table.cancel();
    m_table.requery();
    m_table.locate(m_keyField, key);
}

// --- Users --------------------------------------------------------------------

UserAdministration::UserAdministration(data::TDataModule1& dm)
    : TableAdministration(dm.adotUser, userIdField, QStringLiteral("USER_CALL_NAME")),
      m_dm(dm)
{}

QString UserAdministration::currentPassword() const
{
    return table().text(QStringLiteral("User_Password"));
}

void UserAdministration::insertUser(const UserEntry& entry, qint32 savedBy)
{
    data::StoredProcedure& proc = m_dm.usp_i_UserTable;
    // Closed before the parameters are set; parameter 7 is read after execution as the new
    // User_ID.
    proc.close();
    proc.setParam(1, entry.callName);
    proc.setParam(2, entry.userName);
    proc.setParam(3, entry.password);
    proc.setParam(4, entry.securityLevel);
    proc.setParam(5, entry.department);
    proc.setParam(6, savedBy);
    // Checked before execProc, so an overlong text never reaches the procedure. Because the throw
    // skips showSavedRow, the insert buffer stays open.
    refuseOverlongTexts(proc);
    proc.execProc();
    showSavedRow(proc.param(7));
}

void UserAdministration::updateUser(const UserEntry& entry, qint32 savedBy)
{
    data::StoredProcedure& proc = m_dm.usp_u_UserTable;
    proc.close();
    // The key, and at parameter 8 the row version, come from the current row of the edit buffer as
    // it was read before editing.
    proc.setParam(1, table().value(userIdField));
    proc.setParam(2, entry.callName);
    proc.setParam(3, entry.userName);
    proc.setParam(4, entry.password);
    proc.setParam(5, entry.securityLevel);
    proc.setParam(6, entry.department);
    proc.setParam(7, savedBy);
    proc.setParam(8, table().value(rowVersionField));
    refuseOverlongTexts(proc);
    proc.execProc();
    // After the reload, the key sent as parameter 1 locates the row.
    showSavedRow(proc.param(1));
}

// --- Categories ---------------------------------------------------------------

CategoryAdministration::CategoryAdministration(data::TDataModule1& dm)
    : TableAdministration(dm.adotCategory, categoryNoField, QStringLiteral("CATEGORY_DESCRIPTION")),
      m_dm(dm)
{}

void CategoryAdministration::insertCategory(const CategoryEntry& entry, qint32 savedBy)
{
    data::StoredProcedure& proc = m_dm.usp_i_Category;
    proc.close();
    proc.setParam(1, entry.description);
    proc.setParam(2, entry.securityLevel);
    proc.setParam(3, savedBy);
    refuseOverlongTexts(proc);
    proc.execProc();
    // Parameter 4 returns the new Category_No.
    showSavedRow(proc.param(4));
}

void CategoryAdministration::updateCategory(const CategoryEntry& entry, qint32 savedBy)
{
    data::StoredProcedure& proc = m_dm.usp_u_Category;
    proc.close();
    // Parameter 5 sends the row version, so a row changed since it was read is refused.
    proc.setParam(1, table().value(categoryNoField));
    proc.setParam(2, entry.description);
    proc.setParam(3, entry.securityLevel);
    proc.setParam(4, savedBy);
    proc.setParam(5, table().value(rowVersionField));
    refuseOverlongTexts(proc);
    proc.execProc();
    showSavedRow(proc.param(1));
}

} // namespace admin
