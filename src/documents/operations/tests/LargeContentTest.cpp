// Contents larger than one chunk: stored a chunk at a time while they are
// compressed and read back a chunk at a time, on both backends; the chunks
// joined are one standard zlib stream; vaults and callers of before the
// chunks go on working.

#include "OperationsFixture.h"

#include "data/Backend.h"
#include "data/Vault.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

using namespace documents;
using data::Argument;
using data::FieldKind;

namespace {

// MiB is 1 << 20 = 1048576 bytes, so 13 * MiB in the data rows is 13631488 bytes.
constexpr int MiB = 1 << 20;

// The output is pseudo-random bytes that do not compress, and the same seed gives the same bytes
// on every run. fillRange is asked for size / 4 32-bit words, so 9 * MiB gets 2359296 words.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Inflates with zlib's own one-call reader, nothing of ours on the way.
QByteArray inflateWithZlib(const QByteArray& container, int expectedSize)
{
    // The buffer has one spare byte, so a stream that inflates to more than expectedSize either
    // differs from the content in the caller's comparison or fails in uncompress. Either way the
    // check fails.
    QByteArray out(expectedSize + 1, Qt::Uninitialized);
    // length goes in as the buffer's capacity and comes back from uncompress as the count of bytes
    // written. truncate then cuts the buffer to that count.
    uLongf length = uLongf(out.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(container.constData()), uLong(container.size()));
    // On a zlib error a text naming the code is returned instead of throwing, so the caller's
    // equality check fails and the test goes on.
    if (result != Z_OK)
        return QByteArrayLiteral("(zlib refused it: ") + QByteArray::number(result) + ')';
    out.truncate(qsizetype(length));
    return out;
}

// Each value is paired with the field kind callProcedure binds it as. An empty QVariant is passed
// where a test has no container yet.
Argument integer(const QVariant& value)
{
    return Argument{FieldKind::Integer, value};
}
Argument text(const QString& value)
{
    return Argument{FieldKind::Text, value};
}

// The vault laid with the schema steps up to and including `version`.
void layVaultAtVersion(data::Backend& backend, data::Provider provider, int version)
{
    // Each provider has its own resource folder of schema scripts.
    const QString folder = provider == data::Provider::SQLite ? QStringLiteral(":/tessivar/schema/sqlite")
                                                              : QStringLiteral(":/tessivar/schema/postgresql");
    // The scripts are sorted by file name, and step n applies the n-th name. Version 4 therefore
    // applies the first four files, as steps 1 to 4 in that order.
    const QStringList scripts = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (int step = 1; step <= version; ++step) {
        QFile script(folder + QLatin1Char('/') + scripts.at(step - 1));
        // An unreadable script throws platform::Failure naming the file, which ends the test.
        if (!script.open(QIODevice::ReadOnly))
            throw platform::Failure(QStringLiteral("cannot read ") + script.fileName());
        backend.applySchemaStep(step, QString::fromUtf8(script.readAll()));
    }
}

} // namespace

// init makes a new OperationsFixture for the backend of the current global row, and cleanup drops
// it, so no vault state passes from one test to the next.
class LargeContentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;

    // The chunks of a document's content as usp_q_Container_Chunk gives them.
    QList<QByteArray> chunksOf(int documentNo)
    {
        data::StoredProcedure& query = f->dm.usp_q_Container_Chunk;
        QList<QByteArray> chunks;
        // One call is made per chunk number, counting from 0. The loop stops on an empty result,
        // on a row whose Last_Chunk is nonzero, or once chunkNo passes 1000, so at most 1001
        // chunks are collected.
        for (int chunkNo = 0;; ++chunkNo) {
            // The shared procedure is closed before its parameters change and is reopened for each
            // chunk. The final close leaves it ready for the data module's other users.
            query.close();
            query.setParam(1, documentNo);
            query.setParam(2, QVariant());
            query.setParam(3, chunkNo);
            query.open();
            if (query.isEmpty() || chunkNo > 1000)
                break;
            chunks << query.value(QStringLiteral("Chunk")).toByteArray();
            if (query.value(QStringLiteral("Last_Chunk")).toInt() != 0)
                break;
        }
        query.close();
        return chunks;
    }

    // Returns the path of the file that exportDocument wrote into folder, after making the folder
    // if it is missing.
    QString exportOf(int documentNo, const QString& folder)
    {
        QDir().mkpath(folder);
        return f->operations.exportDocument(f->session(), f->documentRow(documentNo, folder));
    }

