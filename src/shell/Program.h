#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "compact/Edition.h"

namespace data {
class TDataModule1;
}

namespace reports {
class THistoryReport;
}

namespace documents {
class DocumentOperations;
}

namespace shell {

class TfrmMain;
class TfrmSplashscreen;

// The data module and every window of the program, each created once, in
// the order that lets each bind to what it needs: the data module, then the
// main window, then the others as its children (so each opens centred over
// it). The document operations are made with the data module and handed to
// the windows that run them. They all live until this object goes.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    data::TDataModule1& dataModule() const { return *m_dataModule; }
    // The one object every document window runs its operations on.
    documents::DocumentOperations& documentOperations() const { return *m_documentOperations; }
    TfrmMain& mainWindow() const { return *m_main; }
    // The windows in the order they were created, the main window first.
    QList<QWidget*> windows() const;
    // The history report behind the document window's Report button.
    reports::THistoryReport& historyReport() const { return *m_historyReport; }

private:
    std::unique_ptr<data::TDataModule1> m_dataModule;
    std::unique_ptr<reports::THistoryReport> m_historyReport;
    std::unique_ptr<documents::DocumentOperations> m_documentOperations;
    std::unique_ptr<TfrmMain> m_main;
    QList<QPointer<QWidget>> m_windows;
};

// Processes events until the splash screen's timer has fired; closing the
// splash screen does not end the wait sooner.
void waitForSplash(const TfrmSplashscreen& splash);

// The compact edition's frame measures, when the program runs as it.
void useEditionLook();

// The program as the given edition: splash screen, the data module and
// windows, and the main window's event loop. Returns the exit code.
int runTessivar(int argc, char** argv, compact::Edition edition = compact::Edition::Full);

} // namespace shell
