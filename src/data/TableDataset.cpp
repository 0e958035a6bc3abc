/*
 * Reads one vault table whole through the backend and gives its rows to the dataset.
 */
#include "data/TableDataset.h"

#include "data/Connection.h"

namespace data {

TableDataset::TableDataset(Connection& connection, VaultTable table, QString name, QList<FieldDef> fields,
                           QObject* parent)
    : Dataset(std::move(name), std::move(fields), parent),
      m_connection(connection),
      m_table(table)
{
    m_connection.attach(this);
}

TableDataset::~TableDataset()
{
    m_connection.detach(this);
}

void TableDataset::open()
{
    // An active dataset keeps its rows and cursor here; only requery reads again.
    if (isActive())
        return;
    setRows(m_connection.backend().readTable(m_table));
}

void TableDataset::requery()
{
    setRows(m_connection.backend().readTable(m_table));
}

} // namespace data
