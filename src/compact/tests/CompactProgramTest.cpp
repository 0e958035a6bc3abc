// The compact program's windows, driven headless as its user would, over a
// fresh SQLite vault per test.

#include "admin/TfrmAECategory.h"
#include "admin/TfrmAdminCategory.h"
#include "admin/TfrmAEUser.h"
#include "admin/TfrmAdminUser.h"
#include "admin/TfrmAdministration.h"
#include "compact/Edition.h"
#include "documents/windows/TfrmDocumentSearchList.h"
#include "documents/windows/TfrmFindInput.h"
#include "documents/windows/TfrmImportDocList.h"
#include "documents/windows/tests/DocumentWindowFixture.h"
#include "reports/preview/ReportPreview.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmSettings2.h"
#include "widgets/CheckListView.h"
#include "widgets/FolderEdit.h"
#include "widgets/GradientPanel.h"
#include "widgets/PanelSplitter.h"
#include "widgets/PictureButton.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QListView>
#include <QTreeView>

#include <zlib.h>

namespace {

using Kind = platform::ScriptedDialogs::Kind;

// Scans every widget the application has and returns the first top-level window whose object name
// matches, or null. Windows the fixture has built are found this way even while hidden.
QWidget* windowNamed(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() && widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

} // namespace

// Each test gets its own DocumentWindowFixture over a fresh SQLite vault, built in init and
// destroyed in cleanup. The member f owns it.
class CompactProgramTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DocumentWindowFixture> f;

    // Looks only inside the document window. A failed lookup records a failure named after the
    // button and leaves press, not the calling test.
    void press(const char* buttonName)
    {
        auto* button = f->window().findChild<QPushButton*>(QLatin1String(buttonName));
        QVERIFY2(button, buttonName);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Chooses Letters, adds one written file through the window and reads the document number from
    // the last list row. This relies on the new document being listed last.
    int addNew(const QString& fileName)
    {
        f->clickCategory(QStringLiteral("Letters"));
        f->addThroughWindow({f->writeFile(fileName, "content of " + fileName.toUtf8())});
        const int row = f->list().rowCount() - 1;
        return f->list().text(row, documents::DocumentListModel::DocumentNo).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The edition is chosen before the look and the application font are applied, so both
        // calls run under the compact edition.
        compact::setEdition(compact::Edition::Compact);
        shell::useEditionLook();
        widgets::applyApplicationFont();
    }
    void init()
    {
        // A test that started the full program leaves no trace in the next.
        compact::setEdition(compact::Edition::Compact);
        f = std::make_unique<DocumentWindowFixture>(data::Provider::SQLite);
    }
    void cleanup()
    {
        // The preview action can capture a test's locals, such as pages, so it is cleared before
        // the next test runs. Only then is the fixture released.
        reports::setPreviewOpenedAction({});
        f.reset();
    }

    // The fixture built the document and history windows, yet the two search window pointers
    // stayed null.
    void noSearchWindowsAreCreated()
    {
        QVERIFY(!documents::frmFindInput);
        QVERIFY(!documents::frmDocumentSearchList);
        QVERIFY(windowNamed(QStringLiteral("frmDocumentAdmin")));
        QVERIFY(windowNamed(QStringLiteral("frmHistory")));
    }

    void windowSizes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("clientSize");
        // Each expected size matches a size in compactLook. It is compared with the whole widget's
        // size.
        QTest::newRow("main window") << QStringLiteral("frmMain") << QSize(445, 229);
        QTest::newRow("administration menu") << QStringLiteral("frmAdministration") << QSize(523, 227);
        QTest::newRow("user list") << QStringLiteral("frmAdminUser") << QSize(696, 459);
        QTest::newRow("add/edit user") << QStringLiteral("frmAEUser") << QSize(259, 286);
    }
    void windowSizes()
    {
        QFETCH(QString, window);
        QFETCH(QSize, clientSize);
        QWidget* widget = windowNamed(window);
        QVERIFY(widget);
        QCOMPARE(widget->size(), clientSize);
    }

