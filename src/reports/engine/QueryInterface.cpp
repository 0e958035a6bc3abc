#include "reports/engine/QueryInterface.h"

#include "data/DataModule.h"
#include "data/ValueConversion.h"
#include "platform/Failure.h"
#include "reports/engine/Report.h"

namespace reports {

using platform::Failure;

QueryInterface::QueryInterface(data::TDataModule1& dataModule, QString title)
    : m_dataModule(dataModule),
      m_title(std::move(title))
{}

void QueryInterface::open(ReportQuery& query)
{
    const QString wanted = query.definition().procedure;
    data::StoredProcedure* declared = nullptr;
    for (data::StoredProcedure* procedure : m_dataModule.procedures()) {
        const QString name = procedure->procedureName().section(QLatin1Char(';'), 0, 0);
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            declared = procedure;
    }
    // Only the vault's query procedures feed reports: a layout file must not
    // be a way to change the vault.
    if (!declared || !wanted.startsWith(QLatin1String("usp_q_"), Qt::CaseInsensitive))
        throw Failure(QStringLiteral("The report's query %1 names %2, which is not a query procedure of the vault.")
                          .arg(query.componentName(), wanted));

    // A procedure object of the report's own, so that the report never
    // disturbs the rows a window is showing from the data module's object.
    data::StoredProcedure procedure(m_dataModule.adoConKorrimad, declared->procedureName(), declared->parameterDefs(),
                                    declared->fields());
    for (const QueryParameter& parameter : query.definition().parameters) {
        QVariant value = query.paramByName(parameter.name);
        if (!value.isNull())
            value = data::convertValue(parameter.type == QueryParameter::Type::Integer ? data::FieldKind::Integer
                                                                                       : data::FieldKind::Text,
                                       value);
        procedure.setParamByName(parameter.procedureParameter, value);
    }
    procedure.open();
    QList<data::Row> rows;
    const int columns = int(procedure.fields().size());
    rows.reserve(procedure.recordCount());
    for (int row = 0; row < procedure.recordCount(); ++row) {
        data::Row values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values.append(procedure.valueAt(row, column));
        rows.append(std::move(values));
    }
    procedure.close();
    query.setResult(procedure.fields(), std::move(rows));
}

} // namespace reports
