#pragma once

#include "data/testing/TestVault.h"

#include <QList>
#include <QStringList>

#include <memory>

// Reads a test vault's tables with plain SQL on a connection of its own, so
// tests see what is committed, including columns no procedure returns (a log
// entry's status and category). Values come back as text; SQL null as a null
// QString. Column names are unquoted, which both backends read alike.
class VaultInspector {
public:
    explicit VaultInspector(const data::testing::TestVault& vault);
    ~VaultInspector();
    VaultInspector(const VaultInspector&) = delete;
    VaultInspector& operator=(const VaultInspector&) = delete;

    QList<QStringList> rows(const QString& sql);
    QString scalar(const QString& sql);
    // Runs statements that change the vault behind the program's back (on
    // SQLite without foreign-key enforcement), to make a broken vault.
    void execute(const QString& sql);

    // Document_Filename, Document_Status, Document_File_Size, User_ID, Category_No
    QStringList document(int documentNo);
    // Log_Description, Status, Document_File_Size, User_ID, Category_No of
    // one document's entries, oldest first.
    QList<QStringList> log(int documentNo);
    // ImportList_Path, Category_No, User_ID, Document_No, oldest first.
    QList<QStringList> importList();
    int count(const QString& table);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
