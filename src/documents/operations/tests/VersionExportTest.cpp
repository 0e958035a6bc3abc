/*
 * Tests writing an older stored version of a document back to a folder, on each configured
 * backend. init() gives each test report.doc with two versions: "version one" (11 bytes) as added,
 * and "version two, longer" checked in over it. version() reads a chosen row of the document's
 * history into a VersionRequest. Each test then checks the written file, the import list, the log
 * and that no transaction is left open. The file name comes from the logged description, which can
 * be overridden; names that are not a plain file are refused, and a failure after writing rolls
 * the vault back.
 */
#include "OperationsFixture.h"

#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace documents;

// History: a content version written back to disk, put on the user's import
// list unless the user has an entry for the document, and logged
// "Exported from log table:" with status "IN", in one transaction.
class VersionExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    // The document the tests work on. Set by documentWithTwoVersions, and replaced in
    // colonInANameSurvivesTheRoad.
    int m_document = 0;
    // The export folder created by documentWithTwoVersions and reused by the later exports.
    QString m_out;

    // report.doc added as "version one", checked out and in as "version two, longer".
    void documentWithTwoVersions()
    {
        // "version one" is 11 bytes, the size text the first history row carries.
        m_document = f->addDocuments({f->writeFile(QStringLiteral("source/report.doc"), "version one")}).first();
        m_out = f->work.filePath(QStringLiteral("out"));
        QDir().mkpath(m_out);
        const QString exported = f->operations.exportDocument(f->session(), f->documentRow(m_document, m_out));
        f->writeFile(QStringLiteral("out/report.doc"), "version two, longer");
        f->operations.procedures(f->session()).OpenImportList();
        // The import list holds just the one entry the export made, so its first row is that
        // entry.
        f->dm.usp_q_ImportDocList.first();
        const QString entry = f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No"));
        QCOMPARE(f->operations.checkInEntries(f->session(), {{entry, exported}}, false).checkedIn, 1);
    }

    // The history list's row for the version at this index.
    VersionRequest version(int index, const QString& folder)
    {
        data::StoredProcedure& history = f->dm.usp_q_Document_Container_History;
        // The procedure is closed, given the document as parameter 1 and reopened, so it reads the
        // current history. Index 0 is the first logged row, "New File:report.doc".
        history.close();
        history.setParam(1, m_document);
        history.open();
        history.moveTo(index);
        return VersionRequest::fromVersionRow(history, folder);
    }

