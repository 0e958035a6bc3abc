#pragma once

#include "reports/engine/HistoryLayout.h"
#include "reports/engine/Report.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace reports::testing {

// The fields of the log query, as the data module declares them.
inline QList<data::FieldDef> logFields()
{
    using K = data::FieldKind;
    return {{QStringLiteral("Document_No"), K::Integer, 0, {}},
            {QStringLiteral("Log_Description"), K::Text, 255, {}},
            {QStringLiteral("Timestamp"), K::DateTime, 0, QStringLiteral("yyyy/mm/dd hh:mm:ss")},
            {QStringLiteral("User_Call_Name"), K::Text, 50, {}},
            {QStringLiteral("Document_File_Size"), K::Text, 20, {}}};
}

// Log rows of document 7: "IN:" entries one minute apart from 2011-03-04 09:05:07.
inline QList<data::Row> logRows(int count, const QString& description = QStringLiteral("IN:budget.xls"))
{
    QList<data::Row> rows;
    const QDateTime start(QDate(2011, 3, 4), QTime(9, 5, 7));
    for (int i = 0; i < count; ++i)
        rows.append({7, description, start.addSecs(60 * i), QStringLiteral("Ada Admin"), QStringLiteral("1.50 KB")});
    return rows;
}

// A report of this layout over these rows, prepared.
inline std::unique_ptr<Report> preparedReport(ReportLayout layout, QList<data::Row> rows,
                                              const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
{
    auto report = std::make_unique<Report>(std::move(layout));
    report->query(historyQueryName)->setResult(logFields(), std::move(rows));
    report->prepare(locale);
    return report;
}

} // namespace reports::testing
