#pragma once

#include "data/Dataset.h"

#include <QString>

namespace data {
class StoredProcedure;
class TableDataset;
class TDataModule1;
} // namespace data

namespace admin {

// The editing-buffer sequence that user and category administration share.
// The table dataset is put into insert or edit state only so that bound
// boxes can collect input; a stored procedure writes the row, then the
// buffer is cancelled and the table read again. The table is never posted.
class TableAdministration {
public:
    // Owned through this type by the list windows.
    virtual ~TableAdministration() = default;
    data::TableDataset& table() const { return m_table; }
    data::Dataset::State state() const;

    // Makes current the first row, in the table's order, whose search field
    // begins with `text` in any letter case; false, and the cursor where it
    // was, when none does.
    bool search(const QString& text);
    // Reads the table again and returns to the row that was current, if any.
    void reloadKeepingPosition();
    // Closes and reopens the table; the first row becomes current.
    void reopenAtFirstRow();
    // Puts the table into insert state; on failure the buffer is cancelled
    // and the failure passed on.
    void beginInsert();
    // Puts the table into edit state on the current row; false, touching
    // nothing, when the table has no rows. On failure as beginInsert.
    bool beginEdit();
    // Discards the pending insert or edit.
    void cancel();

protected:
    TableAdministration(data::TableDataset& table, QString keyField, QString searchField);

    // What follows a procedure that wrote a row: the buffer cancelled, the
    // table read again and the written row made current (when it is listed).
    void showSavedRow(const QVariant& key);

private:
    data::TableDataset& m_table;
    QString m_keyField;
    QString m_searchField;
};

// The texts of the user dialog's five boxes, as typed.
struct UserEntry {
    QString callName;
    QString userName;
    QString password;
    QString securityLevel; // converted to the procedure's 16-bit parameter by the data layer
    QString department;
};

// Users on the data module's adotUser, written through usp_i_UserTable and
// usp_u_UserTable. `savedBy` is the logged-in administrator (User_ID2).
class UserAdministration : public TableAdministration {
public:
    explicit UserAdministration(data::TDataModule1& dm);

    // The current row's password as text, for the dialog's password box.
    QString currentPassword() const;
    // Adds the user of the insert buffer. The buffer stays in insert state
    // when the procedure refuses.
    void insertUser(const UserEntry& entry, qint32 savedBy);
    // Changes the user of the edit buffer, passing the row version read with
    // the row so that a row changed since is refused.
    void updateUser(const UserEntry& entry, qint32 savedBy);

private:
    data::TDataModule1& m_dm;
};

// The texts of the category dialog's two boxes, as typed.
struct CategoryEntry {
    QString description;
    QString securityLevel;
};

// Categories on the data module's adotCategory (filtered to the user's
// level and ordered by description), written through usp_i_Category and
// usp_u_Category. `savedBy` is the logged-in administrator.
class CategoryAdministration : public TableAdministration {
public:
    explicit CategoryAdministration(data::TDataModule1& dm);

    void insertCategory(const CategoryEntry& entry, qint32 savedBy);
    void updateCategory(const CategoryEntry& entry, qint32 savedBy);

private:
    data::TDataModule1& m_dm;
};

// Refuses, with the limit named, a text longer than its procedure parameter
// carries: a value is never cut short on its way to the vault.
void refuseOverlongTexts(const data::StoredProcedure& procedure);

} // namespace admin
