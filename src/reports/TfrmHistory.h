#pragma once

#include "reports/engine/Report.h"
#include "widgets/Form.h"

#include <memory>

namespace reports {

// The fixed layout of the document history report, built in code; it holds
// the report and is never shown as a window of its own.
class TfrmHistory : public widgets::Form {
    Q_OBJECT
public:
    explicit TfrmHistory(QWidget* parent = nullptr);
    ~TfrmHistory() override;

    // The fixed layout over the log rows of one document, prepared: sets
    // the log query's document number, opens the query and lays out the pages.
    std::unique_ptr<Report> prepareQuickRep1(int documentNo);
    // Previews the history of one document; returns once the preview has closed.
    void PreviewHistory(int documentNo);
};

extern TfrmHistory* frmHistory;

} // namespace reports