private Q_SLOTS:
    // Each test runs once per backend row. init() skips backends that are not configured.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
        documentWithTwoVersions();
    }

    void cleanup() { f.reset(); }

    void writesTheVersion_data()
    {
        QTest::addColumn<bool>("userHasEntry"); // the document is checked out to the user
        QTest::addColumn<QString>("logText");   // empty: the stored one, "New File:report.doc"
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("fileThere"); // a file of that name is in the folder already
        QTest::newRow("no entry: the file goes on the import list")
            << false << QString() << QStringLiteral("report.doc") << false;
        QTest::newRow("entry exists: only the log entry") << true << QString() << QStringLiteral("report.doc") << false;
        QTest::newRow("replaces a file of that name") << false << QString() << QStringLiteral("report.doc") << true;
        QTest::newRow("log text without a separator is the name")
            << false << QStringLiteral("plainname.txt") << QStringLiteral("plainname.txt") << false;
        QTest::newRow("log text with a path gives its last part")
            << false << QStringLiteral("New File:../../up.txt") << QStringLiteral("up.txt") << false;
        QTest::newRow("colon inside the logged name")
            << false << QStringLiteral("IN:minutes 10:30.txt") << QStringLiteral("minutes 10:30.txt") << false;
        QTest::newRow("backslash inside the logged name")
            << false << QStringLiteral("New File:a\\b.txt") << QStringLiteral("a\\b.txt") << false;
        QTest::newRow("windows path logged by another client")
            << false << QStringLiteral("OUT:C:\\x\\a.txt") << QStringLiteral("a.txt") << false;
    }

    void writesTheVersion()
    {
        QFETCH(bool, userHasEntry);
        QFETCH(QString, logText);
        QFETCH(QString, expectedName);
        QFETCH(bool, fileThere);
        // Exporting checks the document out and gives the user an entry, so the version export
        // must add none.
        if (userHasEntry)
            f->operations.exportDocument(f->session(), f->documentRow(m_document, m_out));
        const QString folder = f->work.filePath(QStringLiteral("versions"));
        QDir().mkpath(folder);
        if (fileThere)
            f->writeFile(QStringLiteral("versions/") + expectedName, QByteArray(5000, 'o'));
        const QList<QStringList> entriesBefore = f->inspect.importList();
        const QStringList documentBefore = f->inspect.document(m_document);
        const int logBefore = int(f->inspect.log(m_document).size());

        VersionRequest request = version(0, folder);
        QCOMPARE(request.logDescription, QStringLiteral("New File:report.doc"));
        QCOMPARE(request.sizeText, QStringLiteral("11 Bytes"));
        if (!logText.isEmpty())
            request.logDescription = logText;
        const QString target = f->operations.exportVersion(f->session(), request);

        QCOMPARE(target, folder + QLatin1Char('/') + expectedName);
        QCOMPARE(readAll(target), QByteArray("version one"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{expectedName});
        QList<QStringList> entriesAfter = entriesBefore;
        if (!userHasEntry)
            entriesAfter << QStringList{target, QString::number(f->letters), QString::number(f->ada),
                                        QString::number(m_document)};
        QCOMPARE(f->inspect.importList(), entriesAfter);
        const QList<QStringList> log = f->inspect.log(m_document);
        QCOMPARE(log.size(), logBefore + 1);
        // One new log row: the export text with the name, status "IN", the version's "11 Bytes",
        // then f->ada and f->letters.
        QCOMPARE(log.last(),
                 QStringList({QStringLiteral("Exported from log table:") + expectedName, QStringLiteral("IN"),
                              QStringLiteral("11 Bytes"), QString::number(f->ada), QString::number(f->letters)}));
        // The document itself does not change.
        QCOMPARE(f->inspect.document(m_document), documentBefore);
        // The stored content stays the latest version, and the document row is unchanged.
        QCOMPARE(f->storedContent(m_document), QByteArray("version two, longer"));
        // No transaction may be left open and no operation left running after the export.
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
        QVERIFY(!f->operations.isRunning());
    }

    // On Linux ":" is part of a name: it must survive the whole road of a
    // document, from the stored name to a version written back from its log.
    void colonInANameSurvivesTheRoad()
    {
        const QString name = QStringLiteral("minutes 10:30.txt");
        // A new document whose name contains ":". m_out still comes from init().
        m_document = f->addDocuments({f->writeFile(QStringLiteral("source/") + name, "first")}).first();
        QCOMPARE(f->inspect.document(m_document).value(0), name);
        const QString exported = f->operations.exportDocument(f->session(), f->documentRow(m_document, m_out));
        QCOMPARE(exported, m_out + QLatin1Char('/') + name);
        f->writeFile(QStringLiteral("out/") + name, "second");
        f->operations.procedures(f->session()).OpenImportList();
        f->dm.usp_q_ImportDocList.first();
        const QString entry = f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No"));
        QCOMPARE(f->operations.checkInEntries(f->session(), {{entry, exported}}, false).checkedIn, 1);
        const QString folder = f->work.filePath(QStringLiteral("versions"));
        QDir().mkpath(folder);

        const QString target = f->operations.exportVersion(f->session(), version(0, folder));

        QCOMPARE(target, folder + QLatin1Char('/') + name);
        QCOMPARE(readAll(target), QByteArray("first"));
        QStringList texts;
        for (const QStringList& entry : f->inspect.log(m_document))
            texts << entry.value(0);
        // Four log texts in order: added, checked out, checked in, then exported from the log,
        // each ending in the unchanged name.
        QCOMPARE(texts, QStringList({QStringLiteral("New File:") + name, QStringLiteral("OUT:") + name,
                                     QStringLiteral("IN:") + name, QStringLiteral("Exported from log table:") + name}));
    }

    // Log texts come from any client: one that names no plain file is
    // refused before anything is written or recorded.
    void unsafeNameIsRefused_data()
    {
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QString>("name");
        QTest::newRow("dot dot") << QStringLiteral("IN:..") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral("New File:.") << QStringLiteral(".");
        QTest::newRow("nothing after the colon") << QStringLiteral("IN:") << QString();
        QTest::newRow("ends in a separator") << QStringLiteral("New File:C:\\docs\\") << QString();
    }

    void unsafeNameIsRefused()
    {
        QFETCH(QString, logText);
        QFETCH(QString, name);
        // The folder is nested one level down, so the check on "versions" below also shows that
        // ".." wrote nothing into the parent.
        const QString folder = f->work.filePath(QStringLiteral("versions/inner"));
        QDir().mkpath(folder);
        const int logBefore = int(f->inspect.log(m_document).size());
        VersionRequest request = version(0, folder);
        request.logDescription = logText;

        // Each log text yields the name the refusal message reports: ".." and "." as they are, and
        // an empty name when nothing follows the colon or the path ends in a separator.
        QCOMPARE(failureOf([&] { f->operations.exportVersion(f->session(), request); }), UnsafeFileNameMessage(name));

        QVERIFY(QDir(folder).isEmpty());
        QCOMPARE(QDir(f->work.filePath(QStringLiteral("versions"))).entryList(QDir::Files), QStringList());
        QCOMPARE(f->inspect.log(m_document).size(), logBefore);
        QVERIFY(f->inspect.importList().isEmpty());
        QVERIFY(!f->operations.isRunning());
    }

    // A failure after the file is written rolls the entry and the log back;
    // the file stays.
    void failureAfterWritingRollsBack()
    {
        // Two 130-character folder names plus the separator make 261 characters before the work
        // folder's own path. The import-list path therefore exceeds 255 characters, and that
        // insert fails after the file is already written.
        const QString folder =
            f->work.filePath(QString(130, QLatin1Char('v')) + QLatin1Char('/') + QString(130, QLatin1Char('w')));
        QDir().mkpath(folder);
        const int logBefore = int(f->inspect.log(m_document).size());

        QCOMPARE(failureOf([&] { f->operations.exportVersion(f->session(), version(0, folder)); }),
                 QStringLiteral("The value for ImportList_Path is longer than 255 characters."));

        // The written file is kept, while the log and the import list are as they were before the
        // export.
        QCOMPARE(readAll(folder + QStringLiteral("/report.doc")), QByteArray("version one"));
        QCOMPARE(f->inspect.log(m_document).size(), logBefore);
        QVERIFY(f->inspect.importList().isEmpty());
        QVERIFY(!f->dm.adoConKorrimad.inTransaction());
    }
};

QTEST_GUILESS_MAIN(VersionExportTest)
#include "VersionExportTest.moc"
