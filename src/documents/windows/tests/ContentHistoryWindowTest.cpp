// The content history window, on both backends: opening it for the
// selected document, its list, its refusals, and Export of a version under
// the file name of its log text, refusing names that would leave the folder.

#include "DocumentWindowFixture.h"

#include "documents/operations/FileNames.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmImportDocList.h"
#include "widgets/FolderBrowseDialog.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QFileInfo>
#include <QTableWidget>
#include <QTreeView>

using documents::TfrmDocContainerHis;
using platform::MessageIcon;

namespace {

// Each refusal drives a different path through refusals() before the same checks on messages,
// folder and stored state.
enum class Refusal { NoDocumentSelected, NoVersionSelected, FolderDialogCancelled, VersionNotInQuery };

// Each message gets a prefix for its icon, so a test checks the kind as well as the text; any icon
// other than Information or Error becomes "other: ".
QStringList messagesShown(const platform::ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const auto& shown : dialogs.shownMessages())
        texts << (shown.icon == MessageIcon::Information ? QStringLiteral("information: ")
                  : shown.icon == MessageIcon::Error     ? QStringLiteral("error: ")
                                                         : QStringLiteral("other: ")) +
                     shown.text;
    return texts;
}

} // namespace

// Registering the type lets Refusal be used as a QTest data column.
Q_DECLARE_METATYPE(Refusal)

class ContentHistoryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    // Number of the report document created in init; every version test reads its history.
    int m_document = 0;
    // Export folder for versions, created empty in init so tests can check that nothing was
    // written.
    QString m_versions;

    TfrmDocContainerHis& history() { return *documents::frmDocContainerHis; }

    // report.doc added as "version one", exported to out/, edited to
    // "version two, longer" and checked in, all through the windows.
    void documentWithTwoVersions()
    {
        f->addThroughWindow({f->writeFile(QStringLiteral("source/report.doc"), "version one")});
        m_document = f->documentsIn(f->letters).first();
        // The first export marks the report out and writes out/report.doc; overwriting that file
        // gives the 19-byte second version checked in below.
        exportThroughWindow(QStringLiteral("out"));
        f->writeFile(QStringLiteral("out/report.doc"), "version two, longer");
        f->window().btnIn->click();
        documents::frmImportDocList->btnSelectAll->click();
        documents::frmImportDocList->btnIn->click();
        documents::frmImportDocList->btnClose->click();
        // Field 1 of the document row is its status, and "IN" confirms the check-in was recorded.
        QCOMPARE(f->inspect().document(m_document).value(1), QStringLiteral("IN"));
    }

    void exportThroughWindow(const QString& folder)
    {
        // The folder is created first, because the folder dialog's answer is only a path.
        QDir().mkpath(f->work.filePath(folder));
        QVERIFY(f->clickDocument(m_document));
        f->dialogs().answerNextBrowseFolder(f->work.filePath(folder));
        f->window().btnOut->click();
    }

    // History in the document window for the report, shown without blocking.
    void openHistory()
    {
        QVERIFY(f->clickDocument(m_document));
        // Clearing the dialogs here means later message checks see only what the history window
        // showed.
        f->dialogs().clear();
        history().showForSelectedDocument(f->window());
        QVERIFY(history().isVisible());
    }

    void clickVersion(int row)
    {
        // Unlike selecting a row in a comparison, this only clicks and does not check the
        // selection, so refusals can click a row the query no longer holds.
        QTableWidget* list = history().ListView1;
        const QRect cell = list->visualRect(list->model()->index(row, TfrmDocContainerHis::LogDescription));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QStringList listedRow(int row)
    {
        QStringList texts;
        for (int column = 0; column < history().ListView1->columnCount(); ++column)
            texts << history().ListView1->item(row, column)->text();
        return texts;
    }

    // Gives the version at this row another log text, as another client
    // could have written it.
    void setLogText(int row, const QString& text)
    {
        // Single quotes are doubled to keep the text inside the SQL literal; for example
        // "IN:O'Brien" becomes "IN:O''Brien".
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // The version is matched by the Log_No shown in its row, so the row must already be
        // listed.
        f->inspect().rows(QStringLiteral("UPDATE LogTable SET Log_Description = '%1' WHERE Log_No = %2 "
                                         "RETURNING Log_No")
                              .arg(quoted, history().ListView1->item(row, TfrmDocContainerHis::LogNo)->text()));
    }

    // Everything a version export may change, as text.
    QString vaultState()
    {
        // Joins the document row, the number of log entries and the number of import list entries,
        // so two equal strings mean none of the three changed.
        return f->inspect().document(m_document).join(u'|') + QLatin1Char('#') +
               QString::number(f->inspect().log(m_document).size()) + QLatin1Char('#') +
               QString::number(f->inspect().importList().size());
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        f->window().showModal = [](QDialog& window) { window.show(); };
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        // Every test starts with the report having three log entries, for the add, the export and
        // the check-in, and two listed versions.
        documentWithTwoVersions();
        m_versions = f->work.filePath(QStringLiteral("versions"));
        QDir().mkpath(m_versions);
    }

    void cleanup() { f.reset(); }

    // The versions listed: as added, as checked in; none selected.
    void listsTheVersions()
    {
        openHistory();
        const QList<QStringList> log = f->inspect().rows(
            QStringLiteral("SELECT Log_No FROM LogTable WHERE Document_No = %1 ORDER BY Log_No").arg(m_document));
        QCOMPARE(history().ListView1->rowCount(), 2);
        const QString number = QString::number(m_document);
        // Only the add and the check-in are listed, so row 1 carries the third log number and the
        // export entry is skipped; column 3 is left out of the exact comparisons.
        QCOMPARE(listedRow(0).mid(0, 3), QStringList({log[0].first(), number, QStringLiteral("New File:report.doc")}));
        // Sizes follow the contents: "version one" is 11 bytes and "version two, longer" is 19.
        QCOMPARE(listedRow(0).mid(4), strings({"11 Bytes", "Ada Admin"}));
        QCOMPARE(listedRow(1).mid(0, 3), QStringList({log[2].first(), number, QStringLiteral("IN:report.doc")}));
        QCOMPARE(listedRow(1).mid(4), strings({"19 Bytes", "Ada Admin"}));
        QVERIFY(!listedRow(1).value(TfrmDocContainerHis::LastAccessed).isEmpty());
        QCOMPARE(history().selectedRow(), -1);

        // A row becomes the current version.
        clickVersion(1);
        // Clicking a row moves the history query to that version's record.
        QCOMPARE(f->dm().usp_q_Document_Container_History.value(QStringLiteral("Log_No")).toString(), log[2].first());

        history().btnCloseClick();
        QVERIFY(!history().isVisible());
        // Closing the window also closes the history query.
        QVERIFY(!f->dm().usp_q_Document_Container_History.isActive());
    }

    void refusals_data()
    {
        QTest::addColumn<Refusal>("refusal");
        // Where %1 appears, refusals() replaces it with the log number in row 0, column 0 before
        // comparing.
        QTest::addColumn<QStringList>("messages"); // %1: the first version's log number
        QTest::newRow("history with no document selected")
            << Refusal::NoDocumentSelected << strings({"information: Please select a document."});
        QTest::newRow("export with no version selected")
            << Refusal::NoVersionSelected << strings({"information: Please select which document to export."});
        QTest::newRow("folder dialog cancelled: selection cleared, export asks again")
            << Refusal::FolderDialogCancelled << strings({"information: Please select which document to export."});
        QTest::newRow("selected version no longer in the query")
            << Refusal::VersionNotInQuery << strings({"error: Could not find log number %1"});
    }

    void refusals()
    {
        QFETCH(Refusal, refusal);
        QFETCH(QStringList, messages);
        const QString before = vaultState();
        if (refusal == Refusal::NoDocumentSelected) {
            // Without a selected document, the history window must not open at all.
            f->window().ListView1->clearSelection();
            f->dialogs().clear();
            history().showForSelectedDocument(f->window());
            QVERIFY(!history().isVisible());
        } else {
            openHistory();
        }
        if (refusal == Refusal::NoVersionSelected)
            history().btnOut->click();
        if (refusal == Refusal::FolderDialogCancelled) {
            clickVersion(0);
            // A cancelled folder dialog shows no message but clears the selection, so the second
            // Out click gives the "no version selected" message, the only one expected.
            f->dialogs().answerNextBrowseFolder(QString());
            history().btnOut->click();
            QCOMPARE(history().selectedRow(), -1);
            history().btnOut->click();
        }
        if (refusal == Refusal::VersionNotInQuery) {
            // The history read again for another document meanwhile.
            data::StoredProcedure& query = f->dm().usp_q_Document_Container_History;
            query.close();
            query.setParam(1, m_document + 1000);
            query.open();
            clickVersion(0);
        }

        // When no document was selected the list may be empty; those messages contain no %1.
        if (history().ListView1->rowCount())
            messages.replaceInStrings(QStringLiteral("%1"), history().ListView1->item(0, 0)->text());
        QCOMPARE(messagesShown(f->dialogs()), messages);
        // Whatever the refusal, no file is written and the document, log and import list stay as
        // they were.
        QVERIFY(QDir(m_versions).isEmpty());
        QCOMPARE(vaultState(), before);
    }

    // Export writes the chosen version under the name its log text gives,
    // logs it "Exported from log table:" with status "IN", and lists the
    // file for check-in unless the user has an entry for the document.
    void exportsTheChosenVersion_data()
    {
        QTest::addColumn<bool>("userHasEntry"); // the report is checked out to the user
        QTest::addColumn<QString>("logText");   // empty: the stored "New File:report.doc"
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fileThere"); // a file of that name is in the folder already
        QTest::newRow("no entry: listed for check-in") << false << QString() << QStringLiteral("report.doc") << false;
        QTest::newRow("entry exists: only logged") << true << QString() << QStringLiteral("report.doc") << false;
        QTest::newRow("replaces a file of that name") << false << QString() << QStringLiteral("report.doc") << true;
        QTest::newRow("log text without ':' or '\\' is the name")
            << false << QStringLiteral("plainname.txt") << QStringLiteral("plainname.txt") << false;
        QTest::newRow("log text with a Windows path gives its last part")
            << false << QStringLiteral("IN:C:\\Users\\ada\\old.doc") << QStringLiteral("old.doc") << false;
    }

    void exportsTheChosenVersion()
    {
        QFETCH(bool, userHasEntry);
        QFETCH(QString, logText);
        QFETCH(QString, name);
        QFETCH(bool, fileThere);
        if (userHasEntry)
            exportThroughWindow(QStringLiteral("held"));
        if (fileThere)
            f->writeFile(QStringLiteral("versions/") + name, QByteArray(5000, 'o'));
        const QList<QStringList> entriesBefore = f->inspect().importList();
        const QStringList documentBefore = f->inspect().document(m_document);
        const int logBefore = int(f->inspect().log(m_document).size());
        // The start folder is set so the test can check where the folder dialog opened.
        f->window().psvDialog1->setStartFolder(f->work.filePath(QStringLiteral("start")));
        openHistory();
        if (!logText.isEmpty()) {
            setLogText(0, logText);
            // The list is not read again on its own, so the window is closed and reopened to show
            // the new log text.
            history().btnCloseClick();
            openHistory();
            QCOMPARE(history().ListView1->item(0, TfrmDocContainerHis::LogDescription)->text(), logText);
        }

        // Row 0 is the first version, whose content is "version one".
        clickVersion(0);
        f->dialogs().answerNextBrowseFolder(m_versions);
        history().btnOut->click();

        QCOMPARE(messagesShown(f->dialogs()), QStringList());
        // The folder dialog is the last dialog shown, since no message followed it.
        const auto& folderDialog = f->dialogs().shown().last();
        QCOMPARE(folderDialog.title, QStringLiteral("Document Export Folder"));
        QCOMPARE(folderDialog.folder, f->work.filePath(QStringLiteral("start")));
        const QString target = m_versions + QLatin1Char('/') + name;
        QCOMPARE(QDir(m_versions).entryList(QDir::Files), QStringList{name});
        QCOMPARE(readAll(target), QByteArray("version one"));
        QList<QStringList> entriesAfter = entriesBefore;
        // A new import entry holds the target path, category, user and document, and is added only
        // when Ada had no entry for the report.
        if (!userHasEntry)
            entriesAfter << QStringList{target, QString::number(f->letters), QString::number(f->ada),
                                        QString::number(m_document)};
        QCOMPARE(f->inspect().importList(), entriesAfter);
        const QList<QStringList> log = f->inspect().log(m_document);
        QCOMPARE(log.size(), logBefore + 1);
        // The log entry records the exported version's 11 bytes, while its status stays the
        // document's "IN".
        QCOMPARE(log.last(),
                 QStringList({QStringLiteral("Exported from log table:") + name, QStringLiteral("IN"),
                              QStringLiteral("11 Bytes"), QString::number(f->ada), QString::number(f->letters)}));
        QCOMPARE(f->inspect().document(m_document), documentBefore);
        // The list is not read again, and the chosen version stays selected.
        QCOMPARE(history().ListView1->rowCount(), 2);
        QCOMPARE(history().selectedRow(), 0);
        // No transaction is left open after the export finishes.
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
    }

    // A log text comes from any client: one whose file name part would leave
    // the chosen folder or names no file is refused with a message, and
    // nothing is written or recorded.
    void unsafeNameIsRefused_data()
    {
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QString>("name");
        // ".." and "." would write to the parent folder or to the folder itself; an empty text
        // after the colon or a trailing separator leaves no name, and the message is built from
        // that empty name.
        QTest::newRow("dot dot") << QStringLiteral("IN:..") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral("New File:.") << QStringLiteral(".");
        QTest::newRow("nothing after the colon") << QStringLiteral("IN:") << QString();
        QTest::newRow("ends in a separator") << QStringLiteral("New File:C:\\docs\\") << QString();
    }

    void unsafeNameIsRefused()
    {
        QFETCH(QString, logText);
        QFETCH(QString, name);
        // Choosing a subfolder means ".." would point at the versions folder, which is checked to
        // stay empty too.
        const QString inner = m_versions + QStringLiteral("/inner");
        QDir().mkpath(inner);
        openHistory();
        setLogText(0, logText);
        history().btnCloseClick();
        openHistory();
        // The state is taken after the log text changed, so the comparison covers only the export
        // attempt.
        const QString before = vaultState();

        clickVersion(0);
        f->dialogs().answerNextBrowseFolder(inner);
        history().btnOut->click();

        QCOMPARE(messagesShown(f->dialogs()),
                 QStringList{QStringLiteral("error: ") + documents::UnsafeFileNameMessage(name)});
        QVERIFY(QDir(inner).isEmpty());
        QCOMPARE(QDir(m_versions).entryList(QDir::Files), QStringList());
        QCOMPARE(vaultState(), before);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
        // The refusal happens before any operation starts, or after it ends, so none is left
        // running.
        QVERIFY(!f->window().operations().isRunning());
    }
};

DOCUMENT_WINDOW_TEST_MAIN(ContentHistoryWindowTest)
#include "ContentHistoryWindowTest.moc"