    void frameMeasures_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size");
        // The first five sizes match compactLook's buttonSize and largeButtonSize. The import
        // list's 115 x 25 is that window's own width.
        QTest::newRow("ordinary button") << QStringLiteral("frmMain") << QStringLiteral("btnExit") << QSize(75, 25);
        QTest::newRow("main window's large button")
            << QStringLiteral("frmMain") << QStringLiteral("btnDocumentAccess") << QSize(185, 71);
        QTest::newRow("administration menu's large button")
            << QStringLiteral("frmAdministration") << QStringLiteral("btnUserAdmin") << QSize(185, 71);
        QTest::newRow("user list's button")
            << QStringLiteral("frmAdminUser") << QStringLiteral("btnAdd") << QSize(75, 25);
        QTest::newRow("document window's button")
            << QStringLiteral("frmDocumentAdmin") << QStringLiteral("btnSearch") << QSize(75, 25);
        QTest::newRow("import list's wider button, as high as the others")
            << QStringLiteral("frmImportDocList") << QStringLiteral("btnSelectAll") << QSize(115, 25);
    }
    void frameMeasures()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QSize, size);
        QWidget* widget = windowNamed(window);
        QVERIFY(widget);
        auto* found = widget->findChild<QWidget*>(control);
        QVERIFY(found);
        QCOMPARE(found->size(), size);
        // The title band and the button bar of the same window are 45 pixels.
        for (const char* band : {"RbPanel1", "RbPanel3"}) {
            // Only bands the window has are checked. The expected 45 is compactLook's bandHeight,
            // and the font sizes below are its text and title point sizes.
            if (auto* panel = widget->findChild<widgets::GradientPanel*>(QLatin1String(band)))
                QCOMPARE(panel->height(), 45);
        }
        QCOMPARE(widgets::textFont().pointSize(), 8);
        QCOMPARE(widgets::titleFont().pointSize(), 22);
        QVERIFY(widgets::titleFont().bold());
    }

    // plainLoginWindows: the buttons are Login and Close, there is no Cancel, the title band is
    // hidden, and the window brush is a conical gradient.
    void loginHasLoginAndCloseWithAccelerators()
    {
        QVERIFY(shell::frmLogin);
        auto* login = shell::frmLogin->findChild<QPushButton*>(QStringLiteral("btnLogin"));
        auto* close = shell::frmLogin->findChild<QPushButton*>(QStringLiteral("btnClose"));
        QVERIFY(login && close);
        QCOMPARE(login->text(), QStringLiteral("&Login"));
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        QVERIFY(!shell::frmLogin->findChild<QPushButton*>(QStringLiteral("btnCancel")));
        // No title band: the window is a bevel on the butterfly background.
        QVERIFY(shell::frmLogin->findChild<widgets::GradientPanel*>(QStringLiteral("RbPanel1"))->isHidden());
        QCOMPARE(shell::frmLogin->palette().brush(QPalette::Window).style(), Qt::ConicalGradientPattern);
    }

    void closeCancelsTheLogin()
    {
        // A name is typed first, so Close still cancels with input present. The window hides and
        // LoginSucceeded stays false.
        shell::frmLogin->show();
        shell::frmLogin->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("ada"));
        QTest::mouseClick(shell::frmLogin->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        QVERIFY(!shell::frmLogin->isVisible());
        QVERIFY(!f->main().LoginSucceeded);
    }

    void mainWindowClosesWithoutWritingTheCategoryWidth()
    {
        // Both the category width and the report switch are in the file, and the compact program
        // must ignore both.
        const QByteArray options = "[General settings]\nCategory Width=333\n[Export After Preview]\nExport Report=1\n";
        f->writeOptions(options);
        f->logIn(f->ada, 1);
        QCOMPARE(f->window().RbPanel2->width(), 201);
        // A no-op replaces the end action, so FormClose runs without ending the test process.
        f->main().endProgram = [] {};
        f->main().FormClose();
        QFile file(f->optionsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A byte-for-byte match shows that closing wrote nothing. The panel width above was 201
        // despite the 333 in the file.
        QCOMPARE(file.readAll(), options);
        QVERIFY(f->dialogs().shownMessages().isEmpty());
    }

    void loadOptionsReadsOnlyTheExportPathKeys()
    {
        // All four [Export Path] keys are read. Export Report=1 and Category Width=333 are
        // ignored, as the asserts on ExportReportAfterPreview and the 201-pixel panel show.
        f->writeOptions("[Export Path]\nPath=/srv/own\nPath Index=4\nDelete on export=1\nDouble Click=1\n"
                        "[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=333\n");
        f->logIn(f->ada, 1);
        const shell::TfrmMain& main = f->main();
        QCOMPARE(main.ExportPath, QStringLiteral("/srv/own"));
        QCOMPARE(int(main.ExportPathIndex), 4);
        QVERIFY(main.DeleteOnImport);
        QVERIFY(main.OpenOnDoubleClick);
        QVERIFY(!main.ExportReportAfterPreview);
        QCOMPARE(f->window().RbPanel2->width(), 201);
        // The tooltip follows the Double Click=1 that was just read.
        QCOMPARE(f->window().ListView1->toolTip(), QStringLiteral("Export and open on double-click"));
    }

    void preferencesHaveNoExportReportSwitch()
    {
        QVERIFY(shell::frmSettings2);
        // The switch is absent both as a member and as a child widget.
        QVERIFY(!shell::frmSettings2->chkExportReport);
        QVERIFY(!shell::frmSettings2->findChild<QCheckBox*>(QStringLiteral("chkExportReport")));
        QStringList switches;
        for (const QCheckBox* box : shell::frmSettings2->findChildren<QCheckBox*>())
            switches << box->accessibleName();
        // The check boxes are sorted by accessible name, so child order does not matter.
        switches.sort();
        QCOMPARE(switches, strings({"Delete original file on import", "Open document on double-click (Direct access)"}));
    }

    // A file as the full program leaves it; the compact Save rewrites the
    // four [Export Path] values in place and no other byte.
    void preferencesSaveKeepsTheFullProgramsSections_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The first row rewrites values in place. The second keeps CRLF line ends, a comment,
        // reordered keys and an unknown key. The third appends a new section at the end. Choosing
        // the custom folder gives Path Index 4 in every expected row.
        QTest::newRow("as the full program writes it")
            << QByteArray("[Export Path]\nPath=/srv/full\nPath Index=2\nDelete on export=0\nDouble Click=0\n"
                          "[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=333\n")
            << QByteArray("[Export Path]\nPath=/srv/compact\nPath Index=4\nDelete on export=1\nDouble Click=1\n"
                          "[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=333\n");
        QTest::newRow("Windows line ends, comments and keys of its own")
            << QByteArray("; Tessivar options\r\n[General settings]\r\nCategory Width=412\r\nTheme=dark\r\n\r\n"
                          "[Export Path]\r\nDouble Click=0\r\nPath=C:\\Exports\r\nOther=kept\r\nPath Index=4\r\n"
                          "Delete on export=0\r\n[Export After Preview]\r\nExport Report=0\r\n")
            << QByteArray("; Tessivar options\r\n[General settings]\r\nCategory Width=412\r\nTheme=dark\r\n\r\n"
                          "[Export Path]\r\nDouble Click=1\r\nPath=/srv/compact\r\nOther=kept\r\nPath Index=4\r\n"
                          "Delete on export=1\r\n[Export After Preview]\r\nExport Report=0\r\n");
        QTest::newRow("no [Export Path] yet: added at the end")
            << QByteArray("[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=250\n")
            << QByteArray("[Export After Preview]\nExport Report=1\n[General settings]\nCategory Width=250\n"
                          "[Export Path]\nPath=/srv/compact\nPath Index=4\nDelete on export=1\nDouble Click=1\n");
    }
    void preferencesSaveKeepsTheFullProgramsSections()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        f->writeOptions(before);
        f->logIn(f->ada, 1);
        shell::TfrmSettings2& preferences = *shell::frmSettings2;
        bool shown = false;
        // The modal show is replaced by a lambda that acts as the user inside the dialog and ends
        // with Save. The flag proves the settings button went through this path.
        f->main().showModal = [&](QDialog& dialog) {
            shown = true;
            dialog.show();
            preferences.radCustom->click();
            preferences.dirCustom->edit->clear();
            QTest::keyClicks(preferences.dirCustom->edit, QStringLiteral("/srv/compact"));
            preferences.chkDeleteImport->setChecked(true);
            preferences.chkDoubleClick->setChecked(true);
            preferences.btnSave->click();
        };
        QTest::mouseClick(f->main().btnSettings2, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(f->dialogs().shownMessages().isEmpty());
        QVERIFY(!preferences.isVisible());
        QFile file(f->optionsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must equal the expected bytes exactly. Anything else written or reordered fails
        // the test.
        QCOMPARE(file.readAll(), after);
        // In effect at once; the full program's report switch is not the
        // compact program's, whatever the file says.
        QCOMPARE(f->main().ExportPath, QStringLiteral("/srv/compact"));
        QVERIFY(f->main().OpenOnDoubleClick);
        QVERIFY(!f->main().ExportReportAfterPreview);
    }

    void documentWindowButtonBar()
    {
        f->logIn(f->ada, 1);
        // The order is left to right. Each x must be greater than the previous one, so the bar's
        // order is checked, not just its members.
        const QList<QPair<const char*, const char*>> expected = {
            {"btnIn", "Import"},  {"btnOut", "Export"},    {"btnNew", "New"},         {"btnHistory", "Report..."},
            {"btnVC", "History"}, {"btnSearch", "Search"}, {"btnRefresh", "Refresh"}, {"btnClose", "Close"}};
        int previousLeft = -1;
        for (const auto& [name, caption] : expected) {
            auto* button = f->window().RbPanel3->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QLatin1String(caption));
            QVERIFY2(button->x() > previousLeft, name);
            previousLeft = button->x();
        }
        QVERIFY(!f->window().RxSplitter1->isVisible());
        // Only Close follows the right edge.
        const int refreshLeft = f->window().btnRefresh->x();
        // Shrinking by 40 and rearranging moves only Close, which stays 100 pixels left of the
        // right edge. Refresh keeps its earlier x.
        f->window().resize(f->window().width() - 40, f->window().height());
        f->window().ArrangeButtons();
        QCOMPARE(f->window().btnClose->x(), f->window().width() - 100);
        QCOMPARE(f->window().btnRefresh->x(), refreshLeft);
    }

    void askForACategory_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("closeAndReopenFirst");
        QTest::newRow("Refresh before a category was chosen") << QStringLiteral("btnRefresh") << false;
        QTest::newRow("Refresh after reopening") << QStringLiteral("btnRefresh") << true;
        QTest::newRow("New after reopening") << QStringLiteral("btnNew") << true;
    }
    void askForACategory()
    {
        QFETCH(QString, button);
        QFETCH(bool, closeAndReopenFirst);
        f->logIn(f->ada, 1);
        // A chosen category shows DBText1. Close then forgets it, so after reopening DBText1 is
        // hidden and the button must ask again.
        if (closeAndReopenFirst) {
            f->clickCategory(QStringLiteral("Letters"));
            QVERIFY(f->window().DBText1->isVisible());
            press("btnClose");
            QVERIFY(!f->window().isVisible());
            f->window().show();
            QVERIFY(QTest::qWaitForWindowExposed(&f->window()));
            QVERIFY(!f->window().DBText1->isVisible());
        }
        f->dialogs().clear();
        press(button.toLatin1().constData());
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Select Category To Continue."));
        // Exactly one dialog means the question was the only thing shown.
        QCOMPARE(f->dialogs().shown().size(), 1);
    }

    void refreshRebuildsTheListOnly()
    {
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        // Added straight to the vault after the list was built, so only a Refresh can bring it
        // into the list.
        f->addDocument(f->letters, QStringLiteral("late.txt"), QStringLiteral("IN"), QStringLiteral("1 KB"), f->ada);
        f->dialogs().clear();
        press("btnRefresh");
        // No dialog appears: a category is already chosen, so Refresh does not ask and rebuilds
        // the list.
        QVERIFY(f->dialogs().shown().isEmpty());
        QVERIFY(f->column(documents::DocumentListModel::Filename).contains(QStringLiteral("late.txt")));
    }

    void reportOnANewDocumentPreviewsItsNewFileRow()
    {
        f->logIn(f->ada, 1);
        // A document added through the window has a single log row, its New File entry.
        const int documentNo = addNew(QStringLiteral("plan.txt"));
        QVERIFY(f->clickDocument(documentNo));
        int pages = 0;
        // Counts the preview's pages and closes it, so the test never waits on an open preview.
        reports::setPreviewOpenedAction([&pages](reports::ReportPreview& preview) {
            pages = preview.pageCount();
            preview.close();
        });
        f->dialogs().clear();
        press("btnHistory");
        // No message appears: Report has no NEW test, and a fresh document's history previews at
        // once.
        QVERIFY(f->dialogs().shownMessages().isEmpty());
        QCOMPARE(pages, 1);
        // The program opened the log query for the fixed layout.
        const data::StoredProcedure& log = f->dm().usp_q_Document_Log;
        QVERIFY(log.isActive());
        QCOMPARE(log.recordCount(), 1);
        QVERIFY(log.valueAt(0, log.fieldIndex(QStringLiteral("Log_Description")))
                    .toString()
                    .startsWith(QStringLiteral("New File:")));
    }

    void reportWithoutASelectedDocument()
    {
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        press("btnHistory");
        // A category is chosen but no document is, so Report asks for a document.
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Please select which document's history to view."));
    }

    void searchShowsWhatItFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Matches are by part of the name: "budg" finds budget.xls, "b" finds budget.xls and
        // bills.txt but not memo.txt, and "zzz" finds none. The text follows foundDocumentsText.
        QTest::newRow("one document found")
            << QStringLiteral("budg") << QStringLiteral("Found 1 document(s).\nLetters: budget.xls");
        QTest::newRow("two documents found")
            << QStringLiteral("b") << QStringLiteral("Found 2 document(s).\nLetters: budget.xls\nLetters: bills.txt");
        QTest::newRow("nothing found") << QStringLiteral("zzz") << QStringLiteral("No document found.");
    }
    void searchShowsWhatItFound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        f->logIn(f->ada, 1);
        f->addDocument(f->letters, QStringLiteral("budget.xls"), QStringLiteral("IN"), QStringLiteral("1 KB"), f->ada);
        f->addDocument(f->letters, QStringLiteral("bills.txt"), QStringLiteral("IN"), QStringLiteral("1 KB"), f->ada);
        f->addDocument(f->letters, QStringLiteral("memo.txt"), QStringLiteral("IN"), QStringLiteral("1 KB"), f->ada);
        f->dialogs().clear();
        // The answer is queued before the click. The input box takes it, and the information box
        // follows as the second dialog.
        f->dialogs().answerNextInputText(typed);
        press("btnSearch");
        const auto shown = f->dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Kind::InputText);
        QCOMPARE(shown[0].title, QStringLiteral("Search for document"));
        QCOMPARE(shown[0].text, QStringLiteral("Please enter document name to search for"));
        QCOMPARE(shown[1].icon, platform::MessageIcon::Information);
        QStringList lines = shown[1].text.split(QLatin1Char('\n'));
        QStringList expected = message.split(QLatin1Char('\n'));
        // The search's own order is not this test's concern.
        std::sort(lines.begin() + qMin<qsizetype>(1, lines.size()), lines.end());
        std::sort(expected.begin() + qMin<qsizetype>(1, expected.size()), expected.end());
        QCOMPARE(lines, expected);
    }

    void cancelledSearchShowsNothing()
    {
        f->logIn(f->ada, 1);
        f->dialogs().clear();
        // A null answer is a cancelled input box. Only that box is shown, and the find query is
        // never opened.
        f->dialogs().answerNextInputText(std::nullopt);
        press("btnSearch");
        QCOMPARE(f->dialogs().shown().size(), 1);
        QVERIFY(!f->dm().usp_q_Find_Document.isActive());
    }

    void categoriesInTheTablesOrder()
    {
        f->logIn(f->ada, 1);
        QAbstractItemModel* model = f->window().DBLookupListBox1->model();
        QStringList listed;
        // Reads through the list box's model column. The fixture's insertion order must come back
        // unchanged.
        for (int row = 0; row < model->rowCount(); ++row)
            listed << model->index(row, f->window().DBLookupListBox1->modelColumn()).data().toString();
        // Added as Plans, Letters, Archive: not alphabetical.
        QCOMPARE(listed, strings({"Plans", "Letters", "Archive"}));
    }

    void userListRefreshGoesToTheFirstRow()
    {
        f->logIn(f->ada, 1);
        admin::TfrmAdminUser& users = *admin::frmAdminUser;
        users.show();
        QVERIFY(QTest::qWaitForWindowExposed(&users));
        const QSize designSize = users.size();
        data::TableDataset& table = f->dm().adotUser;
        QVERIFY(table.recordCount() >= 2);
        // Moves to the last record, so a return to row 0 can only come from Refresh. At least two
        // users are required for that to show.
        table.moveTo(table.recordCount() - 1);
        QTest::mouseClick(users.btnRefresh, Qt::LeftButton);
        QCOMPARE(table.currentRow(), 0);
        // The window keeps its size, and the grid keeps its 297-pixel height.
        QCOMPARE(users.size(), designSize);
        QCOMPARE(users.DBGrid1->height(), 297);
        users.close();
    }

    void administrationGridsFitTheirColumns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("user list") << QStringLiteral("frmAdminUser");
        QTest::newRow("category list") << QStringLiteral("frmAdminCategory");
    }
    void administrationGridsFitTheirColumns()
    {
        QFETCH(QString, window);
        f->logIn(f->ada, 1);
        auto* list = qobject_cast<QDialog*>(windowNamed(window));
        QVERIFY(list);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        auto* grid = list->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        // A horizontal maximum of 0 means every column fits the visible width.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        list->close();
    }

    void categoryEditLabelIsLeftOut()
    {
        QVERIFY(admin::frmAECategory);
        // Checked on the window as built, without showing it. The label starts hidden.
        auto* label = admin::frmAECategory->findChild<QLabel*>(QStringLiteral("Label3"));
        QVERIFY(label);
        QVERIFY(label->isHidden());
    }

    // Document content of about 200 KB that compresses as text does.
    static QByteArray textContent(const char* seed)
    {
        QByteArray content;
        for (int line = 0; content.size() < 200000; ++line)
            content += QByteArray(seed) + " line " + QByteArray::number(line * 7919 % 1000) + ": " +
                       QByteArray("the quick brown fox ").repeated(1 + line % 5) + '\n';
        return content;
    }

    // The document's container as stored, checked to be in the given
    // program's level and to inflate to content with stock zlib.
    void verifyStoredContainer(int documentNo, compact::Edition writer, const QByteArray& content)
    {
        data::StoredProcedure& query = f->dm().usp_q_Document_Container;
        // Closed before the parameter is set, so opening runs with the new document number. Closed
        // again once the container is read.
        query.close();
        query.setParam(data::params::usp_q_Document_Container::ii_Document_No, documentNo);
        query.open();
        const QByteArray container = query.value(QStringLiteral("Document_Container")).toByteArray();
        query.close();
        // The zlib header's two bytes record the level class the writer used, which tells the
        // compact writer from the full one.
        QCOMPARE(container.left(2).toHex(), writer == compact::Edition::Compact ? QByteArray("7801")
                                                                                : QByteArray("78da"));
        // One spare byte means output longer than the content cannot fit, so uncompress fails
        // instead of truncating. The buffer is then cut to the size actually inflated.
        QByteArray inflated(content.size() + 1, '\0');
        uLongf inflatedSize = uLongf(inflated.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedSize,
                            reinterpret_cast<const Bytef*>(container.constData()), uLong(container.size())),
                 Z_OK);
        inflated.truncate(qsizetype(inflatedSize));
        QVERIFY(inflated == content);
    }

    // The program, started anew as edition, logged in with Letters chosen.
    void startAs(compact::Edition edition)
    {
        // Rebuilds the program in the given edition. Windows the document window opens modally are
        // only shown, so the test keeps control.
        f->restartAs(edition);
        f->window().showModal = [](QDialog& window) { window.show(); };
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
    }

    // Export of the document into folder through the document window; the
    // written file's bytes.
    QByteArray exportThroughWindow(int documentNo, const QString& folder)
    {
        // Sentinel texts stand in for failures, so the caller's QCOMPARE reports which step went
        // wrong.
        if (!f->clickDocument(documentNo) || !QDir().mkpath(folder))
            return "(not exported)";
        // The folder answer is queued before Export asks for it.
        f->dialogs().answerNextBrowseFolder(folder);
        f->window().btnOut->click();
        if (!f->progressClosed())
            return "(still exporting)";
        // The file is written under its stored name inside the chosen folder.
        QFile exported(folder + QStringLiteral("/crossing.txt"));
        return exported.open(QIODevice::ReadOnly) ? exported.readAll() : QByteArray("(no file)");
    }

    // One program adds a document and the other exports it, edits it and
    // checks it in; the first exports that. Each program writes at its own
    // level, and each reads the other's content byte for byte.
    void containersCrossBetweenThePrograms_data()
    {
        QTest::addColumn<compact::Edition>("first");
        QTest::addColumn<compact::Edition>("second");
        QTest::newRow("added by the compact program, checked in by the full one")
            << compact::Edition::Compact << compact::Edition::Full;
        QTest::newRow("added by the full program, checked in by the compact one")
            << compact::Edition::Full << compact::Edition::Compact;
    }
    void containersCrossBetweenThePrograms()
    {
        QFETCH(compact::Edition, first);
        QFETCH(compact::Edition, second);
        const QByteArray added = textContent("added");
        const QByteArray edited = textContent("edited");

        // The first program adds the document and its container is checked at that program's
        // level.
        startAs(first);
        f->addThroughWindow({f->writeFile(QStringLiteral("source/crossing.txt"), added)});
        QVERIFY(f->progressClosed());
        // The document number is the first one listed in Letters.
        const int number = f->documentsIn(f->letters).first();
        verifyStoredContainer(number, first, added);

        startAs(second);
        const QString checkedOut = f->work.filePath(QStringLiteral("out"));
        // The second program exports the document into out and gets the added bytes back
        // unchanged.
        QCOMPARE(exportThroughWindow(number, checkedOut), added);
        // The exported file is overwritten with the edited content. Import lists it as the one
        // row, selects it and checks it in.
        f->writeFile(QStringLiteral("out/crossing.txt"), edited);
        f->window().btnIn->click();
        documents::TfrmImportDocList& imports = *documents::frmImportDocList;
        QVERIFY(imports.isVisible());
        QCOMPARE(imports.ListView1->rowCount(), 1);
        imports.btnSelectAll->click();
        imports.btnIn->click();
        QVERIFY(f->progressClosed());
        imports.close();
        QVERIFY(f->dialogs().shownMessages().isEmpty());
        // The check-in leaves the document IN, and the container is rewritten at the second
        // program's level.
        QCOMPARE(f->inspect().document(number).value(1), QStringLiteral("IN"));
        verifyStoredContainer(number, second, edited);

        startAs(first);
        // The first program, restarted, exports into a new folder and reads the second program's
        // container.
        QCOMPARE(exportThroughWindow(number, f->work.filePath(QStringLiteral("again"))), edited);
    }

    void editOnAnEmptyCategoryList()
    {
        f->logIn(f->ada, 1);
        // Above every category's level: the list shows none.
        f->dm().applyCategoryFilter(4);
        admin::TfrmAdminCategory& categories = *admin::frmAdminCategory;
        categories.show();
        QVERIFY(QTest::qWaitForWindowExposed(&categories));
        QVERIFY(f->dm().adotCategory.isEmpty());
        f->dialogs().clear();
        QTest::mouseClick(categories.btnEdit, Qt::LeftButton);
        // Edit shows one information message and leaves the edit window hidden.
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Nothing to Edit."));
        QCOMPARE(f->dialogs().shown().first().icon, platform::MessageIcon::Information);
        QVERIFY(!admin::frmAECategory->isVisible());
        categories.close();
    }

    void selectAllTogglesOnAnEmptyImportList()
    {
        f->logIn(f->ada, 1);
        documents::TfrmImportDocList& imports = *documents::frmImportDocList;
        imports.show();
        QVERIFY(QTest::qWaitForWindowExposed(&imports));
        QCOMPARE(imports.ListView1->rowCount(), 0);
        // The list has no rows, yet each click flips the caption: first to Deselect All, then
        // back.
        QTest::mouseClick(imports.btnSelectAll, Qt::LeftButton);
        QCOMPARE(imports.btnSelectAll->text(), QStringLiteral("Deselect All"));
        QTest::mouseClick(imports.btnSelectAll, Qt::LeftButton);
        QCOMPARE(imports.btnSelectAll->text(), QStringLiteral("Select All"));
        imports.close();
    }
};

// The macro supplies main for this test class.
DOCUMENT_WINDOW_TEST_MAIN(CompactProgramTest)
#include "CompactProgramTest.moc"
