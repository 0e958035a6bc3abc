#pragma once

#include <QSize>
#include <QString>

// Tessivar Compact is an earlier, smaller edition of the same client, built
// from this tree as a second program. Every way it differs from the full
// program is named here, once; the shared windows ask at the few places
// where they differ. Search for a function's name to find its use.
namespace compact {

enum class Edition { Full, Compact };

// Chosen once by the program at start-up, before any window is made; the
// full edition until then.
void setEdition(Edition edition);
Edition edition();
bool isCompact();

// "Tessivar" or "Tessivar Compact".
QString programName();
// "4.0.0.1" or "3.0.2.5", as set in CMake.
QString programVersion();
// "Tessivar 4.0.0.1": what --version prints.
QString versionLine();

// --- What the program has ---------------------------------------------------

// The compact program has no document search windows (TfrmFindInput,
// TfrmDocumentSearchList); its Search asks through the one-line input box.
bool hasSearchWindows();
// Report previews the fixed layout TfrmHistory with the log query opened by
// the program, instead of the history report file with its designer hooks,
// PDF export and "Export Report after Preview" preference.
bool previewsFixedHistoryLayout();
// The administration menu's "Check-outs" button and the document list's
// context menu come with the full program; the compact one works on the same
// vault without them.
bool offersCheckOutManagement();

// --- Look: a smaller frame --------------------------------------------------

struct Look {
    int bandHeight;        // title bands and button bars
    QSize buttonSize;      // ordinary buttons
    QSize largeButtonSize; // main window and administration menu
    QString textFamily;
    int textPointSize;
    QString titleFamily; // stands in for Arial
    int titlePointSize;
    int splashPointSize; // the splash screen's "Loading..." in Arial
    QSize mainWindow;
    QSize administrationMenu;
    QSize userList;
    QSize userEdit;
};
// The compact frame. "MS Sans Serif" has no metric-compatible free font;
// Liberation Sans fits its 8-point layouts without clipping, and stands in
// for Arial too.
const Look& compactLook();
// The client area of a window in the running edition.
QSize mainWindowSize();
QSize administrationMenuSize();
QSize userListSize();
QSize userEditSize();
// The large buttons of the main window and the administration menu: the
// full program's own size, or the compact 185 x 71.
QSize largeButtonSize(QSize fullSize);

// The login and connection settings windows have no panels: a raised bevel
// on a lime-to-green butterfly background, and the login's buttons are
// "&Login" and "&Close".
bool plainLoginWindows();

// --- Behaviour ------------------------------------------------------------------

// The category panel width, [General settings] Category Width: the full
// program reads it after the login and writes it from the preferences' Save
// and on closing the main window; the compact one neither reads nor writes
// it, its category panel is 201 pixels, fixed, and closing the main window
// writes nothing.
bool keepsCategoryWidth();
// The preference "Export Report after Preview", [Export After Preview]
// Export Report: the full program's preferences show its check box, and it
// reads and writes the key; the compact one, whose Report has no PDF export,
// neither shows, reads nor writes it. Either way the entries the other
// program wrote stay in the file untouched.
bool hasExportReportOption();
// The zlib level document containers are written at: 9, best (full), or
// 1, fastest (compact). Either program reads the other's containers.
int containerLevel();
// Categories: alphabetical (full) or in the table's own order (compact).
bool sortsCategories();

// Document window: the compact button bar (Import, Export, New, Report...,
// History, Search, Refresh, Close), only Close moving; Refresh asks for a
// category first and rebuilds only the list; Close forgets the chosen
// category; no focus back after the content history; Report has no
// "NEW" test.
bool compactDocumentWindow();

// User and category lists: activation only clears and focuses the search
// box, Refresh moves to the first row and lets a failure go to the general
// handler, Edit on an empty category list says "Nothing to Edit.".
bool compactAdminLists();
// Add/edit category: the "{ 1 - Highest Level }" label is left out.
bool showsHighestLevelLabel();
// Import list: Select All toggles its caption also with no rows.
bool selectAllTogglesWhenEmpty();

} // namespace compact
