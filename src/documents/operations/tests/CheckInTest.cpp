#include "OperationsFixture.h"

#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace documents;

namespace {

enum class Trouble { None, FileLockedByAnotherProgram, EntryRemovedElsewhere };

} // namespace

Q_DECLARE_METATYPE(Trouble)

// Import: each checked row becomes its document's new content with status
// "IN" and an "IN:" entry, its import-list entry goes, one transaction per
// file.
class CheckInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    QString m_folder;

    // Adds documents and exports each into the out folder: one import-list
    // entry each, in this order. Returns the document numbers.
    QList<int> checkedOut(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << f->writeFile(QStringLiteral("source/") + name, "first " + name.toUtf8());
        const QList<int> numbers = f->addDocuments(paths);
        for (int number : numbers)
            f->operations.exportDocument(f->session(), f->documentRow(number, m_folder));
        return numbers;
    }

    // The import list as its window shows it after a refill, every row checked.
    QList<ImportListItem> filledList()
    {
        f->operations.procedures(f->session()).OpenImportList();
        data::StoredProcedure& list = f->dm.usp_q_ImportDocList;
        QList<ImportListItem> rows;
        for (list.first(); !list.eof(); list.next())
            rows << ImportListItem{list.text(QStringLiteral("ImportList_No")),
                                   list.text(QStringLiteral("ImportList_Path"))};
        return rows;
    }

    QStringList remainingPaths()
    {
        QStringList paths;
        for (const QStringList& entry : f->inspect.importList())
            paths << entry.first();
        return paths;
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
        m_folder = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_folder);
    }

    void cleanup() { f.reset(); }

    // Three checked rows, the second file gone: the first is checked in, the
    // batch stops with the second, the third is left alone.
    void missingFileStopsTheBatch()
    {
        const QList<int> numbers =
            checkedOut({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
        const QList<ImportListItem> rows = filledList();
        f->writeFile(QStringLiteral("out/a.txt"), "edited a, now longer");
        QVERIFY(QFile::remove(rows[1].path));

        RecordingSink sink;
        const CheckInSummary summary = f->operations.checkInEntries(f->session(), rows, false, &sink);

        QCOMPARE(summary.checkedIn, 1);
        QVERIFY(summary.stoppedAtMissingFile);
        QCOMPARE(sink.events, QStringList({QStringLiteral("started Importing Data... 3"), QStringLiteral("1 of 3"),
                                           QStringLiteral("stopped: File b.txt does not exist or has been moved."),
                                           QStringLiteral("finished")}));
        QCOMPARE(f->storedContent(numbers[0]), QByteArray("edited a, now longer"));
        QCOMPARE(f->inspect.document(numbers[0]).mid(1, 2),
                 QStringList({QStringLiteral("IN"), QStringLiteral("20 Bytes")}));
        QCOMPARE(f->inspect.log(numbers[0]).last(),
                 QStringList({QStringLiteral("IN:a.txt"), QStringLiteral("IN"), QStringLiteral("20 Bytes"),
                              QString::number(f->ada), QString::number(f->letters)}));
        QCOMPARE(f->inspect.document(numbers[1]).value(1), QStringLiteral("OUT"));
        QCOMPARE(f->inspect.document(numbers[2]).value(1), QStringLiteral("OUT"));
        QCOMPARE(f->storedContent(numbers[2]), QByteArray("first c.txt"));
        QCOMPARE(remainingPaths(), QStringList({rows[1].path, rows[2].path}));
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());
    }

    // "Delete original file on import": only a committed check-in lets the
    // file go; a rolled-back one keeps it (it is the user's only copy of the
    // edit), is reported, and the batch goes on.
    void deleteOnImportOnlyAfterCommit_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<bool>("deleteOnImport");
        QTest::newRow("committed, delete asked") << Trouble::None << true;
        QTest::newRow("committed, delete not asked") << Trouble::None << false;
        QTest::newRow("file locked by another program") << Trouble::FileLockedByAnotherProgram << true;
        QTest::newRow("entry removed by another session") << Trouble::EntryRemovedElsewhere << true;
    }

    void deleteOnImportOnlyAfterCommit()
    {
        QFETCH(Trouble, trouble);
        QFETCH(bool, deleteOnImport);
        const QList<int> numbers = checkedOut({QStringLiteral("first.txt"), QStringLiteral("second.txt")});
        const QList<ImportListItem> rows = filledList();
        f->writeFile(QStringLiteral("out/first.txt"), "first, edited");
        f->writeFile(QStringLiteral("out/second.txt"), "second, edited");

        std::unique_ptr<LockHolder> lock;
        QString failure;
        if (trouble == Trouble::FileLockedByAnotherProgram) {
            lock = std::make_unique<LockHolder>(rows[0].path);
            QVERIFY(lock->isHolding());
            failure = QStringLiteral("Cannot open file %1").arg(rows[0].path);
        } else if (trouble == Trouble::EntryRemovedElsewhere) {
            // The same user checked it in from another machine after this
            // list was filled.
            auto other = f->secondClient();
            other->usp_d_ImportDocList.setParam(1, rows[0].importListNo.toInt());
            other->usp_d_ImportDocList.execProc();
            failure = QStringLiteral("Import list entry %1 does not exist.").arg(rows[0].importListNo);
        }

        RecordingSink sink;
        const CheckInSummary summary = f->operations.checkInEntries(f->session(), rows, deleteOnImport, &sink);

        const bool firstCommitted = trouble == Trouble::None;
        QCOMPARE(summary.checkedIn, firstCommitted ? 2 : 1);
        QCOMPARE(summary.failed, firstCommitted ? 0 : 1);
        QStringList expectedEvents{QStringLiteral("started Importing Data... 2")};
        if (!firstCommitted)
            expectedEvents << QStringLiteral("failed: ") + failure;
        // A rolled-back row still counts on the progress display.
        expectedEvents << QStringLiteral("1 of 2") << QStringLiteral("2 of 2") << QStringLiteral("finished");
        QCOMPARE(sink.events, expectedEvents);

        QCOMPARE(QFileInfo::exists(rows[0].path), !(firstCommitted && deleteOnImport));
        QCOMPARE(QFileInfo::exists(rows[1].path), !deleteOnImport);
        QCOMPARE(f->storedContent(numbers[0]),
                 firstCommitted ? QByteArray("first, edited") : QByteArray("first first.txt"));
        QCOMPARE(f->inspect.document(numbers[0]).value(1),
                 firstCommitted ? QStringLiteral("IN") : QStringLiteral("OUT"));
        QCOMPARE(f->inspect.log(numbers[0]).size(), firstCommitted ? 3 : 2);
        QCOMPARE(f->storedContent(numbers[1]), QByteArray("second, edited"));
        QCOMPARE(remainingPaths(),
                 trouble == Trouble::FileLockedByAnotherProgram ? QStringList{rows[0].path} : QStringList());
    }

    // Two entries of one document, checked in in list order: the later
    // file's content stays, and the log has both "IN:" entries in order.
    void twoEntriesOfOneDocumentInListOrder()
    {
        const int number = checkedOut({QStringLiteral("memo.txt")}).first();
        const QString second = f->writeFile(QStringLiteral("elsewhere/memo-v2.txt"), "second version, longer");
        f->operations.procedures(f->session()).AddImportListEntry(second, number);
        f->writeFile(QStringLiteral("out/memo.txt"), "first version");
        const QList<ImportListItem> rows = filledList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].path, second);

        QCOMPARE(f->operations.checkInEntries(f->session(), rows, false).checkedIn, 2);

        QCOMPARE(f->storedContent(number), QByteArray("second version, longer"));
        const QList<QStringList> log = f->inspect.log(number);
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[2].mid(0, 3),
                 QStringList({QStringLiteral("IN:memo.txt"), QStringLiteral("IN"), QStringLiteral("13 Bytes")}));
        QCOMPARE(log[3].mid(0, 3),
                 QStringList({QStringLiteral("IN:memo-v2.txt"), QStringLiteral("IN"), QStringLiteral("22 Bytes")}));
        QVERIFY(remainingPaths().isEmpty());
    }

    // The log records the category the document window shows when the file
    // is checked in, not the entry's own.
    void logCarriesTheCurrentCategory()
    {
        const int number = checkedOut({QStringLiteral("budget.xls")}).first();
        const QList<ImportListItem> rows = filledList();
        QCOMPARE(f->inspect.importList().first().value(1), QString::number(f->letters));
        f->currentCategory = f->plans;

        QCOMPARE(f->operations.checkInEntries(f->session(), rows, false).checkedIn, 1);

        QCOMPARE(f->inspect.log(number).last().value(4), QString::number(f->plans));
        QCOMPARE(f->inspect.document(number).value(4), QString::number(f->letters));
    }

    // A row whose entry is no longer in the list read is reported and
    // skipped without counting; the rows after it are checked in.
    void rowNotInTheListIsSkipped()
    {
        const int number = checkedOut({QStringLiteral("x.txt")}).first();
        QList<ImportListItem> rows = filledList();
        rows.prepend(ImportListItem{QStringLiteral("99999"), rows.first().path});

        RecordingSink sink;
        const CheckInSummary summary = f->operations.checkInEntries(f->session(), rows, false, &sink);

        QCOMPARE(summary.checkedIn, 1);
        QCOMPARE(sink.events, QStringList({QStringLiteral("started Importing Data... 2"),
                                           QStringLiteral("failed: Document not found in import list."),
                                           QStringLiteral("1 of 2"), QStringLiteral("finished")}));
        QCOMPARE(f->inspect.document(number).value(1), QStringLiteral("IN"));
    }
};

QTEST_GUILESS_MAIN(CheckInTest)
#include "CheckInTest.moc"
