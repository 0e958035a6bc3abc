#pragma once

#include <QString>

namespace data {
class TDataModule1;
}

namespace reports {

class ReportQuery;

// Runs a report's query datasets over the data module's own connection:
// each names one of the vault's query procedures, whose declaration the data
// module holds; the rows are read once and kept on the client (read-only).
class QueryInterface {
public:
    explicit QueryInterface(data::TDataModule1& dataModule, QString title = {});

    const QString& title() const { return m_title; }

    // Throws platform::Failure when the procedure is unknown or the call fails.
    void open(ReportQuery& query);

private:
    data::TDataModule1& m_dataModule;
    QString m_title;
};

} // namespace reports
