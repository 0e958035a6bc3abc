/*
 * Tests that a check-in compares each file with the stored content it was exported from. Each test
 * runs once per backend row; `init` skips rows whose backend is unavailable, then builds a fresh
 * fixture and an empty "out" folder to export into. A test adds a document, exports it so an
 * import-list entry exists, may rewrite the exported file, then reads the list back through
 * `filledList` and passes those rows to `checkInEntries`. Stored versions are counted through the
 * log rows that reference a container.
 */
#include "OperationsFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace documents;

// A check-in knows what its file was exported from: an unchanged file
// stores no content again, and a file exported from content replaced since
// is checked in only when the user says so.
class CheckInBaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    QString m_folder;

    // Refills the import list through the operations' own procedure and reads every row of the
    // query, in the order it returns them, as items carrying entry number and path.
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

    // Counts this document's log rows that point at a stored container, which is how the tests
    // tell whether a check-in stored new content.
    int versionCount(int documentNo)
    {
        return f->inspect
            .scalar(QStringLiteral("SELECT count(*) FROM LogTable WHERE Document_No = %1 AND "
                                   "Container_ID IS NOT NULL")
                        .arg(documentNo))
            .toInt();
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

    void anUnchangedFileStoresNoContent()
    {
        const int documentNo = f->addDocuments({f->writeFile(QStringLiteral("source/report.txt"), "as added")}).first();
        f->operations.exportDocument(f->session(), f->documentRow(documentNo, m_folder));
        const int containers = f->inspect.count(QStringLiteral("Container"));
        const int versions = versionCount(documentNo);
        bool asked = false;

        // The stale-base callback records that it ran; an unchanged file exported from the current
        // content must never reach it.
        const CheckInSummary summary = f->operations.checkInEntries(
            f->session(), filledList(), false, nullptr, [&asked](const StaleCheckIn&) { return asked = true; });

        QCOMPARE(summary.checkedIn, 1);
        QCOMPARE(summary.unchanged, QStringList{QStringLiteral("report.txt")});
        QVERIFY(!asked);
        // Container and version counts taken before the check-in must stay the same, proving no
        // content was stored again.
        QCOMPARE(f->inspect.count(QStringLiteral("Container")), containers);
        QCOMPARE(versionCount(documentNo), versions);
        QCOMPARE(f->inspect.document(documentNo).at(1), QStringLiteral("IN"));
        QCOMPARE(f->inspect.log(documentNo).last().mid(0, 2),
                 QStringList({QStringLiteral("IN:report.txt"), QStringLiteral("IN")}));
        // The entry is removed even though nothing was stored, so an unchanged check-in still
        // clears the list.
        QVERIFY(f->inspect.importList().isEmpty());
        QCOMPARE(f->storedContent(documentNo), QByteArray("as added"));
    }

    void anEditedFileStoresItsContent()
    {
        const int documentNo = f->addDocuments({f->writeFile(QStringLiteral("source/report.txt"), "as added")}).first();
        f->operations.exportDocument(f->session(), f->documentRow(documentNo, m_folder));
        f->writeFile(QStringLiteral("out/report.txt"), "edited");

        const CheckInSummary summary = f->operations.checkInEntries(f->session(), filledList(), false);

        QCOMPARE(summary.checkedIn, 1);
        QVERIFY(summary.unchanged.isEmpty());
        QCOMPARE(f->storedContent(documentNo), QByteArray("edited"));
        // Two versions: the one stored when the document was added and the one stored by this
        // check-in.
        QCOMPARE(versionCount(documentNo), 2);
    }

    // Ada exports the first version after a newer one was checked in; checking
    // that file in would overwrite the newer content, so she is asked.
    void aStaleBaseAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No changes nothing") << false;
        QTest::newRow("Yes checks the file in") << true;
    }

    void aStaleBaseAsksFirst()
    {
        QFETCH(bool, answer);
        const int documentNo = f->addDocuments({f->writeFile(QStringLiteral("source/report.txt"), "first")}).first();
        f->operations.exportDocument(f->session(), f->documentRow(documentNo, m_folder));
        f->writeFile(QStringLiteral("out/report.txt"), "second");
        f->operations.checkInEntries(f->session(), filledList(), false);
        // The history query is closed, given the document number as its first parameter and
        // reopened, and its first row is exported into a separate folder; the asserts below show
        // that row holds the original "first" content.
        data::StoredProcedure& history = f->dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, documentNo);
        history.open();
        history.first();
        const QString old = f->work.filePath(QStringLiteral("old"));
        QDir().mkpath(old);
        f->operations.exportVersion(f->session(), VersionRequest::fromVersionRow(history, old));
        // The log is captured so a "No" answer can be shown to write no entry at all.
        const auto logBefore = f->inspect.log(documentNo);
        QList<StaleCheckIn> asked;

        const CheckInSummary summary =
            f->operations.checkInEntries(f->session(), filledList(), false, nullptr, [&](const StaleCheckIn& stale) {
                asked << stale;
                return answer;
            });

        // The prompt comes exactly once and carries the file name, who changed the content and a
        // valid time of change.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().fileName, QStringLiteral("report.txt"));
        QCOMPARE(asked.first().changedBy, QStringLiteral("Ada Admin"));
        QVERIFY(asked.first().changedAt.isValid());
        if (!answer) {
            QCOMPARE(summary.checkedIn, 0);
            QCOMPARE(summary.skipped, 1);
            QCOMPARE(f->storedContent(documentNo), QByteArray("second"));
            QCOMPARE(f->inspect.log(documentNo), logBefore);
            // Declining skips the row, so the entry made by the version export stays on the list
            // for a later attempt.
            QCOMPARE(f->inspect.importList().size(), 1);
        } else {
            QCOMPARE(summary.checkedIn, 1);
            // The old bytes are not "unchanged": they replace newer content.
            QVERIFY(summary.unchanged.isEmpty());
            QCOMPARE(f->storedContent(documentNo), QByteArray("first"));
            QVERIFY(f->inspect.importList().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(CheckInBaseTest)
#include "CheckInBaseTest.moc"