private Q_SLOTS:
    // Every test runs once per backend row, and init skips the rows whose backend
    // SKIP_UNLESS_BACKEND finds unavailable.
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
    }

    void cleanup() { f.reset(); }

    // first is stored first and second replaces it on check-in. The sampleBytes rows compress
    // partly, the noise rows hardly at all, and the last row replaces 9 MiB with nine bytes of
    // text.
    void contentLargerThanOneChunkRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("compressible, two chunks") << sampleBytes(13 * MiB, 1) << sampleBytes(11 * MiB, 2);
        QTest::newRow("incompressible, three chunks") << noise(9 * MiB, 3) << noise(10 * MiB + 5, 4);
        QTest::newRow("large replaced by small") << noise(9 * MiB, 5) << QByteArray("short now");
    }

    void contentLargerThanOneChunkRoundTrips()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        // Only one file is added, so the first document number returned is its number.
        const int document = f->addDocuments({f->writeFile(QStringLiteral("in/big.bin"), first)}).first();
        QVERIFY2(chunksOf(document).size() >= 2, "the content was not stored in chunks");

        // Check-out writes it back byte for byte.
        const QString exported = exportOf(document, f->work.filePath(QStringLiteral("out")));
        QVERIFY(readAll(exported) == first);

        // Check-in of the edited file replaces it; the first one stays as a version.
        f->writeFile(QStringLiteral("out/big.bin"), second);
        // OpenImportList fills usp_q_ImportDocList. Its first row is taken as this document's
        // entry, because only this document has been checked out here.
        f->operations.procedures(f->session()).OpenImportList();
        f->dm.usp_q_ImportDocList.first();
        const QString entry = f->dm.usp_q_ImportDocList.text(QStringLiteral("ImportList_No"));
        // Checking in the entry with the edited file at the exported path must count exactly one
        // document.
        QCOMPARE(f->operations.checkInEntries(f->session(), {{entry, exported}}, false).checkedIn, 1);
        QVERIFY(readAll(exportOf(document, f->work.filePath(QStringLiteral("again")))) == second);

        data::StoredProcedure& history = f->dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, document);
        history.open();
        // Two history rows are expected: the replaced content kept as a version, and the current
        // one. The first row must export as the original bytes.
        QCOMPARE(history.recordCount(), 2);
        history.first();
        const QString versions = f->work.filePath(QStringLiteral("versions"));
        QDir().mkpath(versions);
        const QString written =
            f->operations.exportVersion(f->session(), VersionRequest::fromVersionRow(history, versions));
        QVERIFY(readAll(written) == first);
    }

    void joinedChunksAreOneStandardZlibStream()
    {
        // 13 MiB of sampleBytes is stored in two or more chunks. Joining them in chunk-number
        // order must give one stream that zlib's uncompress takes whole.
        const QByteArray content = sampleBytes(13 * MiB, 7);
        const int document = f->addDocuments({f->writeFile(QStringLiteral("in/log.txt"), content)}).first();
        const QList<QByteArray> chunks = chunksOf(document);
        QVERIFY(chunks.size() >= 2);
        QByteArray joined;
        for (const QByteArray& chunk : chunks)
            joined += chunk;
        QVERIFY(inflateWithZlib(joined, int(content.size())) == content);
        // Outside callers read the content whole, joined by the server.
        data::StoredProcedure& whole = f->dm.usp_q_Document_Container;
        whole.close();
        whole.setParam(1, document);
        whole.open();
        // The server's joined container must equal, byte for byte, the chunks this test joined
        // itself.
        QVERIFY(whole.value(QStringLiteral("Document_Container")).toByteArray() == joined);
        whole.close();
    }

    void failedBatchLeavesNoChunks()
    {
        // The large file comes first in the batch, so its chunks are written before the missing
        // file stops the batch. The three zero counts show that the whole batch, chunks included,
        // left nothing behind.
        const QString big = f->writeFile(QStringLiteral("in/big.bin"), noise(9 * MiB, 8));
        const QString missing = f->work.filePath(QStringLiteral("in/gone.bin"));
        const QString message = failureOf([&] { f->addDocuments({big, missing}); });
        QCOMPARE(message, QStringLiteral("Cannot open file %1").arg(missing));
        QCOMPARE(f->inspect.count(QStringLiteral("Document")), 0);
        QCOMPARE(f->inspect.count(QStringLiteral("Container")), 0);
        QCOMPARE(f->inspect.count(QStringLiteral("Container_Chunk")), 0);
    }

    void replacedContentThatNoVersionKeepsTakesItsChunksAlong()
    {
        // Stored without a log entry, so nothing keeps the content once replaced.
        DocumentProcedures steps = f->operations.procedures(f->session());
        // Calling AddNewDocument directly stores 9 MiB of noise without a log entry. That much
        // noise takes at least three chunk rows.
        const int document = steps.AddNewDocument(f->writeFile(QStringLiteral("in/big.bin"), noise(9 * MiB, 9))).documentNo;
        QVERIFY(f->inspect.count(QStringLiteral("Container_Chunk")) >= 3);
        // After replacement by a 5-byte file, no chunk rows and one Container row remain. The old
        // chunked container was removed together with its chunks.
        steps.UpdateDocumentContainer(document, f->writeFile(QStringLiteral("in/small.txt"), "small"),
                                      QStringLiteral("IN"), QStringLiteral("5 Bytes"));
        QCOMPARE(f->inspect.count(QStringLiteral("Container_Chunk")), 0);
        QCOMPARE(f->inspect.count(QStringLiteral("Container")), 1);
        QVERIFY(f->storedContent(document) == "small");
    }

    void chunkProceduresRefuseWhatWouldDamageAContent_data()
    {
        QTest::addColumn<QString>("caseName");
        QTest::newRow("a new content must start with chunk 0") << QStringLiteral("new at 1");
        QTest::newRow("a chunk must follow the last one") << QStringLiteral("gap");
        QTest::newRow("a content in use cannot grow") << QStringLiteral("in use");
        QTest::newRow("a content stored whole cannot grow") << QStringLiteral("whole");
        QTest::newRow("a document needs a content in chunks") << QStringLiteral("document on whole");
    }

    void chunkProceduresRefuseWhatWouldDamageAContent()
    {
        QFETCH(QString, caseName);
        std::unique_ptr<data::Backend> backend = f->vault.connect();
        // Stores the chunk chunkNo, holding two bytes, into container, which is empty for a new
        // one. It returns the first column of the first result row, which the cases use as the
        // container's id.
        const auto chunk = [&](const QVariant& container, int chunkNo) {
            return backend
                ->callProcedure(QStringLiteral("usp_i_Container_Chunk"),
                                {integer(container), integer(chunkNo), Argument{FieldKind::Blob, QByteArray("xx")}})
                .value(0)
                .value(0);
        };
        // Creates a document in the letters category as Ada, on an existing container, through
        // usp_i_Document_Chunked.
        const auto document = [&](const QVariant& container) {
            backend->callProcedure(QStringLiteral("usp_i_Document_Chunked"),
                                   {integer(f->letters), text(QStringLiteral("a.txt")), text(QStringLiteral("NEW")),
                                    integer(container), text(QStringLiteral("2 Bytes")), integer(f->ada)});
        };
        const int chunksBefore = f->inspect.count(QStringLiteral("Container_Chunk"));
        QString message;
        if (caseName == QLatin1String("new at 1")) {
            message = failureOf([&] { chunk(QVariant(), 1); });
        } else if (caseName == QLatin1String("gap")) {
            // Chunk 0 succeeds and yields the id. Chunk 2 then skips chunk 1.
            const QVariant id = chunk(QVariant(), 0);
            message = failureOf([&] { chunk(id, 2); });
        } else if (caseName == QLatin1String("in use")) {
            const QVariant id = chunk(QVariant(), 0);
            // Once a document uses the container, adding chunk 1 to it must be refused.
            document(id);
            message = failureOf([&] { chunk(id, 1); });
        } else {
            // The last two cases use the container of a small file added through the operations,
            // which these cases treat as a content stored whole.
            const int documentNo = f->addDocuments({f->writeFile(QStringLiteral("small.txt"), "small")}).first();
            // scalar returns text, which is why the id goes through toInt before it is passed as
            // an integer.
            const QString id = f->inspect.scalar(
                QStringLiteral("SELECT Container_ID FROM Document WHERE Document_No = %1").arg(documentNo));
            if (caseName == QLatin1String("whole"))
                message = failureOf([&] { chunk(id.toInt(), 1); });
            else
                message = failureOf([&] { document(id.toInt()); });
        }
        QVERIFY2(!message.isEmpty(), "the call was not refused");
        // In "gap" and "in use" the earlier chunk 0 call succeeded, so exactly one chunk row is
        // expected. The other cases must add none.
        const int added = caseName == QLatin1String("gap") || caseName == QLatin1String("in use") ? 1 : 0;
        QCOMPARE(f->inspect.count(QStringLiteral("Container_Chunk")), chunksBefore + added);
    }

    void vaultOfVersion4UpgradesAndStillExports()
    {
        QFETCH_GLOBAL(int, provider);
        // old is an empty database that the block below fills by hand, using only the procedures
        // of schema version 4.
        data::testing::TestVault old{data::Provider(provider), data::testing::TestVault::Contents::EmptyDatabase};
        const QByteArray content = sampleBytes(3 * MiB, 11);
        const QString source = f->writeFile(QStringLiteral("old/letter.doc"), content);
        QByteArray container;
        // The container is compressed here and handed to usp_i_Document whole, as version 4 stored
        // contents.
        CompressFileToContainer(source, container);
        int documentNo = 0;
        {
            // backend is destroyed at the end of this block, before the program's data module
            // opens the same vault.
            std::unique_ptr<data::Backend> backend = data::connectBackend(old.settings(), data::OpenMode::NewVault);
            layVaultAtVersion(*backend, data::Provider(provider), 4);
            QCOMPARE(backend->schemaVersion(), 4);
            const int user = backend
                                 ->callProcedure(QStringLiteral("usp_i_UserTable"),
                                                 {text(QStringLiteral("Ada")), text(QStringLiteral("ada")),
                                                  text(QStringLiteral("pw")), Argument{FieldKind::SmallInt, 1},
                                                  text(QString()), integer(QVariant())})
                                 .at(0)
                                 .at(0)
                                 .toInt();
            const int category = backend
                                     ->callProcedure(QStringLiteral("usp_i_Category"),
                                                     {text(QStringLiteral("Letters")),
                                                      Argument{FieldKind::SmallInt, 1}, integer(user)})
                                     .at(0)
                                     .at(0)
                                     .toInt();
            documentNo = backend
                             ->callProcedure(QStringLiteral("usp_i_Document"),
                                             {integer(category), text(QStringLiteral("letter.doc")),
                                              text(QStringLiteral("NEW")), Argument{FieldKind::Blob, container},
                                              text(QStringLiteral("3.00 MB")), integer(user)})
                             .at(0)
                             .at(0)
                             .toInt();
            // This log entry keeps the content as a version, which is why the history below holds
            // exactly one row.
            backend->callProcedure(QStringLiteral("usp_i_LogTable"),
                                   {integer(documentNo), text(QStringLiteral("New File:letter.doc")),
                                    text(QStringLiteral("3.00 MB")), integer(user), integer(category),
                                    text(QStringLiteral("NEW"))});
        }

        // The program upgrades the vault when it connects.
        data::TDataModule1 dm;
        dm.adoConKorrimad.setConnectionString(old.connectionString());
        dm.adoConKorrimad.open();
        // Opening the data module's connection must have raised the vault to
        // data::currentSchemaVersion.
        QCOMPARE(old.connect()->schemaVersion(), data::currentSchemaVersion);
        DocumentOperations operations(dm);
        // The session and the list both use 1 for user and category, the only user and category
        // inserted into this vault.
        const Session session{1, 1, 1};
        data::StoredProcedure& list = dm.usp_q_Document_Administration;
        list.close();
        list.setParam(1, 1);
        list.open();
        QVERIFY(list.locate(QStringLiteral("Document_No"), documentNo));
        const QString out = f->work.filePath(QStringLiteral("upgraded"));
        QDir().mkpath(out);
        // Exporting through the program's current code must inflate the container that version 4
        // stored whole.
        const QString exported = operations.exportDocument(session, ExportRequest::fromDocumentRow(list, out));
        QVERIFY(readAll(exported) == content);

        data::StoredProcedure& history = dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, documentNo);
        history.open();
        QCOMPARE(history.recordCount(), 1);
        const QString versions = f->work.filePath(QStringLiteral("upgraded-versions"));
        QDir().mkpath(versions);
        QVERIFY(readAll(operations.exportVersion(session, VersionRequest::fromVersionRow(history, versions))) ==
                content);
    }

    void outsideCallerStoresAContentWhole()
    {
        // A whole container of more than one chunk, as a psql user would pass it.
        const QByteArray content = noise(6 * MiB, 12);
        // 6 MiB of noise compresses to more than 4 MiB, which the check below asserts, and the
        // container is passed whole, as an outside caller would.
        QByteArray container;
        CompressFileToContainer(f->writeFile(QStringLiteral("psql/whole.bin"), content), container);
        QVERIFY(container.size() > 4 * MiB);
        std::unique_ptr<data::Backend> backend = f->vault.connect();
        const int documentNo = backend
                                   ->callProcedure(QStringLiteral("usp_i_Document"),
                                                   {integer(f->letters), text(QStringLiteral("whole.bin")),
                                                    text(QStringLiteral("NEW")), Argument{FieldKind::Blob, container},
                                                    text(QStringLiteral("6.00 MB")), integer(f->ada)})
                                   .at(0)
                                   .at(0)
                                   .toInt();
        // A container stored whole is read back through usp_q_Container_Chunk as a single chunk 0.
        QCOMPARE(chunksOf(documentNo).size(), 1); // stored whole, read as its own chunk 0
        QVERIFY(readAll(exportOf(documentNo, f->work.filePath(QStringLiteral("out")))) == content);
        QVERIFY(f->storedContent(documentNo) == content);
    }
};

// Runs the tests without a GUI. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(LargeContentTest)
#include "LargeContentTest.moc"
