/*
 * Builds and previews the history report of one document. prepareQuickRep1 reruns the data
 * module's log procedure for the document number, copies every result row into the history
 * layout's query and lays out the pages; PreviewHistory shows them and waits. The first form
 * constructed registers itself as frmHistory and clears it when destroyed.
 */
#include "reports/TfrmHistory.h"

#include "data/DataModule.h"
#include "platform/Failure.h"
#include "reports/engine/HistoryLayout.h"
#include "reports/preview/ReportPreview.h"

namespace reports {

TfrmHistory* frmHistory = nullptr;

TfrmHistory::TfrmHistory(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Document History"));
    if (!frmHistory)
        frmHistory = this;
}

TfrmHistory::~TfrmHistory()
{
    if (frmHistory == this)
        frmHistory = nullptr;
}

std::unique_ptr<Report> TfrmHistory::prepareQuickRep1(int documentNo)
{
    if (!data::DataModule1)
        throw platform::Failure(QStringLiteral("The data module has not been created."));
    data::StoredProcedure& log = data::DataModule1->usp_q_Document_Log;
    log.close();
    log.setParam(1, documentNo);
    log.open();

    auto report = std::make_unique<Report>(historyLayout());
    QList<data::Row> rows;
    for (int row = 0; row < log.recordCount(); ++row) {
        data::Row values;
        for (int column = 0; column < log.fields().size(); ++column)
            values.append(log.valueAt(row, column));
        rows.append(values);
    }
    report->query(historyQueryName)->setResult(log.fields(), rows);
    report->prepare();
    return report;
}

void TfrmHistory::PreviewHistory(int documentNo)
{
    // The report stays alive while the preview runs, since it is destroyed only after
    // previewUntilClosed returns.
    const std::unique_ptr<Report> report = prepareQuickRep1(documentNo);
    previewUntilClosed(*report, windowTitle());
}

} // namespace reports
