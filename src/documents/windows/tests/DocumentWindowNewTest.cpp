// New in the document window, on both backends: the category check, the
// file dialog, the batch with its log entries and progress, the rollback of
// the whole batch at the first failure, and a second command while a batch
// runs.

#include "DocumentWindowFixture.h"

#include "documents/operations/DocumentOperations.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "widgets/TfrmWaiting.h"
#include "widgets/PictureButton.h"

#include <QLabel>
#include <QProgressBar>

using documents::DocumentListModel;
using platform::MessageIcon;
using platform::ScriptedDialogs;

namespace {

// Picks how the second of three files goes wrong in aFailingFileLeavesNoneOfTheBatch; each data
// row of that test supplies one value.
enum class Trouble { Missing, LockedByAnotherProgram, Folder, NameTooLongForTheLog };

// Counts the showings of the progress window during a test.
class ProgressShowings {
public:
    // Connects to the progress window's shown signal for as long as this object lives, so only
    // showings after it is built are counted.
    ProgressShowings()
    {
        m_connection = QObject::connect(widgets::frmWaiting, &widgets::Form::shown, [this] { ++count; });
    }
    // Disconnecting matters because the lambda captures this; a showing in a later test would
    // otherwise write into a destroyed object.
    ~ProgressShowings() { QObject::disconnect(m_connection); }
    int count = 0;

private:
    QMetaObject::Connection m_connection;
};

// Runs an action once, the moment the progress window shows: while the
// batch is running and letting clicks through.
void whileTheBatchRuns(std::function<void()> action)
{
    // The connection sits in a shared_ptr so the lambda can disconnect itself; the lambda's copy
    // keeps it alive after this function returns.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(widgets::frmWaiting, &widgets::Form::shown, [connection, action] {
        // Disconnecting before the action means a showing caused by the action itself cannot run
        // it a second time.
        QObject::disconnect(*connection);
        action();
    });
}

} // namespace

// Lets QTest::addColumn and QFETCH carry Trouble values through the data rows.
Q_DECLARE_METATYPE(Trouble)

class DocumentWindowNewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;

