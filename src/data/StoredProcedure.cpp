/*
 * Runs one server procedure through the connection's backend. Parameter values live in m_values,
 * which is kept parallel to the declared ParamDef list. arguments() turns them into the backend's
 * argument list, leaving out the return value and output-only parameters and converting each value
 * to its declared kind. execProc copies the first returned row back into the input-output
 * parameters in order, while open hands every returned row to the dataset. Both close the dataset
 * before the call.
 */
#include "data/StoredProcedure.h"

#include "data/Connection.h"
#include "data/ValueConversion.h"
#include "platform/Failure.h"

namespace data {

using platform::Failure;

namespace {

// "usp_i_UserTable;1" names the server's procedure usp_i_UserTable.
QString serverName(const QString& procedureName)
{
    // Keeps the text up to the first ';', and returns a name without ';' whole.
    return procedureName.section(QLatin1Char(';'), 0, 0);
}

} // namespace

// m_parameters is declared before m_values, so it already holds the moved list when m_values is
// sized from it; every value starts null.
StoredProcedure::StoredProcedure(Connection& connection, QString procedureName, QList<ParamDef> parameters,
                                 QList<FieldDef> resultFields, QObject* parent)
    : Dataset(procedureName, std::move(resultFields), parent),
      m_connection(connection),
      m_procedureName(std::move(procedureName)),
      m_parameters(std::move(parameters)),
      m_values(m_parameters.size())
{
    m_connection.attach(this);
}

StoredProcedure::~StoredProcedure()
{
    m_connection.detach(this);
}

void StoredProcedure::checkPosition(int position) const
{
    if (position < 0 || position >= m_parameters.size())
        throw Failure(QStringLiteral("%1: parameter %2 is not declared").arg(m_procedureName).arg(position));
}

int StoredProcedure::position(const QString& name) const
{
    for (int i = 0; i < m_parameters.size(); ++i) {
        if (m_parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw Failure(QStringLiteral("%1: parameter %2 is not declared").arg(m_procedureName, name));
}

void StoredProcedure::setParam(int position, const QVariant& value)
{
    checkPosition(position);
    m_values[position] = value;
}

QVariant StoredProcedure::param(int position) const
{
    checkPosition(position);
    return m_values[position];
}

void StoredProcedure::setParamByName(const QString& name, const QVariant& value)
{
    // position() throws for an unknown name and matches without regard to case, so no separate
    // checkPosition is needed here.
    m_values[position(name)] = value;
}

QList<Argument> StoredProcedure::arguments() const
{
    QList<Argument> arguments;
    for (int i = 0; i < m_parameters.size(); ++i) {
        const ParamDef& parameter = m_parameters[i];
        // Output-only parameters ("@o...") are declared input-output but carry nothing in.
        if (parameter.direction == ParamDirection::ReturnValue || parameter.name.startsWith(QLatin1String("@o")))
            continue;
        // convertValue can throw, so a bad value fails before any call reaches the server.
        arguments.append({parameter.kind, convertValue(parameter.kind, m_values[i])});
    }
    return arguments;
}

void StoredProcedure::execProc()
{
    close();
    const QList<Row> rows = m_connection.backend().callProcedure(serverName(m_procedureName), arguments());
    // Outputs come from the first returned row only, matched in order: the n-th value goes to the
    // n-th input-output parameter. Parameters beyond the row's length keep their values, and an
    // empty result changes none.
    const Row outputs = rows.isEmpty() ? Row() : rows.first();
    int next = 0;
    for (int i = 0; i < m_parameters.size(); ++i) {
        if (m_parameters[i].direction != ParamDirection::InputOutput)
            continue;
        if (next < outputs.size())
            m_values[i] = outputs[next];
        ++next;
    }
}

void StoredProcedure::open()
{
    close();
    setRows(m_connection.backend().callProcedure(serverName(m_procedureName), arguments()));
}

} // namespace data
