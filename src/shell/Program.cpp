/*
 * Starts the program. It picks the edition, answers the version switch before any application
 * object exists, then sets up the application, the look and the dialogs. It shows the splash until
 * its timer ends, builds ProgramWindows and runs the main window's event loop. ProgramWindows owns
 * the data module, history report, document operations and main window through unique_ptrs; the
 * other windows are children of the main window. Its constructor hands the document windows the
 * shared operations and one of two history hooks, chosen by edition, and its destructor removes
 * the main window first.
 */
#include "shell/Program.h"

#include "admin/TfrmAdminCategory.h"
#include "compact/Edition.h"
#include "admin/TfrmAdminUser.h"
#include "admin/TfrmAdministration.h"
#include "admin/TfrmAECategory.h"
#include "admin/TfrmAEUser.h"
#include "data/DataModule.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "documents/windows/TfrmCheckOuts.h"
#include "documents/windows/TfrmDocumentSearchList.h"
#include "documents/windows/TfrmFindInput.h"
#include "documents/windows/TfrmImportDocList.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "reports/HistoryReport.h"
#include "reports/TfrmHistory.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSettings.h"
#include "shell/TfrmSettings2.h"
#include "shell/TfrmSplashscreen.h"
#include "widgets/TfrmWaiting.h"
#include "widgets/Appearance.h"
#include "widgets/Application.h"
#include "widgets/QtDialogs.h"

#include <QTextStream>
#include <QTimer>

#include <cstring>

namespace shell {

// Members are initialised in declaration order: data module, history report, operations, main
// window. That order is what lets the report and the operations take *m_dataModule here.
ProgramWindows::ProgramWindows()
    : m_dataModule(std::make_unique<data::TDataModule1>()),
      m_historyReport(std::make_unique<reports::THistoryReport>(*m_dataModule)),
      m_documentOperations(std::make_unique<documents::DocumentOperations>(
          *m_dataModule, documents::CompressionLevel(compact::containerLevel()))),
      m_main(std::make_unique<TfrmMain>())
{
    TfrmMain* main = m_main.get();
    // These pointers catch windows made inside the list below, so they can be wired after it. Each
    // window is a child of main and goes when main goes.
    documents::TfrmDocumentAdmin* documentWindow = nullptr;
    documents::TfrmDocContainerHis* historyWindow = nullptr;
    documents::TfrmImportDocList* importWindow = nullptr;
    widgets::TfrmWaiting* progressWindow = nullptr;
    // A braced list is evaluated in order: the windows are made in this one.
    m_windows = {main,
                 new TfrmLogin(main),
                 new TfrmSettings(main),
                 new admin::TfrmAdministration(main),
                 new admin::TfrmAdminUser(main),
                 new admin::TfrmAdminCategory(main),
                 new admin::TfrmAEUser(main),
                 new admin::TfrmAECategory(main),
                 documentWindow = new documents::TfrmDocumentAdmin(main),
                 new reports::TfrmHistory(main),
                 historyWindow = new documents::TfrmDocContainerHis(main),
                 importWindow = new documents::TfrmImportDocList(main),
                 new TfrmSettings2(main),
                 progressWindow = new widgets::TfrmWaiting(main)};
    // The two search windows are appended after the fixed list, so windows() reports them last.
    if (compact::hasSearchWindows())
        m_windows << new documents::TfrmFindInput(main) << new documents::TfrmDocumentSearchList(main);
    // Only one of the two hooks is set. Either the document window previews through the global
    // history window, which throws a Failure if that window is absent, or it shows the report
    // object owned here.
    if (compact::previewsFixedHistoryLayout()) {
        documentWindow->PreviewFixedHistory = [](int documentNo) {
            if (!reports::frmHistory)
                throw platform::Failure(QStringLiteral("The window frmHistory has not been created."));
            reports::frmHistory->PreviewHistory(documentNo);
        };
    } else {
        // The raw report pointer stays valid for the windows' whole life, because the destructor
        // resets m_main before m_historyReport.
        documentWindow->ShowHistoryReport = [report = m_historyReport.get()](const QString& documentNo,
                                                                             const QString& fileName) {
            report->Show(documentNo, fileName);
        };
    }
    documentWindow->useOperations(*m_documentOperations);
    historyWindow->useOperations(*m_documentOperations);
    importWindow->useOperations(*m_documentOperations);
    // Outside the windows' fixed list: a later addition, reached only from
    // the full program's administration menu (the compact menu keeps its
    // two buttons).
    auto* checkOutsWindow = new documents::TfrmCheckOuts(main);
    checkOutsWindow->useOperations(*m_documentOperations);
    // The check-outs entry is offered only when the administration window exists and the edition
    // allows it. The QPointer turns a call made after the window is gone into nothing.
    if (admin::frmAdministration && compact::offersCheckOutManagement())
        admin::frmAdministration->offerCheckOuts([checkOutsWindow = QPointer(checkOutsWindow)] {
            if (checkOutsWindow)
                checkOutsWindow->exec();
        });
    // The progress window asks through this whether the document window's OperationFinished member
    // is set. It gets false once the document window has been destroyed.
    progressWindow->OperationFinished = [documentWindow = QPointer(documentWindow)] {
        return documentWindow && documentWindow->OperationFinished;
    };
}

ProgramWindows::~ProgramWindows()
{
    // The windows go with the main window, before the data module they use.
    m_main.reset();
    // The report and the operations were made with a reference to the data module, so they are
    // reset before it.
    m_historyReport.reset();
    m_documentOperations.reset();
    m_dataModule.reset();
}

// Windows already deleted come back as null entries rather than being dropped, so positions keep
// the creation order.
QList<QWidget*> ProgramWindows::windows() const
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_windows)
        windows.append(window.data());
    return windows;
}

