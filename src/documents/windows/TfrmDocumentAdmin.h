#pragma once

#include "widgets/Form.h"

class QTreeWidget;

namespace widgets {
class ContentPanel;
class FolderBrowseDialog;
class GradientPanel;
class PanelSplitter;
} // namespace widgets

namespace documents {

// The document administration window: categories on the left, the chosen
// category's documents on the right, the document operations along the
// bottom. Opens maximized; created once and kept for the whole run.
class TfrmDocumentAdmin : public widgets::Form {
    Q_OBJECT
public:
    static constexpr int initialCategoryWidth = 201;

    explicit TfrmDocumentAdmin(QWidget* parent = nullptr);
    ~TfrmDocumentAdmin() override;

    widgets::GradientPanel* RbPanel1;
    // The category panel; its width is fixed until the splitter is dragged.
    QWidget* RbPanel2;
    widgets::PanelSplitter* RxSplitter1;
    widgets::ContentPanel* RbPanel5;
    QTreeWidget* ListView1;
    widgets::GradientPanel* RbPanel3;
    widgets::FolderBrowseDialog* psvDialog1;

    // Cleared when a long operation starts, set when it ends or fails; the
    // progress window closes itself once it sees it set.
    bool OperationFinished = false;
};

extern TfrmDocumentAdmin* frmDocumentAdmin;

} // namespace documents
