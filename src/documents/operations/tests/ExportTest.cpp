/*
 * Tests export and direct open against each backend: a successful check-out, failures that must
 * leave the database as it was, and two clients racing for one document. A fresh OperationsFixture
 * is built in init for each row and dropped in cleanup, so each test starts from its own vault.
 * Documents come either through the operations, via addDocument, or straight through
 * usp_i_Document, which can store names the operations would refuse. Failures are caught with
 * failureOf and compared as message text, and each test ends by checking that no transaction is
 * open and the operations are not running.
 */
#include "OperationsFixture.h"

#include "data/VaultMessages.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <thread>

using namespace documents;

namespace {

// Selects the setup and the expected message in failedExportLeavesTheDatabaseAsItWas.
enum class Trouble { TargetLocked, ImportPathTooLong, UnsafeStoredName, CheckedOutMeanwhile };

// 5000 bytes, so the document's size text is 4.88 KB.
const QByteArray Content = sampleBytes(5000, 7);

} // namespace

// Needed so Trouble can be a column of QTest data.
Q_DECLARE_METATYPE(Trouble)

// Export (check-out) and direct open: status "OUT" with the row version,
// "OUT:" entry, the file, the import-list entry, in one transaction.
class ExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    QString m_source;

    // Writes Content under source/ with this name and adds that file; returns the new document
    // number.
    int addDocument(const QString& name)
    {
        m_source = f->writeFile(QStringLiteral("source/") + name, Content);
        return f->addDocuments({m_source}).first();
    }

    // Stores a document with exactly this name, as another client could.
    int storeDocumentNamed(const QString& name)
    {
        // The procedure object belongs to the shared data module, so it is closed before its
        // parameters are set again.
        data::StoredProcedure& proc = f->dm.usp_i_Document;
        proc.close();
        proc.setParam(1, f->letters);
        proc.setParam(2, name);
        proc.setParam(3, QStringLiteral("NEW"));
        QByteArray container;
        // The container is built from a file of Content, so the stored bytes match Content
        // whatever name is stored.
        CompressFileToContainer(f->writeFile(QStringLiteral("source/any"), Content), container);
        proc.setParamByName(QStringLiteral("@iim_Document_Container"), container);
        // The size text is given by hand and matches Content.
        proc.setParam(5, QStringLiteral("4.88 KB"));
        proc.setParam(6, f->bo);
        proc.execProc();
        // Parameter 7 holds the new document number after execution.
        return proc.param(7).toInt();
    }

    // The document as it was before a refused or failed export.
    void verifyUntouched(int documentNo, const QString& name, int logEntries)
    {
        // Only name and status are compared; holder and size are not checked here.
        QCOMPARE(f->inspect.document(documentNo).mid(0, 2), QStringList({name, QStringLiteral("NEW")}));
        QCOMPARE(f->inspect.log(documentNo).size(), logEntries);
        QCOMPARE(f->inspect.count(QStringLiteral("ImportDocList")), 0);
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
    }

    void cleanup() { f.reset(); }

    void exportChecksTheDocumentOut_data()
    {
        QTest::addColumn<bool>("directOpen");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("export button") << false << false;
        QTest::newRow("export replaces a file of that name") << false << true;
        QTest::newRow("direct open") << true << false;
    }

    void exportChecksTheDocumentOut()
    {
        QFETCH(bool, directOpen);
        QFETCH(bool, targetExists);
        const int number = addDocument(QStringLiteral("plan.doc"));
        const QString folder = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        const QString expectedTarget = folder + QStringLiteral("/plan.doc");
        // The existing file is four times longer than Content, so the full comparison below proves
        // it was replaced, not overwritten in place.
        if (targetExists)
            f->writeFile(QStringLiteral("out/plan.doc"), QByteArray(20000, 'z'));

        // Bo exports a document that Ada added; he becomes its holder.
        const Session boSession{f->bo, 2, f->letters};
        RecordingSink sink;
        QStringList opened;
        const ExportRequest request = f->documentRow(number, folder);
        QCOMPARE(request.sizeText, QStringLiteral("4.88 KB"));
        // The row version travels with the request and is compared when the check-out is written.
        QCOMPARE(request.rowVersion.size(), 8);
        const QString target =
            directOpen ? f->operations.openDocumentDirectly(boSession, request, &sink,
                                                            [&](const QString& path) {
                                                                // Only the direct open calls this, once, with the
                                                                // target path.
                                                                opened << path;
                                                                // opened inside the still open transaction
                                                                QVERIFY(f->dm.adoConKorrimad.inTransaction());
                                                            })
                       : f->operations.exportDocument(boSession, request, &sink);

        QCOMPARE(target, expectedTarget);
        QCOMPARE(opened, directOpen ? QStringList{expectedTarget} : QStringList());
        QCOMPARE(readAll(target), Content);
        QCOMPARE(f->inspect.document(number),
                 QStringList({QStringLiteral("plan.doc"), QStringLiteral("OUT"), QStringLiteral("4.88 KB"),
                              QString::number(f->bo), QString::number(f->letters)}));
        QCOMPARE(f->inspect.log(number).last(),
                 QStringList({QStringLiteral("OUT:plan.doc"), QStringLiteral("OUT"), QStringLiteral("4.88 KB"),
                              QString::number(f->bo), QString::number(f->letters)}));
        QCOMPARE(f->inspect.importList(), QList<QStringList>({{expectedTarget, QString::number(f->letters),
                                                               QString::number(f->bo), QString::number(number)}}));
        // Exactly one document, so one progress step between start and finish.
        QCOMPARE(sink.events, QStringList({QStringLiteral("started Exporting Data... 1"), QStringLiteral("1 of 1"),
                                           QStringLiteral("finished")}));
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());
    }

    void failedExportLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("fileWritten");
        QTest::newRow("target locked by another program") << Trouble::TargetLocked << QStringLiteral("a.doc") << false;
        // The file is written before the import-list insert fails; it stays.
        QTest::newRow("import-list path over 255 characters")
            << Trouble::ImportPathTooLong << QStringLiteral("a.doc") << true;
        // Another client checks the document out after Ada's request was read, so her row version
        // is stale.
        QTest::newRow("checked out by another user since the list was read")
            << Trouble::CheckedOutMeanwhile << QStringLiteral("a.doc") << false;
        // Names stored by another client; each must be refused before anything is written.
        QTest::newRow("stored name climbs out of the folder")
            << Trouble::UnsafeStoredName << QStringLiteral("../../.profile") << false;
        QTest::newRow("stored name with a folder") << Trouble::UnsafeStoredName << QStringLiteral("sub/a.doc") << false;
        QTest::newRow("stored name ..") << Trouble::UnsafeStoredName << QStringLiteral("..") << false;
        QTest::newRow("stored name .") << Trouble::UnsafeStoredName << QStringLiteral(".") << false;
        QTest::newRow("stored name empty") << Trouble::UnsafeStoredName << QString() << false;
    }

    void failedExportLeavesTheDatabaseAsItWas()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QString, storedName);
        QFETCH(bool, fileWritten);
        // The nested folder lets the test see whether anything lands in out or above it.
        QString folder = f->work.filePath(QStringLiteral("out/inner"));
        // Two 120-character folders give 241 characters, plus "/a.doc" 247, before the work path
        // is added; the check below makes sure the total passes 255.
        if (trouble == Trouble::ImportPathTooLong)
            folder =
                f->work.filePath(QString(120, QLatin1Char('d')) + QLatin1Char('/') + QString(120, QLatin1Char('e')));
        QDir().mkpath(folder);
        // Unsafe names go straight into the table, since adding a document takes its name from a
        // real file.
        const int number =
            trouble == Trouble::UnsafeStoredName ? storeDocumentNamed(storedName) : addDocument(storedName);
        const ExportRequest request = f->documentRow(number, folder);
        const QString target = folder + QLatin1Char('/') + storedName;
        // Taken before the trouble is set up, so the checked-out-meanwhile case can count Bo's
        // extra entry.
        const int logBefore = int(f->inspect.log(number).size());

        // Held until the end of the test so the file stays locked during the export.
        std::unique_ptr<LockHolder> lock;
        QString expected;
        switch (trouble) {
        case Trouble::TargetLocked:
            f->writeFile(QStringLiteral("out/inner/a.doc"), "held by another program");
            lock = std::make_unique<LockHolder>(target);
            QVERIFY(lock->isHolding());
            expected = QStringLiteral("Cannot create file %1").arg(target);
            break;
        case Trouble::ImportPathTooLong:
            QVERIFY(target.size() > 255);
            expected = QStringLiteral("The value for ImportList_Path is longer than 255 characters.");
            break;
        case Trouble::CheckedOutMeanwhile: {
            // Bo's client has its own data module and connection; his export commits before Ada's
            // starts.
            auto other = f->secondClient();
            DocumentOperations theirs(*other);
            const QString theirFolder = f->work.filePath(QStringLiteral("theirs"));
            QDir().mkpath(theirFolder);
            // A copy of Ada's request, with the same row version, aimed at another folder.
            ExportRequest theirRequest = request;
            theirRequest.folder = theirFolder;
            theirs.exportDocument(Session{f->bo, 2, f->letters}, theirRequest);
            expected = data::messages::rowChanged();
            break;
        }
        case Trouble::UnsafeStoredName:
            expected = UnsafeFileNameMessage(storedName);
            break;
        }

        RecordingSink sink;
        // The export is run as Ada, through the fixture's session.
        QCOMPARE(failureOf([&] { f->operations.exportDocument(f->session(), request, &sink); }), expected);
        // The sink is finished even on failure, but no step was reported.
        QCOMPARE(sink.events.last(), QStringLiteral("finished"));
        QVERIFY(!sink.events.contains(QStringLiteral("1 of 1")));
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());

        if (trouble == Trouble::CheckedOutMeanwhile) {
            // Bo's check-out stands; nothing of Ada's remains.
            QCOMPARE(f->inspect.document(number).value(1), QStringLiteral("OUT"));
            // Column 3 is the holder: still Bo.
            QCOMPARE(f->inspect.document(number).value(3), QString::number(f->bo));
            QCOMPARE(f->inspect.log(number).size(), logBefore + 1);
            QCOMPARE(f->inspect.importList().size(), 1);
            QCOMPARE(f->inspect.importList().first().value(2), QString::number(f->bo));
        } else {
            verifyUntouched(number, storedName, logBefore);
        }
        // Nothing lands beside or above the chosen folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 fileWritten || trouble == Trouble::TargetLocked ? QStringList{storedName} : QStringList());
        // Where "../../.profile" from out/inner would have landed, and one level down.
        QVERIFY(!QFileInfo::exists(f->work.filePath(QStringLiteral(".profile"))));
        QVERIFY(!QFileInfo::exists(f->work.filePath(QStringLiteral("out/.profile"))));
        // The file is written before the import-list insert fails, so its content is complete.
        if (fileWritten)
            QCOMPARE(readAll(target), Content);
        // The locked file keeps what the other program wrote.
        if (trouble == Trouble::TargetLocked)
            QCOMPARE(readAll(target), QByteArray("held by another program"));
    }

    // Two users whose lists were read before either exported: each passes the
    // window's "already booked out" check, and the row version lets exactly
    // one of them hold the document. Run both one after the other, and with
    // the second blocked on the server while the first is still open.
    void twoClientsRaceForOneDocument_data()
    {
        QTest::addColumn<bool>("overlapping");
        QTest::newRow("one after the other") << false;
        QTest::newRow("second waits on the first's transaction") << true;
    }

    void twoClientsRaceForOneDocument()
    {
        QFETCH(bool, overlapping);
        const int number = addDocument(QStringLiteral("contract.doc"));
        const QString adaFolder = f->work.filePath(QStringLiteral("ada"));
        const QString boFolder = f->work.filePath(QStringLiteral("bo"));
        QDir().mkpath(adaFolder);
        QDir().mkpath(boFolder);

        // Bo works in a second program with its own data module and connection.
        const ExportRequest adaRequest = f->documentRow(number, adaFolder);
        // Bo's request is read through his own connection, from the document list he would see.
        ExportRequest boRequest;
        {
            // The client lives only for this block; the request keeps the values it read.
            auto boClient = f->secondClient();
            data::StoredProcedure& list = boClient->usp_q_Document_Administration;
            list.setParam(1, f->letters);
            list.open();
            QVERIFY(list.locate(QStringLiteral("Document_No"), number));
            QCOMPARE(list.value(QStringLiteral("Document_Status")).toString(), QStringLiteral("NEW"));
            boRequest = ExportRequest::fromDocumentRow(list, boFolder);
        }
        // Both read the same row version, so each passes any check made on the list alone.
        QCOMPARE(boRequest.rowVersion, adaRequest.rowVersion);

        QString boOutcome;
        // A fresh client per call; boOutcome gets the failure message text.
        auto boExports = [&] {
            auto boClient = f->secondClient();
            DocumentOperations bo(*boClient);
            boOutcome = failureOf([&] { bo.exportDocument(Session{f->bo, 2, f->letters}, boRequest); });
        };

        if (!overlapping) {
            // Ada commits first; Bo then runs with the row version he read before.
            f->operations.exportDocument(f->session(), adaRequest);
            boExports();
        } else {
            std::thread boThread;
            // The callback runs inside Ada's open transaction, so Bo starts while her check-out is
            // written but not committed.
            f->operations.openDocumentDirectly(f->session(), adaRequest, nullptr, [&](const QString&) {
                // Ada's check-out is written but not committed: Bo's must wait
                // for it on the server and then see the new row version.
                boThread = std::thread(boExports);
                // Waits up to 10 seconds until one session of this database is waiting on a lock,
                // which is Bo.
                if (f->vault.provider() == data::Provider::PostgreSQL) {
                    QTRY_VERIFY_WITH_TIMEOUT(f->inspect.scalar(QStringLiteral(
                                                 "SELECT count(*) FROM pg_stat_activity WHERE "
                                                 "wait_event_type = 'Lock' AND datname = current_database()")) ==
                                                 QStringLiteral("1"),
                                             10000);
                } else {
                    QThread::msleep(500); // Bo sits in SQLite's busy wait meanwhile
                }
            });
            // Joined after the callback returns and Ada's export has finished.
            boThread.join();
        }

        // In both orders Bo loses with the row-changed message.
        QCOMPARE(boOutcome, data::messages::rowChanged());
        // Status, size and holder: the document is Ada's.
        QCOMPARE(f->inspect.document(number).mid(1, 3),
                 QStringList({QStringLiteral("OUT"), QStringLiteral("4.88 KB"), QString::number(f->ada)}));
        // The New File entry and Ada's OUT entry; Bo added none.
        QCOMPARE(f->inspect.log(number).size(), 2);
        QCOMPARE(f->inspect.importList(),
                 QList<QStringList>({{adaFolder + QStringLiteral("/contract.doc"), QString::number(f->letters),
                                      QString::number(f->ada), QString::number(number)}}));
        QCOMPARE(readAll(adaFolder + QStringLiteral("/contract.doc")), Content);
        // Bo's export wrote no file.
        QVERIFY(QDir(boFolder).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ExportTest)
#include "ExportTest.moc"
