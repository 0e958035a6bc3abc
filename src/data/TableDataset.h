#pragma once

#include "data/Dataset.h"

namespace data {

class Connection;

// A vault table read whole to the client.
class TableDataset : public Dataset {
    Q_OBJECT
public:
    TableDataset(Connection& connection, VaultTable table, QString name, QList<FieldDef> fields,
                 QObject* parent = nullptr);
    ~TableDataset() override;

    void open();
    void setActive(bool active) { active ? open() : close(); }
    // Reads the table again; the cursor goes to the first row.
    void requery();

private:
    Connection& m_connection;
    VaultTable m_table;
};

} // namespace data
