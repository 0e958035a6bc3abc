/*
 * Tests the vault check against vaults built by the document operations. init fills a new vault
 * with every kind of row the operations write. check() then runs VaultCheck on its own read-only
 * connection and returns its faults and counts. Each data row breaks one rule with direct SQL, and
 * the test looks for the matching invariant and row label among the faults. Other tests confirm
 * that checking leaves the rows unchanged and that size texts are compared with either decimal
 * separator.
 */
#include "OperationsFixture.h"

#include "data/Vault.h"
#include "documents/operations/VaultCheck.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

using namespace documents;

// The vault check: a vault that the operations made passes; each way of
// breaking one rule behind the program's back is reported with its row.
class VaultCheckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;

    VaultCheckResult check()
    {
        // The check gets a separate backend opened in ReadOnly mode, so it reads what the
        // fixture's data module has already written.
        const auto backend = data::connectBackend(f->vault.settings(), data::OpenMode::ReadOnly);
        return VaultCheck(*backend, f->vault.provider()).run();
    }

    // Formats each fault as "[invariant] row: problem", one per line, for failure messages.
    static QString describe(const VaultCheckResult& result)
    {
        QStringList lines;
        for (const VaultFault& fault : result.faults)
            lines << QStringLiteral("[%1] %2: %3").arg(fault.invariant, fault.row, fault.problem);
        return lines.join(QLatin1Char('\n'));
    }

    // Every kind of row the operations write: document 1 "a.txt" checked out
    // to Ada (import-list entry, recorded export), document 2 "b.txt"
    // checked out and in with new content, document 3 "c.txt" checked out by
    // Bo and released by Ada, a content version of document 2 exported, and
    // document 4 "large.bin", whose content is kept in chunks.
    void fillVault()
    {
        // The data rows refer to these numbers, so documents 1, 2 and 3 must be exactly a.txt,
        // b.txt and c.txt.
        const QList<int> added = f->addDocuments({f->writeFile(QStringLiteral("in/a.txt"), QByteArray(3000, 'a')),
                                                  f->writeFile(QStringLiteral("in/b.txt"), "bee"),
                                                  f->writeFile(QStringLiteral("in/c.txt"), "sea")});
        QCOMPARE(added, (QList<int>{1, 2, 3}));
        const QString out = f->work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        f->operations.exportDocument(f->session(), f->documentRow(1, out));

        // b.txt is exported, edited and checked in, which gives document 2 a new container and
        // keeps its old content as a version.
        const QString bFile = f->operations.exportDocument(f->session(), f->documentRow(2, out));
        f->writeFile(QStringLiteral("out/b.txt"), "bee, edited");
        f->operations.procedures(f->session()).OpenImportList();
        QVERIFY(f->dm.usp_q_ImportDocList.locate(QStringLiteral("Document_No"), 2));
        const QString entry = f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No"));
        QCOMPARE(f->operations.checkInEntries(f->session(), {{entry, bFile}}, false).checkedIn, 1);

        // Bo checks out c.txt in his own session. The row is then read again after the export, so
        // the release carries its current fileName and rowVersion.
        const Session bo{f->bo, 5, f->currentCategory};
        const QString boOut = f->work.filePath(QStringLiteral("bo"));
        QVERIFY(QDir().mkpath(boOut));
        f->operations.exportDocument(bo, f->documentRow(3, boOut));
        const ExportRequest c = f->documentRow(3, boOut);
        // Ada releases Bo's check-out, which leaves the single released check-out that the clean
        // test counts.
        f->operations.releaseCheckOut(f->session(), ReleaseRequest{3, c.fileName, f->bo, c.rowVersion},
                                      QStringLiteral("away"));

        data::StoredProcedure& history = f->dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, 2);
        history.open();
        // The first history row of document 2 is exported as Bo, recording a version export.
        history.first();
        const QString versions = f->work.filePath(QStringLiteral("versions"));
        QVERIFY(QDir().mkpath(versions));
        f->operations.exportVersion(Session{f->bo, 5, f->currentCategory},
                                    VersionRequest::fromVersionRow(history, versions));

        // Data that does not compress, larger than one chunk.
        QByteArray noise(6 << 20, Qt::Uninitialized);
        QRandomGenerator(17).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // The 6 << 20 = 6291456 bytes of noise become document 4. Its container is id 5, after the
        // four made before it (a, b, c and b's edited content), and must be stored as exactly two
        // chunks.
        QCOMPARE(f->addDocuments({f->writeFile(QStringLiteral("in/large.bin"), noise)}), QList<int>{4});
        QCOMPARE(f->inspect.scalar(QStringLiteral("SELECT COUNT(*) FROM Container_Chunk WHERE Container_ID = 5")),
                 QStringLiteral("2"));
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
        fillVault();
    }

    void cleanup() { f.reset(); }

    void aVaultTheOperationsMadeIsClean()
    {
        const VaultCheckResult result = check();
        QVERIFY2(result.clean(), qPrintable(describe(result)));
        QCOMPARE(result.schemaVersion, data::currentSchemaVersion);
        QHash<QString, qint64> counts;
        for (const auto& [what, number] : result.counts)
            counts.insert(what, number);
        // The counts match fillVault: 4 documents, 5 containers that inflate, 1 released
        // check-out, and at least 9 log entries.
        QCOMPARE(counts.value(QStringLiteral("documents")), 4);
        QCOMPARE(counts.value(QStringLiteral("containers inflated")), 5);
        QCOMPARE(counts.value(QStringLiteral("released check-outs")), 1);
        QVERIFY(counts.value(QStringLiteral("log entries")) >= 9);
    }

    // One rule broken per row, by direct SQL. "postgres" holds the
    // statements for PostgreSQL where its constraints or triggers would stop
    // the SQLite ones (empty: the same; "-": the rule is SQLite's alone).
    void eachBrokenRuleIsReported_data()
    {
        // Each row gives the SQLite statement, the PostgreSQL override, the expected invariant and
        // the row label. The labels use the ids that fillVault produced, such as LogTable 4 for
        // the OUT entry of a.txt.
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("row");

        QTest::newRow("status other than NEW, IN, OUT")
            << QStringLiteral("UPDATE Document SET Document_Status = 'ZAP' WHERE Document_No = 2") << QString()
            << QStringLiteral("document-status") << QStringLiteral("Document 2");
        QTest::newRow("OUT without the holder's import-list entry")
            << QStringLiteral("UPDATE Document SET Document_Status = 'OUT' WHERE Document_No = 2") << QString()
            << QStringLiteral("check-out") << QStringLiteral("Document 2");
        QTest::newRow("holder's entry gone while OUT")
            << QStringLiteral("DELETE FROM ImportDocList WHERE Document_No = 1") << QString()
            << QStringLiteral("check-out") << QStringLiteral("Document 1");
        // On PostgreSQL the foreign key is dropped first, since its constraint would refuse the
        // dangling category.
        QTest::newRow("document's category missing")
            << QStringLiteral("UPDATE Document SET Category_No = 99 WHERE Document_No = 2")
            << QStringLiteral("ALTER TABLE document DROP CONSTRAINT document_category_no_fkey; "
                              "UPDATE document SET category_no = 99 WHERE document_no = 2")
            << QStringLiteral("document-category") << QStringLiteral("Document 2");
        QTest::newRow("document's user missing")
            << QStringLiteral("UPDATE Document SET User_ID = 99 WHERE Document_No = 2") << QString()
            << QStringLiteral("document-user") << QStringLiteral("Document 2");
        QTest::newRow("document's container missing")
            << QStringLiteral("UPDATE Document SET Container_ID = 99 WHERE Document_No = 1")
            << QStringLiteral("ALTER TABLE document DROP CONSTRAINT document_container_id_fkey; "
                              "UPDATE document SET container_id = 99 WHERE document_no = 1")
            << QStringLiteral("document-container") << QStringLiteral("Document 1");
        QTest::newRow("size text that is not the content's")
            << QStringLiteral("UPDATE Document SET Document_File_Size = '2.93 KB' WHERE Document_No = 2")
            << QString() << QStringLiteral("document-size") << QStringLiteral("Document 2");
        QTest::newRow("container that does not inflate")
            << QStringLiteral("UPDATE Container SET Document_Container = X'78DA4B4C4A0600' WHERE Container_ID = 1")
            << QStringLiteral("UPDATE container SET document_container = '\\x78da4b4c4a0600' WHERE container_id = 1")
            << QStringLiteral("container-content") << QStringLiteral("Container 1");
        QTest::newRow("container with bytes after its stream")
            << QStringLiteral("UPDATE Container SET Document_Container = Document_Container || X'00' "
                              "WHERE Container_ID = 3")
            << QStringLiteral("UPDATE container SET document_container = document_container || '\\x00'::bytea "
                              "WHERE container_id = 3")
            << QStringLiteral("container-content") << QStringLiteral("Container 3");
        QTest::newRow("large content missing a chunk")
            << QStringLiteral("DELETE FROM Container_Chunk WHERE Container_ID = 5 AND Chunk_No = 1") << QString()
            << QStringLiteral("container-content") << QStringLiteral("Container 5");
        QTest::newRow("container nobody uses")
            << QStringLiteral("INSERT INTO Container (Container_ID, Document_Container) "
                              "VALUES (50, X'78DA030000000001')")
            << QStringLiteral("INSERT INTO container (container_id, document_container) "
                              "VALUES (50, '\\x78da030000000001')")
            << QStringLiteral("container-used") << QStringLiteral("Container 50");
        QTest::newRow("log entry of a missing document")
            << QStringLiteral("UPDATE LogTable SET Document_No = 99 WHERE Log_Description LIKE 'OUT:a%'")
            << QStringLiteral("ALTER TABLE logtable DROP CONSTRAINT logtable_document_no_fkey; "
                              "UPDATE logtable SET document_no = 99 WHERE log_description LIKE 'OUT:a%'")
            << QStringLiteral("log-document") << QStringLiteral("LogTable 4");
        QTest::newRow("log status other than NEW, IN, OUT")
            << QStringLiteral("UPDATE LogTable SET Status = 'X' WHERE Log_No = 2") << QString()
            << QStringLiteral("log-status") << QStringLiteral("LogTable 2");
        QTest::newRow("an OUT: entry that keeps content")
            << QStringLiteral("UPDATE LogTable SET Container_ID = 1 WHERE Log_No = 4") << QString()
            << QStringLiteral("log-container") << QStringLiteral("LogTable 4");
        QTest::newRow("a New File: entry without content")
            << QStringLiteral("UPDATE LogTable SET Container_ID = NULL WHERE Log_No = 3") << QString()
            << QStringLiteral("log-container") << QStringLiteral("LogTable 3");
        QTest::newRow("log size text that is not its content's")
            << QStringLiteral("UPDATE LogTable SET Document_File_Size = '4 Bytes' WHERE Log_No = 2") << QString()
            << QStringLiteral("log-size") << QStringLiteral("LogTable 2");
        QTest::newRow("current content kept by no version")
            << QStringLiteral("UPDATE LogTable SET Container_ID = NULL WHERE Log_Description = 'IN:b.txt'")
            << QString() << QStringLiteral("current-version") << QStringLiteral("Document 2");
        QTest::newRow("import-list entry of a missing user")
            << QStringLiteral("UPDATE ImportDocList SET User_ID = 99 WHERE Document_No = 2") << QString()
            << QStringLiteral("import-list") << QStringLiteral("ImportDocList 4");
        QTest::newRow("released check-out still listed")
            << QStringLiteral("UPDATE Released_Check_Out SET ImportList_No = 1") << QString()
            << QStringLiteral("released-check-out") << QStringLiteral("Released_Check_Out 1");
        QTest::newRow("recorded export without a proper hash")
            << QStringLiteral("UPDATE Export_Base SET Content_Hash = 'abc' WHERE Export_No = 1") << QString()
            << QStringLiteral("export-base") << QStringLiteral("Export_Base 1");
        // Category 2 takes document 1's row version. On PostgreSQL the row-version trigger is
        // disabled first so that the copied value stays.
        QTest::newRow("two rows with one row version")
            << QStringLiteral("UPDATE Category SET \"timestamp\" = (SELECT \"timestamp\" FROM Document "
                              "WHERE Document_No = 1) WHERE Category_No = 2")
            << QStringLiteral("ALTER TABLE category DISABLE TRIGGER category_row_version; "
                              "UPDATE category SET \"timestamp\" = (SELECT \"timestamp\" FROM document "
                              "WHERE document_no = 1) WHERE category_no = 2")
            << QStringLiteral("row-version") << QStringLiteral("Document 1");
        QTest::newRow("name index without a document's name")
            << QStringLiteral("DELETE FROM Document_Name_Index WHERE rowid = 3") << QStringLiteral("-")
            << QStringLiteral("name-index") << QStringLiteral("Document 3");
        // SQLite only: a dangling Category_No on document 3 is expected under the database-level
        // invariant, with the label "Document row 3".
        QTest::newRow("foreign key that points nowhere")
            << QStringLiteral("UPDATE Document SET Category_No = 77 WHERE Document_No = 3") << QStringLiteral("-")
            << QStringLiteral("database") << QStringLiteral("Document row 3");
    }

    void eachBrokenRuleIsReported()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QFETCH(QString, rule);
        QFETCH(QString, row);
        const bool onPostgres = f->vault.provider() == data::Provider::PostgreSQL;
        if (onPostgres && postgres == QLatin1String("-"))
            QSKIP("this rule is SQLite's alone");
        // The PostgreSQL text is used only on PostgreSQL and only when it is not empty. Otherwise
        // the SQLite statement runs.
        f->inspect.execute(onPostgres && !postgres.isEmpty() ? postgres : sqlite);

        const VaultCheckResult result = check();
        // A match needs the invariant, the row label and a non-empty problem. Other faults may be
        // reported alongside it without failing the test.
        const bool reported = std::any_of(result.faults.cbegin(), result.faults.cend(), [&](const VaultFault& fault) {
            return fault.invariant == rule && fault.row == row && !fault.problem.isEmpty();
        });
        QVERIFY2(reported, qPrintable(QStringLiteral("expected [%1] %2 among:\n%3").arg(rule, row, describe(result))));
    }

    // The check reads only: a vault it found broken stays exactly as it was.
    void checkingChangesNothing()
    {
        // Document 2 is broken, and a snapshot of the table is taken before and after the check. A
        // check that finds a fault must still leave every row as it was.
        f->inspect.execute(QStringLiteral("UPDATE Document SET Document_Status = 'ZAP' WHERE Document_No = 2"));
        const QList<QStringList> before = f->inspect.rows(QStringLiteral("SELECT * FROM Document ORDER BY Document_No"));
        QVERIFY(!check().clean());
        const QList<QStringList> after = f->inspect.rows(QStringLiteral("SELECT * FROM Document ORDER BY Document_No"));
        QCOMPARE(after, before);
    }

    void sizeTextsMatchWithAnyDecimalSeparator_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<bool>("matches");
        // 1536 bytes is 1536 / 1024 = 1.50 KB, whichever separator is used, but 1.51 KB or an MB
        // unit does not match. 1024 matches as "1024 Bytes" but 1025 does not match as "1025
        // Bytes", so these rows expect sizes above 1024 in KB.
        QTest::newRow("bytes") << QStringLiteral("1024 Bytes") << quint64(1024) << true;
        QTest::newRow("point") << QStringLiteral("1.50 KB") << quint64(1536) << true;
        QTest::newRow("comma") << QStringLiteral("1,50 KB") << quint64(1536) << true;
        QTest::newRow("other size") << QStringLiteral("1.51 KB") << quint64(1536) << false;
        QTest::newRow("other unit") << QStringLiteral("1.50 MB") << quint64(1536) << false;
        QTest::newRow("bytes against KB") << QStringLiteral("1025 Bytes") << quint64(1025) << false;
    }

    void sizeTextsMatchWithAnyDecimalSeparator()
    {
        QFETCH(QString, stored);
        QFETCH(quint64, size);
        QFETCH(bool, matches);
        QCOMPARE(sizeTextMatches(stored, size), matches);
    }
};

QTEST_GUILESS_MAIN(VaultCheckTest)
#include "VaultCheckTest.moc"
