#include "OperationsFixture.h"

#include "data/VaultMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace documents;

// Giving a check-out back: the holder undoes it, or an administrator
// releases it with a reason. Either way the document is back as it was
// before the export, the holder's entry goes, one log entry says so, and the
// exported file stays on disk.
class CheckOutReleaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    QString m_folder;

    Session sessionOf(int userId) const { return Session{userId, userId == f->ada ? 1 : 5, f->currentCategory}; }

    // A new document, checked in once when wanted, then checked out by user.
    int checkedOutBy(int userId, bool checkedInBefore)
    {
        const QString source = f->writeFile(QStringLiteral("source/report.txt"), "first");
        const int documentNo = f->addDocuments({source}).first();
        if (checkedInBefore) {
            const QString out = f->operations.exportDocument(f->session(), f->documentRow(documentNo, m_folder));
            f->writeFile(QStringLiteral("out/report.txt"), "second");
            f->operations.procedures(f->session()).OpenImportList();
            f->operations.procedures(f->session())
                .FindImportListEntry(f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No")));
            f->operations.CheckInDocument(f->session(), out, documentNo);
        }
        f->operations.exportDocument(sessionOf(userId), f->documentRow(documentNo, m_folder));
        return documentNo;
    }

    ReleaseRequest requestFor(int documentNo)
    {
        const ExportRequest row = f->documentRow(documentNo, m_folder);
        return ReleaseRequest{documentNo, row.fileName, f->inspect.document(documentNo).at(3).toInt(), row.rowVersion};
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
        // Open as the main window opens it after connecting: the release
        // names the administrator from it.
        f->dm.adotUser.open();
        m_folder = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_folder);
    }

    void cleanup() { f.reset(); }

    void undoRestoresTheStatusBeforeTheExport_data()
    {
        QTest::addColumn<bool>("checkedInBefore");
        QTest::addColumn<QString>("restored");
        QTest::newRow("never checked in: back to NEW") << false << QStringLiteral("NEW");
        QTest::newRow("checked in before: back to IN") << true << QStringLiteral("IN");
    }

    void undoRestoresTheStatusBeforeTheExport()
    {
        QFETCH(bool, checkedInBefore);
        QFETCH(QString, restored);
        const int documentNo = checkedOutBy(f->ada, checkedInBefore);
        const QByteArray contentBefore = f->storedContent(documentNo);
        const int versionsBefore = f->inspect.count(QStringLiteral("Container"));

        QCOMPARE(f->operations.undoCheckOut(f->session(), requestFor(documentNo)), restored);

        QCOMPARE(f->inspect.document(documentNo).at(1), restored);
        QVERIFY(f->inspect.importList().isEmpty());
        const QStringList last = f->inspect.log(documentNo).last();
        QCOMPARE(last.at(0), QStringLiteral("Check-out undone:report.txt"));
        QCOMPARE(last.at(1), restored);
        QCOMPARE(last.at(3).toInt(), f->ada);
        // Content and its versions are untouched, and so is the file on disk.
        QCOMPARE(f->storedContent(documentNo), contentBefore);
        QCOMPARE(f->inspect.count(QStringLiteral("Container")), versionsBefore);
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/report.txt")));
        // Out of OUT, it can be exported again.
        f->operations.exportDocument(f->session(), f->documentRow(documentNo, m_folder));
        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("OUT"));
    }

    void undoIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<bool>("byAnotherUser");
        QTest::addColumn<bool>("staleRow");
        QTest::addColumn<QString>("message");
        QTest::newRow("held by someone else") << true << false << data::messages::notCheckedOutToHolder();
        QTest::newRow("row changed since the list was read") << false << true << data::messages::rowChanged();
    }

    void undoIsRefusedAndChangesNothing()
    {
        QFETCH(bool, byAnotherUser);
        QFETCH(bool, staleRow);
        QFETCH(QString, message);
        const int documentNo = checkedOutBy(f->bo, false);
        ReleaseRequest request = requestFor(documentNo);
        if (staleRow)
            request.rowVersion = QByteArray(8, '\x7f');
        const int undoer = byAnotherUser ? f->ada : f->bo;
        const auto logBefore = f->inspect.log(documentNo);

        QCOMPARE(failureOf([&] { f->operations.undoCheckOut(sessionOf(undoer), request); }), message);

        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("OUT"));
        QCOMPARE(f->inspect.importList().size(), 1);
        QCOMPARE(f->inspect.log(documentNo), logBefore);
        QVERIFY(!f->operations.isRunning());
    }

    // Ada releases Bo's check-out; Bo's import list, filled before, still
    // shows the entry, and checking it in is refused with who and why.
    void releaseLogsTheReasonAndRefusesTheHoldersCheckIn()
    {
        const int documentNo = checkedOutBy(f->bo, false);
        const QByteArray contentBefore = f->storedContent(documentNo);
        f->operations.procedures(sessionOf(f->bo)).OpenImportList();
        data::StoredProcedure& list = f->dm.usp_q_ImportDocList;
        const ImportListItem bosRow{list.text(QStringLiteral("ImportList_No")),
                                    list.text(QStringLiteral("ImportList_Path"))};

        QCOMPARE(f->operations.releaseCheckOut(f->session(), requestFor(documentNo), QStringLiteral("Bo is ill")),
                 QStringLiteral("NEW"));

        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("NEW"));
        QVERIFY(f->inspect.importList().isEmpty());
        const QStringList last = f->inspect.log(documentNo).last();
        QCOMPARE(last.at(0), QStringLiteral("Check-out released by Ada Admin (Bo is ill):report.txt"));
        QCOMPARE(last.at(3).toInt(), f->ada);

        f->writeFile(QStringLiteral("out/report.txt"), "Bo's late edit");
        RecordingSink sink;
        const CheckInSummary summary = f->operations.checkInEntries(sessionOf(f->bo), {bosRow}, true, &sink);
        QCOMPARE(summary.checkedIn, 0);
        QCOMPARE(summary.failed, 1);
        const QString failed = sink.events.filter(QStringLiteral("failed")).value(0);
        QVERIFY2(failed.contains(QStringLiteral("released by Ada Admin")), qPrintable(failed));
        QVERIFY2(failed.contains(QStringLiteral("Bo is ill")), qPrintable(failed));
        QCOMPARE(f->storedContent(documentNo), contentBefore);
        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("NEW"));
        // Refused, so the file is the only copy of Bo's edit: it stays.
        QCOMPARE(readAll(bosRow.path), QByteArray("Bo's late edit"));
    }

    // The single check-in refuses the released file as the batch does: the
    // holder's list, read before the release, still points at the entry.
    void aSingleCheckInOfAReleasedFileIsRefused()
    {
        const int documentNo = checkedOutBy(f->bo, false);
        const QByteArray contentBefore = f->storedContent(documentNo);
        const int versionsBefore = f->inspect.count(QStringLiteral("Container"));
        f->operations.procedures(sessionOf(f->bo)).OpenImportList();
        const QString path = f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_Path"));
        f->operations.releaseCheckOut(f->session(), requestFor(documentNo), QStringLiteral("Bo has left"));
        const auto logBefore = f->inspect.log(documentNo);
        f->writeFile(QStringLiteral("out/report.txt"), "Bo's late edit");

        const QString failure = failureOf([&] { f->operations.CheckInDocument(sessionOf(f->bo), path, documentNo); });

        QVERIFY2(failure.contains(QStringLiteral("released by Ada Admin")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("Bo has left")), qPrintable(failure));
        QCOMPARE(f->storedContent(documentNo), contentBefore);
        QCOMPARE(f->inspect.count(QStringLiteral("Container")), versionsBefore);
        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("NEW"));
        QCOMPARE(f->inspect.log(documentNo), logBefore);
        QCOMPARE(readAll(path), QByteArray("Bo's late edit"));
        QVERIFY(!f->operations.isRunning());
    }

    void releaseWithoutAReasonIsRefused()
    {
        const int documentNo = checkedOutBy(f->bo, false);
        QCOMPARE(failureOf([&] {
                     f->operations.releaseCheckOut(f->session(), requestFor(documentNo), QStringLiteral("  "));
                 }),
                 QStringLiteral("Please give a reason for releasing the check-out."));
        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("OUT"));
        QCOMPARE(f->inspect.importList().size(), 1);
    }

    // A reason too long for the log is shortened there; the file name that
    // the history reads from the end of the text stays whole.
    void aLongReasonKeepsTheFileNameWhole()
    {
        const int documentNo = checkedOutBy(f->bo, false);
        f->operations.releaseCheckOut(f->session(), requestFor(documentNo), QString(400, QLatin1Char('x')));
        const QString description = f->inspect.log(documentNo).last().at(0);
        QVERIFY(description.size() <= 255);
        QVERIFY(description.endsWith(QStringLiteral("...):report.txt")));
    }
};

QTEST_GUILESS_MAIN(CheckOutReleaseTest)
#include "CheckOutReleaseTest.moc"
