#include "OperationsFixture.h"

#include "platform/Failure.h"

#include <QFile>
#include <QTest>

using namespace documents;

namespace {

enum class Trouble { None, Missing, LockedByAnotherProgram, Folder };

} // namespace

Q_DECLARE_METATYPE(Trouble)

// New: files become "NEW" documents of the current category in one
// transaction, each with its "New File:" log entry.
class AddDocumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
    }

    void cleanup() { f.reset(); }

    void addsEachFileWithItsLogEntry_data()
    {
        QTest::addColumn<QStringList>("files"); // relative paths, added in this order
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("sizeTexts");
        QTest::newRow("1024 bytes") << QStringList{QStringLiteral("a/exact.bin")} << QList<int>{1024}
                                    << QStringList{QStringLiteral("1024 Bytes")};
        QTest::newRow("empty and larger")
            << QStringList{QStringLiteral("a/empty.txt"), QStringLiteral("a/big.doc")} << QList<int>{0, 1536}
            << QStringList{QStringLiteral("0 Bytes"), QStringLiteral("1.50 KB")};
        // The client makes no check for names that already exist in the category.
        QTest::newRow("duplicate name") << QStringList{QStringLiteral("a/report.doc"), QStringLiteral("b/report.doc")}
                                        << QList<int>{10, 20}
                                        << QStringList{QStringLiteral("10 Bytes"), QStringLiteral("20 Bytes")};
        // On Linux ":" and "\\" belong to the name; only "/" ends a folder.
        QTest::newRow("colon and backslash in names")
            << QStringList{QStringLiteral("a/minutes 10:30.txt"), QStringLiteral("a/x\\y.txt")} << QList<int>{3, 4}
            << QStringList{QStringLiteral("3 Bytes"), QStringLiteral("4 Bytes")};
        // Compressed ahead on other threads while earlier ones are stored,
        // one too large for that in the middle: the batch's order holds.
        QStringList many;
        QList<int> sizes{5, 0, 1000, 7, 2048, 3 << 20, 9, 11, 100, 13, 1, 10};
        QStringList texts{QStringLiteral("5 Bytes"),  QStringLiteral("0 Bytes"),  QStringLiteral("1000 Bytes"),
                          QStringLiteral("7 Bytes"),  QStringLiteral("2.00 KB"),  QStringLiteral("3.00 MB"),
                          QStringLiteral("9 Bytes"),  QStringLiteral("11 Bytes"), QStringLiteral("100 Bytes"),
                          QStringLiteral("13 Bytes"), QStringLiteral("1 Bytes"),  QStringLiteral("10 Bytes")};
        for (int i = 0; i < sizes.size(); ++i)
            many << QStringLiteral("many/file%1.bin").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("twelve of mixed sizes") << many << sizes << texts;
    }

    void addsEachFileWithItsLogEntry()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, sizeTexts);
        QStringList paths;
        for (int i = 0; i < files.size(); ++i)
            paths << f->writeFile(files[i], sampleBytes(sizes[i], quint32(i + 1)));

        RecordingSink sink;
        auto batch = f->operations.beginNewDocuments(f->session());
        QVERIFY(f->operations.isRunning());
        const QList<NewDocument> added = batch.add(paths, &sink);
        QVERIFY(!f->operations.isRunning());
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());

        QCOMPARE(added.size(), files.size());
        QStringList expectedEvents{QStringLiteral("started Importing Data... %1").arg(files.size())};
        for (int i = 0; i < files.size(); ++i) {
            const QString name = files[i].section(QLatin1Char('/'), -1);
            const int number = added[i].documentNo;
            QCOMPARE(added[i].sizeText, sizeTexts[i]);
            QCOMPARE(f->inspect.document(number), QStringList({name, QStringLiteral("NEW"), sizeTexts[i],
                                                               QString::number(f->ada), QString::number(f->letters)}));
            QCOMPARE(f->inspect.log(number),
                     QList<QStringList>({{QStringLiteral("New File:") + name, QStringLiteral("NEW"), sizeTexts[i],
                                          QString::number(f->ada), QString::number(f->letters)}}));
            QCOMPARE(f->storedContent(number), sampleBytes(sizes[i], quint32(i + 1)));
            expectedEvents << QStringLiteral("%1 of %2").arg(i + 1).arg(files.size());
        }
        expectedEvents << QStringLiteral("finished");
        QCOMPARE(sink.events, expectedEvents);
        // Adding leaves the chosen files as they were.
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(readAll(paths[i]), sampleBytes(sizes[i], quint32(i + 1)));
    }

    void failureRollsBackTheWholeBatch_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("message"); // %1: the second file's path
        QTest::newRow("second file missing") << Trouble::Missing << QStringLiteral("Cannot open file %1");
        QTest::newRow("second file locked by another program")
            << Trouble::LockedByAnotherProgram << QStringLiteral("Cannot open file %1");
        QTest::newRow("second path a folder") << Trouble::Folder << QStringLiteral("Cannot open file %1");
    }

    void failureRollsBackTheWholeBatch()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QString, message);
        const QString first = f->writeFile(QStringLiteral("one.txt"), "first");
        QString second = f->work.filePath(QStringLiteral("two.txt"));
        const QString third = f->writeFile(QStringLiteral("three.txt"), "third");
        std::unique_ptr<LockHolder> lock;
        if (trouble == Trouble::LockedByAnotherProgram) {
            f->writeFile(QStringLiteral("two.txt"), "second");
            lock = std::make_unique<LockHolder>(second);
            QVERIFY(lock->isHolding());
        } else if (trouble == Trouble::Folder) {
            second = f->work.filePath(QStringLiteral("folder"));
            f->writeFile(QStringLiteral("folder/inside.txt"), "x");
        }

        RecordingSink sink;
        auto batch = f->operations.beginNewDocuments(f->session());
        QCOMPARE(failureOf([&] { batch.add({first, second, third}, &sink); }), message.arg(second));

        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 0);
        QCOMPARE(f->inspect.count(QStringLiteral("LogTable")), 0);
        QCOMPARE(sink.events, QStringList({QStringLiteral("started Importing Data... 3"), QStringLiteral("1 of 3"),
                                           QStringLiteral("2 of 3"), QStringLiteral("finished")}));
        QVERIFY(!f->operations.isRunning());
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
    }

    // Files after the failing one may be compressed already; none of them
    // is stored, and the failure names the file where the batch stopped.
    void failureLateInALongBatch()
    {
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("long/%1.txt").arg(i);
            paths << (i == 9 ? f->work.filePath(name) : f->writeFile(name, sampleBytes(100 + i, quint32(i))));
        }
        RecordingSink sink;
        auto batch = f->operations.beginNewDocuments(f->session());
        QCOMPARE(failureOf([&] { batch.add(paths, &sink); }), QStringLiteral("Cannot open file %1").arg(paths[9]));

        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 0);
        QCOMPARE(f->inspect.count(QStringLiteral("LogTable")), 0);
        QStringList expected{QStringLiteral("started Importing Data... 12")};
        for (int i = 1; i <= 10; ++i)
            expected << QStringLiteral("%1 of 12").arg(i);
        expected << QStringLiteral("finished");
        QCOMPARE(sink.events, expected);
        QVERIFY(!f->operations.isRunning());
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
    }

    // The dialog cancelled: the transaction begun before it is committed
    // empty, no progress is shown, and the next operation can start.
    void cancelledDialogEndsTheBatch()
    {
        RecordingSink sink;
        {
            auto batch = f->operations.beginNewDocuments(f->session());
            QVERIFY(f->dm.adoConKorrimad.inTransaction());
            QVERIFY(batch.add({}, &sink).isEmpty());
            QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        }
        QCOMPARE(sink.events, QStringList{QStringLiteral("finished")});
        QCOMPARE(f->addDocuments({f->writeFile(QStringLiteral("next.txt"), "x")}).size(), 1);
    }

    // A window left before adding (an exception between dialog and add):
    // the batch's transaction is rolled back and the operations are free.
    void abandonedBatchRollsBack()
    {
        {
            auto batch = f->operations.beginNewDocuments(f->session());
            f->operations.procedures(f->session()).AddNewDocument(f->writeFile(QStringLiteral("stray.txt"), "x"));
        }
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());
        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 0);
    }

    // Window events run between the steps; an operation started from one
    // (a second New, an Export) is refused and leaves the batch alone.
    void secondStartWhileRunningIsRefused()
    {
        const int earlier = f->addDocuments({f->writeFile(QStringLiteral("earlier.txt"), "e")}).first();
        const ExportRequest request = f->documentRow(earlier, f->work.filePath(QString()));
        QStringList refusals;
        RecordingSink sink;
        sink.onAdvanced = [&] {
            refusals << failureOf([&] { f->operations.beginNewDocuments(f->session()); });
            refusals << failureOf([&] { f->operations.exportDocument(f->session(), request, &sink); });
        };
        auto batch = f->operations.beginNewDocuments(f->session());
        batch.add({f->writeFile(QStringLiteral("a.txt"), "a"), f->writeFile(QStringLiteral("b.txt"), "b")}, &sink);

        QCOMPARE(refusals, QStringList(4, DocumentOperations::operationRunningMessage()));
        // The refused export neither finished the running batch's progress
        // nor touched the database.
        QCOMPARE(sink.events, QStringList({QStringLiteral("started Importing Data... 2"), QStringLiteral("1 of 2"),
                                           QStringLiteral("2 of 2"), QStringLiteral("finished")}));
        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 3);
        QCOMPARE(f->inspect.document(earlier).value(1), QStringLiteral("NEW"));
    }

    // A file name longer than the log text allows is refused by the server;
    // the batch rolls back rather than storing a document without its entry.
    void tooLongLogTextRollsBack()
    {
        const QString name = QString(250, QLatin1Char('n'));
        const QString path = f->writeFile(name, "x");
        auto batch = f->operations.beginNewDocuments(f->session());
        QCOMPARE(failureOf([&] { batch.add({path}); }),
                 QStringLiteral("The value for Log_Description is longer than 255 characters."));
        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 0);
    }
};

QTEST_GUILESS_MAIN(AddDocumentsTest)
#include "AddDocumentsTest.moc"
