/*
 * Drives one document through the operations layer for each backend row, checking after every step
 * the document row, its stored content, the import list and the files on disk, and at the end the
 * full log and the version history. The fixture f holds the operations object, the session, the
 * data module whose stored procedures are read directly, and inspect, which returns rows as text.
 * The steps rely on their order: the check-in finds the edited file only through the import-list
 * entry the export made.
 */
#include "OperationsFixture.h"

#include <QDir>
#include <QTest>

using namespace documents;

// One document's road through the operations: add, export, edit, check in,
// list its versions, export the first version and check that one in.
class EndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test then runs once per backend row, read back through the global provider column.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        // Rows whose backend is not available are skipped before any fixture is built.
        SKIP_UNLESS_BACKEND(provider);
    }

    void documentRoad()
    {
        QFETCH_GLOBAL(int, provider);
        OperationsFixture f{data::Provider(provider)};
        const QByteArray first = sampleBytes(3000, 11);
        // The sizes fix the expected size texts: 3000 / 1024 gives 2.93 KB and 5000 / 1024 gives
        // 4.88 KB.
        const QByteArray edited = sampleBytes(5000, 12);
        const QString ada = QString::number(f.ada), letters = QString::number(f.letters);
        // One expected log row; every entry in this road is Ada's for the same letters value, so
        // only text, status and size vary.
        auto entry = [&](const QString& text, const QString& status, const QString& size) {
            return QStringList{text, status, size, ada, letters};
        };
        // Reads the import list the way the check-in takes it: OpenImportList fills
        // usp_q_ImportDocList for the session, and each row becomes a number and a path.
        auto importListRows = [&] {
            f.operations.procedures(f.session()).OpenImportList();
            QList<ImportListItem> rows;
            data::StoredProcedure& list = f.dm.usp_q_ImportDocList;
            for (list.first(); !list.eof(); list.next())
                rows << ImportListItem{list.text(QStringLiteral("ImportList_No")),
                                       list.text(QStringLiteral("ImportList_Path"))};
            return rows;
        };

        // Add.
        const int number = f.addDocuments({f.writeFile(QStringLiteral("source/report.doc"), first)}).first();
        QCOMPARE(f.inspect.document(number), QStringList({QStringLiteral("report.doc"), QStringLiteral("NEW"),
                                                          QStringLiteral("2.93 KB"), ada, letters}));
        QCOMPARE(f.storedContent(number), first);

        // Export.
        const QString out = f.work.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString exported = f.operations.exportDocument(f.session(), f.documentRow(number, out));
        QCOMPARE(exported, out + QStringLiteral("/report.doc"));
        QCOMPARE(readAll(exported), first);
        QCOMPARE(f.inspect.document(number).value(1), QStringLiteral("OUT"));
        // The entry records where the checked-out file lies, for whom and for which document; the
        // check-in below reads it back.
        QCOMPARE(f.inspect.importList(), QList<QStringList>({{exported, letters, ada, QString::number(number)}}));

        // Edit and check in.
        f.writeFile(QStringLiteral("out/report.doc"), edited);
        // With false the exported file stays on disk, as the readAll below shows.
        QCOMPARE(f.operations.checkInEntries(f.session(), importListRows(), false).checkedIn, 1);
        QCOMPARE(f.inspect.document(number), QStringList({QStringLiteral("report.doc"), QStringLiteral("IN"),
                                                          QStringLiteral("4.88 KB"), ada, letters}));
        QCOMPARE(f.storedContent(number), edited);
        QVERIFY(f.inspect.importList().isEmpty());
        QCOMPARE(readAll(exported), edited);

        // The versions: as added, as checked in.
        data::StoredProcedure& history = f.dm.usp_q_Document_Container_History;
        history.setParam(1, number);
        history.open();
        // Only log entries that carry content count as versions: the OUT entry is in the log but
        // not here.
        QCOMPARE(history.recordCount(), 2);
        history.first();
        QCOMPARE(history.text(QStringLiteral("Log_Description")), QStringLiteral("New File:report.doc"));
        QCOMPARE(history.text(QStringLiteral("User_Call_Name")), QStringLiteral("Ada Admin"));
        QCOMPARE(f.versionContent(history.value(QStringLiteral("Log_No")).toInt()), first);
        history.next();
        QCOMPARE(history.text(QStringLiteral("Log_Description")), QStringLiteral("IN:report.doc"));
        QCOMPARE(f.versionContent(history.value(QStringLiteral("Log_No")).toInt()), edited);

        // Export the first version: the user has no entry, so it is listed.
        const QString versions = f.work.filePath(QStringLiteral("versions"));
        QDir().mkpath(versions);
        // Back to the first row, the content as added, before building the request.
        history.first();
        const QString restored =
            f.operations.exportVersion(f.session(), VersionRequest::fromVersionRow(history, versions));
        QCOMPARE(restored, versions + QStringLiteral("/report.doc"));
        QCOMPARE(readAll(restored), first);
        // A version export leaves status and current content alone; it only lists the restored
        // file for check-in.
        QCOMPARE(f.inspect.document(number).value(1), QStringLiteral("IN"));
        QCOMPARE(f.storedContent(number), edited);
        QCOMPARE(f.inspect.importList(), QList<QStringList>({{restored, letters, ada, QString::number(number)}}));

        // Check the old content in: it is current again.
        QCOMPARE(f.operations.checkInEntries(f.session(), importListRows(), true).checkedIn, 1);
        QCOMPARE(f.inspect.document(number), QStringList({QStringLiteral("report.doc"), QStringLiteral("IN"),
                                                          QStringLiteral("2.93 KB"), ada, letters}));
        QCOMPARE(f.storedContent(number), first);
        QVERIFY(f.inspect.importList().isEmpty());
        QVERIFY(!QFileInfo::exists(restored));

        // The version export adds its own entry, carrying the size of the version it exported.
        QCOMPARE(f.inspect.log(number),
                 QList<QStringList>(
                     {entry(QStringLiteral("New File:report.doc"), QStringLiteral("NEW"), QStringLiteral("2.93 KB")),
                      entry(QStringLiteral("OUT:report.doc"), QStringLiteral("OUT"), QStringLiteral("2.93 KB")),
                      entry(QStringLiteral("IN:report.doc"), QStringLiteral("IN"), QStringLiteral("4.88 KB")),
                      entry(QStringLiteral("Exported from log table:report.doc"), QStringLiteral("IN"),
                            QStringLiteral("2.93 KB")),
                      entry(QStringLiteral("IN:report.doc"), QStringLiteral("IN"), QStringLiteral("2.93 KB"))}));
        // Reopened so the result set includes the second check-in.
        history.close();
        history.open();
        QCOMPARE(history.recordCount(), 3);
        history.last();
        QCOMPARE(f.versionContent(history.value(QStringLiteral("Log_No")).toInt()), first);
        QVERIFY(!f.dm.adoConKorrimad.inTransaction());
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