void waitForSplash(const TfrmSplashscreen& splash)
{
    // WaitForMoreEvents blocks between events instead of spinning. The loop ends only when Timer1
    // is no longer active.
    while (splash.Timer1->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void useEditionLook()
{
    // The full edition keeps the frame metrics the widgets start with.
    if (!compact::isCompact())
        return;
    const compact::Look& look = compact::compactLook();
    widgets::FrameMetrics metrics;
    metrics.bandHeight = look.bandHeight;
    metrics.buttonSize = look.buttonSize;
    metrics.textFamily = look.textFamily;
    metrics.textPointSize = look.textPointSize;
    metrics.titleFamily = look.titleFamily;
    metrics.titlePointSize = look.titlePointSize;
    widgets::setFrameMetrics(metrics);
}

int runTessivar(int argc, char** argv, compact::Edition edition)
{
    // Set first, so every compact:: query made from here on answers for this edition.
    compact::setEdition(edition);
    // Answered before the application starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        // Any position counts: `prog --foo -v` prints the version line and returns 0 without
        // building the application.
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            QTextStream(stdout) << compact::versionLine() << '\n';
            return 0;
        }
    }
    widgets::Application application(argc, argv);
    QApplication::setApplicationName(compact::programName());
    QApplication::setApplicationVersion(compact::programVersion());
    useEditionLook();
    widgets::applyApplicationFont();
    // Installed before any window exists, so platform::dialogs() calls made by window code go
    // through widgets::QtDialogs.
    platform::installDialogs(std::make_unique<widgets::QtDialogs>());

    auto splash = std::make_unique<TfrmSplashscreen>();
    splash->show();
    // Repainted at once, so the splash is drawn before the wait begins.
    splash->repaint();
    waitForSplash(*splash);

    // The splash is hidden only after every window has been built, and destroyed before the main
    // window shows.
    ProgramWindows windows;
    splash->hide();
    splash.reset();

    windows.mainWindow().show();
    // The loop ends when the main window's endProgram callback quits the application, which
    // FormClose calls.
    return QApplication::exec();
}

} // namespace shell
