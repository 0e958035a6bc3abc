#pragma once

#include "data/Dataset.h"

namespace data {

class Connection;

enum class ParamDirection { ReturnValue, Input, InputOutput };

struct ParamDef {
    QString name;
    FieldKind kind;
    int size = 0;
    ParamDirection direction = ParamDirection::Input;
};

// One server procedure with its parameter list declared here, never asked of
// the server: callers set parameters by position (0 is the return value; the
// positions are named in data/ProcedureParameters.h), then execute it or open
// its result, which is then walked as a dataset.
class StoredProcedure : public Dataset {
    Q_OBJECT
public:
    // `procedureName` carries the group suffix, as in "usp_i_UserTable;1".
    StoredProcedure(Connection& connection, QString procedureName, QList<ParamDef> parameters,
                    QList<FieldDef> resultFields = {}, QObject* parent = nullptr);
    ~StoredProcedure() override;

    const QString& procedureName() const { return m_procedureName; }
    const QList<ParamDef>& parameterDefs() const { return m_parameters; }

    void setParam(int position, const QVariant& value);
    QVariant param(int position) const;
    void setParamByName(const QString& name, const QVariant& value);

    // Runs a procedure that returns no rows and reads back its output and
    // input-output parameters.
    void execProc();
    // Runs a query procedure; its rows become this dataset's rows.
    void open();

private:
    int position(const QString& name) const;
    void checkPosition(int position) const;
    QList<Argument> arguments() const;

    Connection& m_connection;
    QString m_procedureName;
    QList<ParamDef> m_parameters;
    QList<QVariant> m_values;
};

} // namespace data
