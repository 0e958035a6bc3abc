// Comparing versions from the content history's context menu, on both
// backends: two text versions side by side with the right lines added and
// removed, a version and a file on disk compared by hash when they are not
// text, and the menu's refusals.

#include "DocumentWindowFixture.h"

#include "documents/windows/TfrmCompare.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmImportDocList.h"
#include "widgets/PictureButton.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>

using documents::DifferencesModel;
using documents::TfrmCompare;
using documents::TfrmDocContainerHis;

namespace {

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The view's rows as "=a|a", "~b|B", "-c|", "+|d", each side's text as shown.
QStringList shownRows(const QTableView& view)
{
    const QAbstractItemModel& model = *view.model();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString left = model.index(row, DifferencesModel::LeftText).data().toString();
        const QString right = model.index(row, DifferencesModel::RightText).data().toString();
        const bool hasLeft = !model.index(row, DifferencesModel::LeftLine).data().toString().isEmpty();
        const bool hasRight = !model.index(row, DifferencesModel::RightLine).data().toString().isEmpty();
        const bool highlighted = model.index(row, DifferencesModel::LeftText).data(Qt::BackgroundRole).isValid();
        const QString mark = !highlighted ? QStringLiteral("=")
                             : hasLeft && hasRight ? QStringLiteral("~")
                             : hasLeft            ? QStringLiteral("-")
                                                  : QStringLiteral("+");
        rows << mark + left + u'|' + right;
    }
    return rows;
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;
    // Number of the document that documentWithTwoVersions creates; openHistory and the comparisons
    // select it through the document window.
    int m_document = 0;
    // Folder the check-out writes into, created in init; the second bytes are written here under
    // the same name so check-in picks them up.
    QString m_out;

    // Dereferences the window's global pointer, so it must exist once the fixture is built.
    TfrmDocContainerHis& history() { return *documents::frmDocContainerHis; }

    // A document added with these bytes, then checked out, replaced by the
    // second bytes and checked in, all through the windows.
    void documentWithTwoVersions(const QString& name, const QByteArray& first, const QByteArray& second)
    {
        // The fixture is rebuilt in init, so the category holds only this document and first() is
        // its number.
        f->addThroughWindow({f->writeFile(QStringLiteral("source/") + name, first)});
        m_document = f->documentsIn(f->letters).first();
        QVERIFY(f->clickDocument(m_document));
        // The folder answer is queued before Out is clicked, because the export asks for its
        // folder at that click.
        f->dialogs().answerNextBrowseFolder(m_out);
        f->window().btnOut->click();
        f->writeFile(QStringLiteral("out/") + name, second);
        f->window().btnIn->click();
        // Select All then Import checks in every listed entry; here that is the one exported file.
        documents::frmImportDocList->btnSelectAll->click();
        documents::frmImportDocList->btnIn->click();
        documents::frmImportDocList->btnClose->click();
        // Checking the stored content proves there are now two versions, listed as "New File:" and
        // "IN:".
        QCOMPARE(f->storedContent(m_document), second);
    }

    void openHistory()
    {
        QVERIFY(f->clickDocument(m_document));
        // Uses the document selected by clickDocument just before; with no selection the window
        // would not open.
        history().showForSelectedDocument(f->window());
        QVERIFY(history().isVisible());
    }

    // The history row whose log text starts with this, or -1.
    int versionRow(const QString& logTextStart)
    {
        // Scans from the top and returns the first match, so a prefix shared by two rows finds the
        // older one.
        for (int row = 0; row < history().ListView1->rowCount(); ++row) {
            if (history().ListView1->item(row, TfrmDocContainerHis::LogDescription)->text().startsWith(logTextStart))
                return row;
        }
        return -1;
    }

    void selectVersion(int row)
    {
        QTableWidget* list = history().ListView1;
        // Clicks the centre of the row's log text cell as a user would, then checks the window
        // took that row as selected.
        const QRect cell = list->visualRect(list->model()->index(row, TfrmDocContainerHis::LogDescription));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(history().selectedRow(), row);
    }

