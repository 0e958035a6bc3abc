#pragma once

#include <QString>

namespace settings {

// What the main window keeps for the whole run: whether to connect at its
// next activation, who is logged in at which security level, and the
// user's options. Other windows read it through mainState().
struct LoginState {
    bool ReconnectPending = true;
    qint32 LoggedInUserID = 0;
    qint16 UserSecurityLevel = 0;
    bool LoginSucceeded = false;
    QString ExportPath;
    quint8 ExportPathIndex = 0;
    bool DeleteOnImport = false;
    bool OpenOnDoubleClick = false;
    bool ExportReportAfterPreview = false;
};

// The main window's state, or nullptr while there is no main window.
LoginState* mainState();
// The main window registers its state here when it is created and clears it
// when it goes.
void setMainState(LoginState* state);

} // namespace settings