private Q_SLOTS:
    // One global row per backend, so every test below runs once for each backend.
    void initTestCase_data() { addBackendRows(); }

    // A backend without configuration skips the test; otherwise each test gets a fresh fixture on
    // that row's provider, with Ada logged in.
    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        f->logIn(f->ada, 1);
    }

    // Dropping the fixture after each test keeps one test's documents and dialogs out of the next.
    void cleanup() { f.reset(); }

    // The category table is first checked to be non-empty, so the refusal below can only come from
    // no category having been clicked, not from there being none to click.
    void newBeforeACategoryWasClickedIsRefused()
    {
        QVERIFY(f->dm().adotCategory.recordCount() > 0);

        f->window().btnNew->click();

        // Exactly one message is shown, no transaction is left open and no Document row is
        // written.
        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Select Category To Continue."));
        QCOMPARE(f->dialogs().shown().first().icon, MessageIcon::Information);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
        QCOMPARE(f->inspect().count(QStringLiteral("Document")), 0);
    }

    void addsTheChosenFilesAsNewDocuments_data()
    {
        // The three columns are parallel lists: entry i of sizes and sizeTexts describes files[i].
        QTest::addColumn<QStringList>("files"); // under work/, added in this order
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("sizeTexts");
        // 1024 bytes is expected to stay in bytes; in the next row 1536 bytes shows as 1.50 KB,
        // that is 1536 / 1024 with two decimals.
        QTest::newRow("exactly 1024 bytes") << strings({"exact.bin"}) << QList<int>{1024} << strings({"1024 Bytes"});
        QTest::newRow("several sizes") << strings({"empty.txt", "notes.rtf", "plan.doc"}) << QList<int>{0, 1536, 3}
                                       << strings({"0 Bytes", "1.50 KB", "3 Bytes"});
        // The client makes no check for names that exist in the category.
        QTest::newRow("duplicate name") << strings({"a/report.doc", "b/report.doc"}) << QList<int>{10, 20}
                                        << strings({"10 Bytes", "20 Bytes"});
    }

    void addsTheChosenFilesAsNewDocuments()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, sizeTexts);
        QStringList paths;
        for (int i = 0; i < files.size(); ++i)
            paths << f->writeFile(files[i], sampleBytes(sizes[i], quint32(i + 7)));
        // A category is clicked first so New is accepted; the counter is made after the click, so
        // it sees only this batch's showings.
        f->clickCategory(QStringLiteral("Letters"));
        ProgressShowings progress;

        f->addThroughWindow(paths);

        // The file dialog: its title and filters, "All Files" first.
        const ScriptedDialogs::Shown dialog = f->dialogs().shown().first();
        // The first dialog recorded is the file dialog.
        QCOMPARE(dialog.kind, ScriptedDialogs::Kind::OpenFiles);
        QCOMPARE(dialog.title, QStringLiteral("Select Files To Import"));
        QCOMPARE(dialog.text.split(QStringLiteral(";;")),
                 strings({"All Files (*)", "Rich Text Format (*.rtf)", "Word Document (*.doc)",
                          "Excel Spreadsheet (*.xls)", "Comma Separated Values (*.csv)", "Bitmap Images (*.bmp)",
                          "Jpeg Images (*.jpg *.jpeg)", "GIF Images (*.gif)"}));
        // A successful batch shows no message box at all.
        QCOMPARE(f->dialogs().shownMessages().size(), 0);

        // The progress window counted every file and closes itself.
        QCOMPARE(progress.count, 1);
        QCOMPARE(widgets::frmWaiting->Label1->text(), QStringLiteral("Importing Data..."));
        // With three files, for example, the label reads "3 of 3" and the bar's value is 3.
        QCOMPARE(widgets::frmWaiting->Label2->text(), QStringLiteral("%1 of %1").arg(files.size()));
        QCOMPARE(widgets::frmWaiting->xipZip->value(), int(files.size()));
        QVERIFY(f->window().OperationFinished);
        QVERIFY(f->progressClosed());

        // Each file is a "NEW" document of the category with its log entry,
        // and the list shows them.
        const QList<int> added = f->documentsIn(f->letters);
        QCOMPARE(added.size(), files.size());
        QCOMPARE(f->list().rowCount(), int(files.size()));
        const QString ada = QString::number(f->ada);
        const QString letters = QString::number(f->letters);
        for (int i = 0; i < files.size(); ++i) {
            // Only the part after the last slash is kept, so both "a/report.doc" and
            // "b/report.doc" are expected as "report.doc".
            const QString name = files[i].section(QLatin1Char('/'), -1);
            QCOMPARE(f->inspect().document(added[i]),
                     (QStringList{name, QStringLiteral("NEW"), sizeTexts[i], ada, letters}));
            QCOMPARE(f->inspect().log(added[i]),
                     (QList<QStringList>{
                         {QStringLiteral("New File:") + name, QStringLiteral("NEW"), sizeTexts[i], ada, letters}}));
            const int row = f->rowOf(added[i]);
            QVERIFY(row >= 0);
            QCOMPARE(f->list().text(row, DocumentListModel::Filename), name);
            QCOMPARE(f->list().text(row, DocumentListModel::FileSize), sizeTexts[i]);
            QCOMPARE(f->list().text(row, DocumentListModel::Status), QStringLiteral("NEW"));
            QCOMPARE(f->list().text(row, DocumentListModel::User), QStringLiteral("Ada Admin"));
        }
    }

    void aFailingFileLeavesNoneOfTheBatch_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<bool>("namesThePath"); // the message is "Cannot open file " and the path
        QTest::newRow("second file missing") << Trouble::Missing << true;
        QTest::newRow("second file locked by another program") << Trouble::LockedByAnotherProgram << true;
        QTest::newRow("second path a folder") << Trouble::Folder << true;
        // "New File:" and a 250-character name exceed the log's 255: the
        // server refuses it.
        QTest::newRow("second name too long for the log") << Trouble::NameTooLongForTheLog << false;
    }

    void aFailingFileLeavesNoneOfTheBatch()
    {
        QFETCH(Trouble, trouble);
        QFETCH(bool, namesThePath);
        // A document that exists before the batch; it must survive the rollback.
        const int earlier = f->addDocument(f->letters, QStringLiteral("earlier.doc"), QStringLiteral("IN"),
                                           QStringLiteral("1 Bytes"), f->ada);
        const QString first = f->writeFile(QStringLiteral("one.txt"), "first");
        // The second path is only named, never written, which is the Missing case; the branches
        // below replace or fill it.
        QString second = f->work.filePath(QStringLiteral("two.txt"));
        const QString third = f->writeFile(QStringLiteral("three.txt"), "third");
        // The holder stays alive until the test ends, so the file is locked for the whole batch.
        std::unique_ptr<LockHolder> lock;
        if (trouble == Trouble::LockedByAnotherProgram) {
            f->writeFile(QStringLiteral("two.txt"), "second");
            lock = std::make_unique<LockHolder>(second);
            QVERIFY(lock->isHolding());
        } else if (trouble == Trouble::Folder) {
            second = f->work.filePath(QStringLiteral("folder"));
            // Writing a file inside "folder" creates the directory that the second path now points
            // to.
            f->writeFile(QStringLiteral("folder/inside.txt"), "x");
        } else if (trouble == Trouble::NameTooLongForTheLog) {
            // "New File:" has 9 characters, so the log text is 9 + 250 = 259, over 255.
            second = f->writeFile(QString(250, QLatin1Char('n')), "second");
        }
        f->clickCategory(QStringLiteral("Letters"));

        // The first file is added before the second fails, so finding only the earlier document
        // shows that the first file was undone too; the third is never reached.
        f->addThroughWindow({first, second, third});

        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        const ScriptedDialogs::Shown box = f->dialogs().shownMessages().first();
        QCOMPARE(box.icon, MessageIcon::Error);
        if (namesThePath)
            QCOMPARE(box.text, QStringLiteral("Cannot open file %1").arg(second));
        else
            QVERIFY(!box.text.isEmpty());
        // Nothing of the batch remains, and the list is not refilled.
        QCOMPARE(f->documentsIn(f->letters), QList<int>{earlier});
        // No log row remains, including the first file's entry.
        QCOMPARE(f->inspect().count(QStringLiteral("LogTable")), 0);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
        QVERIFY(f->window().OperationFinished);
        QVERIFY(f->progressClosed());
        QCOMPARE(f->column(DocumentListModel::DocumentNo), QStringList{QString::number(earlier)});
    }

    void cancelledDialogCommitsNothingAndRefreshes()
    {
        f->clickCategory(QStringLiteral("Letters"));
        // Letters starts empty, so the one row later can only come from a refill.
        QCOMPARE(f->list().rowCount(), 0);
        // Added meanwhile by another user: only a refill shows it.
        const int meanwhile = f->addDocument(f->letters, QStringLiteral("meanwhile.doc"), QStringLiteral("NEW"),
                                             QStringLiteral("1 Bytes"), f->bo);
        ProgressShowings progress;

        // An empty list stands for a file dialog closed without choosing files.
        f->addThroughWindow({});

        QCOMPARE(f->dialogs().shown().size(), 1);
        QCOMPARE(f->dialogs().shown().first().kind, ScriptedDialogs::Kind::OpenFiles);
        // The progress window never opens.
        QCOMPARE(progress.count, 0);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
        QVERIFY(!f->window().operations().isRunning());
        QCOMPARE(f->documentsIn(f->letters), QList<int>{meanwhile});
        // The list now shows the meanwhile document, so the window refilled although nothing was
        // added.
        QCOMPARE(f->column(DocumentListModel::DocumentNo), QStringList{QString::number(meanwhile)});
    }

    void commandsDuringARunningBatchAreRefused_data()
    {
        // Object names of buttons, looked up with findChild below.
        QTest::addColumn<QString>("button");
        QTest::newRow("New") << "btnNew";
        QTest::newRow("Export") << "btnOut";
    }

    void commandsDuringARunningBatchAreRefused()
    {
        QFETCH(QString, button);
        const int listed = f->addDocument(f->letters, QStringLiteral("listed.doc"), QStringLiteral("IN"),
                                          QStringLiteral("1 Bytes"), f->ada);
        const QStringList files{f->writeFile(QStringLiteral("one.txt"), "1"),
                                f->writeFile(QStringLiteral("two.txt"), "2")};
        f->clickCategory(QStringLiteral("Letters"));
        // A document is selected so Export has something to act on; it must keep its IN status.
        QVERIFY(f->clickDocument(listed));
        auto* pressed = f->window().findChild<QPushButton*>(button);
        QVERIFY(pressed);
        // The click is queued to happen when the progress window shows, that is, during the batch.
        whileTheBatchRuns([pressed] { pressed->click(); });

        f->addThroughWindow(files);

        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QCOMPARE(f->dialogs().lastMessage(), documents::DocumentOperations::operationRunningMessage());
        QCOMPARE(f->dialogs().shownMessages().first().icon, MessageIcon::Information);
        // Only the one file dialog, no folder dialog; the batch went on.
        QCOMPARE(f->dialogs().shown().size(), 2);
        // The listed document plus the two new files make 3.
        QCOMPARE(f->documentsIn(f->letters).size(), 3);
        QCOMPARE(f->inspect().document(listed).at(1), QStringLiteral("IN"));
        QVERIFY(f->progressClosed());
    }

    void aCategoryClickedDuringTheBatchDoesNotMoveIt()
    {
        const QStringList files{f->writeFile(QStringLiteral("one.txt"), "1"),
                                f->writeFile(QStringLiteral("two.txt"), "2")};
        f->clickCategory(QStringLiteral("Letters"));
        // Plans is clicked at the moment the progress window shows.
        whileTheBatchRuns([this] { f->clickCategory(QStringLiteral("Plans")); });

        f->addThroughWindow(files);

        const QList<int> added = f->documentsIn(f->letters);
        QCOMPARE(added.size(), 2);
        QCOMPARE(f->documentsIn(f->plans), QList<int>{});
        for (const int number : added)
            QCOMPARE(f->inspect().log(number).first().at(4), QString::number(f->letters));
        // The list shows the category clicked last.
        QCOMPARE(f->window().DBText1->text(), QStringLiteral("2"));
        // The list belongs to Plans, which holds no documents, so it has no rows.
        QCOMPARE(f->list().rowCount(), 0);
        QCOMPARE(f->dialogs().shownMessages().size(), 0);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(DocumentWindowNewTest)
#include "DocumentWindowNewTest.moc"