    // Picks "Compare with" and the version at otherRow in the context menu.
    void compareWithVersion(int otherRow)
    {
        // The menu is destroyed when this function returns, so the action is triggered before
        // then.
        const std::unique_ptr<QMenu> menu = history().makeVersionMenu();
        QVERIFY(menu);
        auto* versions = menu->findChild<QMenu*>(QStringLiteral("mnuCompareWithVersion"));
        QVERIFY(versions);
        QAction* chosen = nullptr;
        // Each action's data holds a history row; if several matched, the last one would win.
        for (QAction* action : versions->actions()) {
            if (action->data().toInt() == otherRow)
                chosen = action;
        }
        QVERIFY(chosen);
        chosen->trigger();
    }

    void compareWithFile(const QString& path)
    {
        const std::unique_ptr<QMenu> menu = history().makeVersionMenu();
        QVERIFY(menu);
        auto* action = menu->findChild<QAction*>(QStringLiteral("actCompareWithFile"));
        QVERIFY(action);
        // An empty path answers the open dialog with no files, which is how a cancelled dialog is
        // scripted.
        f->dialogs().answerNextOpenFiles(path.isEmpty() ? QStringList() : QStringList{path});
        action->trigger();
    }

    TfrmCompare& finishedComparison()
    {
        TfrmCompare* window = history().compareWindow();
        // A reference cannot be returned for a null window, so a missing window stops the run.
        if (!window)
            qFatal("no comparison window");
        // QTRY_VERIFY_WITH_TIMEOUT returns from a void function on failure, so it runs in a
        // lambda; the failure is still recorded, and the polling lasts up to 20000 ms while the
        // comparison works.
        [window] { QTRY_VERIFY_WITH_TIMEOUT(!window->isComparing(), 20000); }();
        return *window;
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        // Both windows show without blocking, so the test keeps control and can click inside them.
        f->window().showModal = [](QDialog& window) { window.show(); };
        history().showModal = [](QDialog& window) { window.show(); };
        f->logIn(f->ada, 1);
        f->clickCategory(QStringLiteral("Letters"));
        m_out = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_out);
    }

    void cleanup() { f.reset(); }

    // Chosen from either version, the older one is on the left.
    void twoTextVersionsSideBySide_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("other");
        QTest::newRow("the newer selected, the older chosen") << QStringLiteral("IN:") << QStringLiteral("New File:");
        QTest::newRow("the older selected, the newer chosen") << QStringLiteral("New File:") << QStringLiteral("IN:");
    }

    void twoTextVersionsSideBySide()
    {
        QFETCH(QString, selected);
        QFETCH(QString, other);
        // Traced line by line: "old line" becomes "new line", "dropped" becomes "added a", and
        // "added b" is new, so 3 lines are added and 2 removed.
        documentWithTwoVersions(QStringLiteral("notes.txt"), "title\nkeep one\nold line\nkeep two\ndropped\n",
                                "title\nkeep one\nnew line\nkeep two\nadded a\nadded b\n");
        openHistory();
        selectVersion(versionRow(selected));

        compareWithVersion(versionRow(other));

        TfrmCompare& window = finishedComparison();
        QVERIFY(window.isVisible());
        QCOMPARE(shownRows(*window.grdDifferences),
                 strings({"=title|title", "=keep one|keep one", "~old line|new line", "=keep two|keep two",
                          "~dropped|added a", "+|added b"}));
        QCOMPARE(window.lblSummary->text(), QStringLiteral("3 lines added, 2 removed."));
        // The left label names the "New File:" version's number in both data rows, which is how
        // the older version is shown on the left.
        QVERIFY(window.lblLeft->text().startsWith(
            QStringLiteral("Version %1: New File:notes.txt").arg(history().ListView1->item(versionRow(QStringLiteral("New File:")), 0)->text())));
        QVERIFY(window.lblRight->text().contains(QStringLiteral(": IN:notes.txt (")));
        QVERIFY(window.lblRight->text().contains(QStringLiteral("6 lines of UTF-8 text")));
        QVERIFY(window.grdDifferences->isVisibleTo(&window));
        // Next Change starts at the first change.
        QCOMPARE(window.grdDifferences->currentIndex().row(), 2);
        // The grid starts on row 2. Rows 4 and 5 are expected to count as one change, so Next
        // Change goes from 2 to 4 and then wraps back to 2.
        window.btnNextChange->click();
        QCOMPARE(window.grdDifferences->currentIndex().row(), 4);
        window.btnNextChange->click();
        QCOMPARE(window.grdDifferences->currentIndex().row(), 2);

        // Closing the comparison leaves the history open behind it.
        window.btnClose->click();
        QVERIFY(!window.isVisible());
        QVERIFY(history().isVisible());
    }

    // A version and the file on disk that are not text: size and SHA-256.
    void binariesAreComparedByHash_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("the exported version, untouched") << false;
        QTest::newRow("the exported version, one byte changed") << true;
    }

    void binariesAreComparedByHash()
    {
        QFETCH(bool, edited);
        // The explicit lengths keep the embedded zero bytes: 12 header bytes plus "IHDR" plus "
        // first" make 22, and " second" makes 23.
        const QByteArray first("\x89PNG\r\n\x1a\n\0\0\0\rIHDR first", 22);
        const QByteArray second("\x89PNG\r\n\x1a\n\0\0\0\rIHDR second", 23);
        documentWithTwoVersions(QStringLiteral("picture.png"), first, second);
        // The file on disk starts as the older version. When edited, its last byte, the 't' of
        // "first", becomes 'T', so the size stays 22 and only the hash tells them apart.
        QByteArray onDisk = first;
        if (edited)
            onDisk[onDisk.size() - 1] = 'T';
        const QString path = f->writeFile(QStringLiteral("elsewhere/picture.png"), onDisk);
        openHistory();
        selectVersion(versionRow(QStringLiteral("New File:")));

        compareWithFile(path);

        TfrmCompare& window = finishedComparison();
        QCOMPARE(window.lblSummary->text(),
                 edited ? QStringLiteral("The files differ. They are not both text, so they are compared by size and "
                                         "SHA-256 only.")
                        : QStringLiteral("The files are identical."));
        // When the files are not text there is no line grid and nothing for Next Change to move
        // to.
        QVERIFY(!window.grdDifferences->isVisibleTo(&window));
        QVERIFY(!window.btnNextChange->isEnabled());
        QVERIFY2(window.lblLeft->text().endsWith(QStringLiteral("SHA-256 ") + sha256Of(first)),
                 qPrintable(window.lblLeft->text()));
        // A 22-byte file is shown as both "22 Bytes" and "(22 bytes)".
        QVERIFY(window.lblLeft->text().contains(QStringLiteral("22 Bytes (22 bytes)")));
        QVERIFY(window.lblRight->text().startsWith(path + u'\n'));
        QVERIFY(window.lblRight->text().endsWith(QStringLiteral("SHA-256 ") + sha256Of(onDisk)));
    }

    void refusals()
    {
        documentWithTwoVersions(QStringLiteral("notes.txt"), "a\n", "b\n");
        openHistory();
        // Nothing selected: no menu.
        QVERIFY(!history().makeVersionMenu());
        selectVersion(0);
        // The file dialog cancelled: nothing compared.
        compareWithFile(QString());
        QVERIFY(!history().compareWindow());
        // A file that went away meanwhile is named.
        f->dialogs().clear();
        compareWithFile(f->work.filePath(QStringLiteral("gone.txt")));
        QCOMPARE(f->dialogs().lastMessage(),
                 QStringLiteral("File %1 does not exist or has been moved.").arg(f->work.filePath(QStringLiteral("gone.txt"))));
        // After the missing file the comparison window exists but stays hidden.
        QVERIFY(!history().compareWindow()->isVisible());
    }
};

DOCUMENT_WINDOW_TEST_MAIN(CompareWindowTest)
#include "CompareWindowTest.moc"
