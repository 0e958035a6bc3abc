#include "documents/windows/TfrmDocumentAdmin.h"

#include "widgets/ContentPanel.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/GradientPanel.h"
#include "widgets/PanelSplitter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace documents {

TfrmDocumentAdmin* frmDocumentAdmin = nullptr;

TfrmDocumentAdmin::TfrmDocumentAdmin(QWidget* parent)
    : widgets::Form(parent),
      RbPanel1(widgets::GradientPanel::titleBand(QStringLiteral("Document Administration"), this)),
      RbPanel2(new QWidget(this)),
      RxSplitter1(new widgets::PanelSplitter(RbPanel2, this)),
      RbPanel5(new widgets::ContentPanel(this)),
      ListView1(new QTreeWidget(RbPanel5)),
      RbPanel3(widgets::GradientPanel::buttonBar(this)),
      psvDialog1(new widgets::FolderBrowseDialog(QStringLiteral("Document Export Folder"), this))
{
    setObjectName(QStringLiteral("frmDocumentAdmin"));
    setWindowTitle(QStringLiteral("Document Administration"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 658);
    setWindowState(Qt::WindowMaximized);

    RbPanel1->setObjectName(QStringLiteral("RbPanel1"));
    RbPanel1->setFixedHeight(45);
    RbPanel2->setObjectName(QStringLiteral("RbPanel2"));
    RbPanel2->setFixedWidth(initialCategoryWidth);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RbPanel5->setObjectName(QStringLiteral("RbPanel5"));
    RbPanel3->setObjectName(QStringLiteral("RbPanel3"));
    psvDialog1->setObjectName(QStringLiteral("psvDialog1"));

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Documents"));
    ListView1->setHeaderLabels({QStringLiteral("Document No"), QStringLiteral("Filename"), QStringLiteral("File Size"),
                                QStringLiteral("Status"), QStringLiteral("Last Accessed"), QStringLiteral("User")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setToolTip(QStringLiteral("Export and open on double-click"));

    auto* listLayout = new QVBoxLayout(RbPanel5);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(ListView1);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(RbPanel2);
    middle->addWidget(RxSplitter1);
    middle->addWidget(RbPanel5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RbPanel1);
    layout->addLayout(middle, 1);
    layout->addWidget(RbPanel3);

    if (!frmDocumentAdmin)
        frmDocumentAdmin = this;
}

TfrmDocumentAdmin::~TfrmDocumentAdmin()
{
    if (frmDocumentAdmin == this)
        frmDocumentAdmin = nullptr;
}

} // namespace documents
