/*
 * Exercises the container API end to end on files in a fresh temporary folder per test. Containers
 * come from the public CompressFileToContainer, or from codec::compressFileToContainer with chosen
 * WriterSettings. Each is then checked three ways: stock zlib must inflate it,
 * ExpandContainerToFile must write the same bytes back, and ExpandedSizeOf must report their
 * length. Failures are captured as message text through failureOf and compared with the promised
 * messages. Locks come from a helper process started from LOCK_HOLDER_PATH, and short writes from
 * a lowered file size limit.
 */
#include "data/testing/TestSupport.h"
#include "documents/codec/DocumentContainer.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <zlib.h>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

using documents::codec::WriterSettings;

namespace {

// About one separator in ten is a CRLF pair, and the words include digits, punctuation and an
// equals sign. The fixed seed makes calls with the same arguments repeat the same bytes.
QByteArray sampleText(qsizetype size, quint32 seed)
{
    static const char* const words[] = {"Invoice", "2024-03-05", "category", "export;",   "import", "version",
                                        "the",     "of",         "a",        "container", "log",    "user=ana"};
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random.bounded(int(std::size(words)))];
        text += random.bounded(10) == 0 ? "\r\n" : " ";
    }
    text.truncate(size);
    return text;
}

QByteArray sampleRandom(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.generate());
    return bytes;
}

// Text and noise in turns, so pieces differ in kind.
QByteArray sampleMixed(qsizetype size)
{
    // Alternates 90000 bytes of text on even parts with 70000 random bytes on odd ones, each
    // seeded by its part number. For 300000 bytes that is text, noise, text, noise (320000 bytes),
    // cut back to 300000.
    QByteArray bytes;
    for (quint32 part = 0; bytes.size() < size; ++part)
        bytes += part % 2 ? sampleRandom(70000, part) : sampleText(90000, part);
    bytes.truncate(size);
    return bytes;
}

// Hands a container on in pieces of a fixed length, as the vault's chunks do.
class PiecewiseSource : public documents::ContainerSource {
public:
    PiecewiseSource(QByteArray container, qsizetype pieceSize) : m_container(std::move(container)), m_pieceSize(pieceSize)
    {}
    // Once m_offset reaches the end, mid() gives an empty array, which is the source's end signal.
    // A pieceSize of INT_MAX hands over the whole container in one call.
    QByteArray next() override
    {
        const QByteArray piece = m_container.mid(m_offset, m_pieceSize);
        m_offset += piece.size();
        return piece;
    }

private:
    QByteArray m_container;
    qsizetype m_pieceSize;
    qsizetype m_offset = 0;
};

// A zlib stream made by stock zlib, optionally flushed every flushEvery bytes.
QByteArray zlibCompress(const QByteArray& data, int level, int windowBits, qsizetype flushEvery = 0)
{
    // Positive window bits give a zlib header and an Adler-32 trailer. 15 is the standard 32 KiB
    // window; smaller values give a smaller window, which the header records.
    z_stream stream = {};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound counts only a single Z_FINISH call; the 4096 spare bytes leave room for the
    // markers that full flushes add.
    QByteArray output(qsizetype(deflateBound(&stream, uLong(data.size()))) + 4096, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const qsizetype step = flushEvery > 0 ? flushEvery : data.size();
    int result = Z_OK;
    // Each round feeds the next step bytes. The round where done reaches the size finishes the
    // stream; the others end with a full flush. With flushEvery 0 the step is the whole input, so
    // one Z_FINISH round does it, and empty input also finishes on the first round with take 0.
    // For 700000 bytes flushed every 10000, that is 69 flushes and one finish.
    for (qsizetype done = 0; result == Z_OK;) {
        const qsizetype take = std::min(step, data.size() - done);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + done));
        stream.avail_in = uInt(take);
        done += take;
        result = deflate(&stream, done == data.size() ? Z_FINISH : Z_FULL_FLUSH);
    }
    output.truncate(output.size() - stream.avail_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? output : QByteArray();
}

// Stock zlib's reading of a container: the content, if it is one complete
// stream and nothing else.
std::optional<QByteArray> zlibExpand(const QByteArray& container)
{
    z_stream stream = {};
    // inflateInit uses the default window bits, so the stream must carry a zlib header and its
    // Adler-32 is checked; raw deflate is refused.
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray output;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(container.constData()));
    stream.avail_in = uInt(container.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    // Input left over after the stream end means trailing bytes, so the container is refused even
    // though zlib decoded all of it.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return output;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The placeholder for an unreadable file matches no content these tests write, so a missing
    // target fails comparisons instead of passing as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

using data::testing::failureOf;

// Another process holding a POSIX lock on a file for as long as this lives.
class LockHolder {
public:
    // The helper gets the path and a mode of read or write. start succeeds only when the helper's
    // first line reads "locked" within the five-second waits.
    bool start(const QString& path, const QString& mode)
    {
        m_process.start(QString::fromUtf8(LOCK_HOLDER_PATH), {path, mode});
        return m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000) &&
               m_process.readLine().trimmed() == "locked";
    }

    ~LockHolder()
    {
        // Closes the helper's input first. If it has not finished within five seconds it is
        // killed, and the second wait collects it so that no helper outlives the test.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Keeps the file size limit lowered for the life of the object; writes past
// it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored before the limit is lowered, because its default action ends a
        // process that writes past the limit. Only the soft limit changes, so the old one can be
        // put back.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

// Only piece size, thread count and engine vary. Every other field keeps its default, including
// level Best, so these containers still start 78 DA.
WriterSettings settings(std::size_t pieceSize, int threads,
                        WriterSettings::Engine engine = WriterSettings::Engine::Libdeflate)
{
    WriterSettings result;
    result.pieceSize = pieceSize;
    result.threads = threads;
    result.engine = engine;
    return result;
}

} // namespace

// WriterSettings and CompressionLevel serve as QTest data columns, which requires registering them
// as meta-types.
Q_DECLARE_METATYPE(WriterSettings)
Q_DECLARE_METATYPE(documents::CompressionLevel)

class DocumentContainerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_folder;

    QString pathOf(const QString& name) const { return m_folder->filePath(name); }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for every test, so no file carries over.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void emptyFileMakesTheEightByteContainer()
    {
        const QString source = pathOf(QStringLiteral("empty.txt"));
        QVERIFY(writeFile(source, {}));
        QByteArray container;
        documents::CompressFileToContainer(source, container);
        // Eight bytes: the two-byte header, an empty final block, and the Adler-32 of no data,
        // which is 1.
        QCOMPARE(container.toHex(' '), QByteArray("78 da 03 00 00 00 00 01"));

        const QString target = pathOf(QStringLiteral("back.txt"));
        // The target already holds text, so an empty result proves that the old file is replaced,
        // not kept or appended to.
        QVERIFY(writeFile(target, "old content"));
        documents::ExpandContainerToFile(target, container);
        QVERIFY(QFile::exists(target));
        QCOMPARE(readFile(target), QByteArray());
    }

    // The writer's containers must read back with stock zlib as well as with
    // our reader, however the file was cut into pieces.
    void writerRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<WriterSettings>("writer");

        // Default settings cut files into 2 MiB pieces, so 3 MiB of text makes two pieces and 5
        // MiB of noise makes three.
        const WriterSettings defaults;
        QTest::newRow("one byte") << QByteArray("x") << defaults;
        QTest::newRow("text over several default pieces") << sampleText(3 << 20, 1) << defaults;
        QTest::newRow("random over several default pieces") << sampleRandom(5 << 20, 2) << defaults;
        QTest::newRow("text, 64 KiB pieces, 2 threads") << sampleText(1 << 20, 3) << settings(64 << 10, 2);
        QTest::newRow("text, 64 KiB pieces, 1 thread") << sampleText(1 << 20, 4) << settings(64 << 10, 1);
        QTest::newRow("random, 64 KiB pieces, 4 threads") << sampleRandom(1 << 20, 5) << settings(64 << 10, 4);
        // 300000 bytes of mixed data in 4 KiB pieces give 74 pieces, some of them straddling a
        // boundary between text and noise.
        QTest::newRow("mixed, 4 KiB pieces") << sampleMixed(300000) << settings(4096, 2);
        // 256 KiB is exactly four 64 KiB pieces, so there is no short last piece and the final
        // full piece must end the stream.
        QTest::newRow("exact multiple of the piece size") << sampleText(256 << 10, 6) << settings(64 << 10, 2);
        QTest::newRow("zlib engine, 64 KiB pieces")
            << sampleMixed(600000) << settings(64 << 10, 2, WriterSettings::Engine::Zlib);
    }

    void writerRoundTrips()
    {
        QFETCH(QByteArray, content);
        QFETCH(WriterSettings, writer);

        const QString source = pathOf(QStringLiteral("source.bin"));
        QVERIFY(writeFile(source, content));
        QByteArray container;
        documents::codec::compressFileToContainer(source, container, writer);

        QCOMPARE(container.left(2).toHex(), QByteArray("78da"));
        const std::optional<QByteArray> byZlib = zlibExpand(container);
        QVERIFY2(byZlib.has_value(), "stock zlib refused the container");
        QVERIFY(*byZlib == content);

        const QString target = pathOf(QStringLiteral("target.bin"));
        documents::ExpandContainerToFile(target, container);
        QVERIFY(readFile(target) == content);
        // ExpandedSizeOf must agree with the number of bytes actually written.
        QCOMPARE(documents::ExpandedSizeOf(container), std::optional<quint64>(quint64(content.size())));
    }

    // Both levels write one standard zlib stream whose header states the
    // level and which stock zlib reads back. The fastest level is never
    // larger than stock zlib's level 1 (within a tenth of a percent). The
    // best level is not held to zlib level 9 here: on word salad from a
    // dozen words, as sampleText makes, zlib's deep match search wins; the
    // codec benchmark holds it to level 9 on real files.
    void levelsRoundTrip_data()
    {
        QTest::addColumn<documents::CompressionLevel>("level");
        QTest::addColumn<QByteArray>("content");

        const struct {
            const char* name;
            QByteArray content;
        } contents[] = {
            {"empty", QByteArray()},
            {"small text", sampleText(3000, 21)},
            {"text over several pieces", sampleText(5 << 20, 22)},
            {"random over several pieces", sampleRandom(3 << 20, 23)},
            {"text and noise over several pieces", sampleMixed(3 << 20)},
        };
        // Each content goes in at both levels, so every size case checks both headers.
        for (const auto& [name, content] : contents) {
            QTest::addRow("best, %s", name) << documents::CompressionLevel::Best << content;
            QTest::addRow("fastest, %s", name) << documents::CompressionLevel::Fastest << content;
        }
    }

    void levelsRoundTrip()
    {
        QFETCH(documents::CompressionLevel, level);
        QFETCH(QByteArray, content);

        const QString source = pathOf(QStringLiteral("source.bin"));
        QVERIFY(writeFile(source, content));
        QByteArray container;
        documents::CompressFileToContainer(source, container, level);

        QCOMPARE(container.left(2).toHex(),
                 level == documents::CompressionLevel::Best ? QByteArray("78da") : QByteArray("7801"));
        const std::optional<QByteArray> byZlib = zlibExpand(container);
        QVERIFY2(byZlib.has_value(), "stock zlib refused the container");
        QVERIFY(*byZlib == content);
        if (level == documents::CompressionLevel::Fastest) {
            const QByteArray byStockZlib = zlibCompress(content, 1, 15);
            // The tenth of a percent allows, for instance, 100100 bytes where stock zlib's level 1
            // made 100000.
            QVERIFY2(
                double(container.size()) <= double(byStockZlib.size()) * 1.001,
                qPrintable(
                    QStringLiteral("%1 bytes against stock zlib's %2").arg(container.size()).arg(byStockZlib.size())));
        }

        const QString target = pathOf(QStringLiteral("target.bin"));
        documents::ExpandContainerToFile(target, container);
        QVERIFY(readFile(target) == content);
    }

    void emptyFileAtTheFastestLevel()
    {
        const QString source = pathOf(QStringLiteral("empty.txt"));
        QVERIFY(writeFile(source, {}));
        QByteArray container;
        documents::CompressFileToContainer(source, container, documents::CompressionLevel::Fastest);
        // At the fastest level only the header changes, 78 01 instead of 78 DA; the empty final
        // block and the checksum of 1 stay the same.
        QCOMPARE(container.toHex(' '), QByteArray("78 01 03 00 00 00 00 01"));
    }

    // Data that does not compress is copied into stored blocks; data that
    // only starts like noise is still compressed.
    void incompressibleDataIsStored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("stored");

        QTest::newRow("small random file") << sampleRandom(10000, 31) << true;
        QTest::newRow("random over several pieces") << sampleRandom(3 << 20, 32) << true;
        QTest::newRow("random start, then text") << sampleRandom(100000, 33) + sampleText(3 << 20, 34) << false;
        QTest::newRow("text, then random") << sampleText(3 << 20, 35) + sampleRandom(3 << 20, 36) << false;
    }

    void incompressibleDataIsStored()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, stored);

        const QString source = pathOf(QStringLiteral("source.bin"));
        QVERIFY(writeFile(source, content));
        for (const auto level : {documents::CompressionLevel::Best, documents::CompressionLevel::Fastest}) {
            QByteArray container;
            documents::CompressFileToContainer(source, container, level);
            QVERIFY(zlibExpand(container) == std::optional<QByteArray>(content));
            // Stored blocks hold up to 65535 bytes of one piece behind 5 bytes
            // of header; zlib header and Adler-32 add 6.
            const qsizetype piece = qsizetype(WriterSettings::forLevel(level).pieceSize);
            qsizetype storedSize = 6;
            // Each piece starts its own stored blocks, so the block count is rounded up per piece.
            // A 10000-byte file is one block: 10000 + 5 + 6 = 10011 bytes. A 2097152-byte piece
            // needs (2097152 + 65534) / 65535 = 33 blocks, which is 165 header bytes.
            for (qsizetype done = 0; done < content.size(); done += piece) {
                const qsizetype length = std::min(piece, content.size() - done);
                storedSize += length + 5 * ((length + 65534) / 65535);
            }
            // Stored content must match the computed size exactly. Otherwise, falling below three
            // quarters of the size shows that the text part was compressed rather than copied into
            // stored blocks.
            if (stored)
                QCOMPARE(container.size(), storedSize);
            else
                QVERIFY(container.size() < content.size() * 3 / 4);
        }
    }

    // Files in /proc report a size of 0 but have content; an empty container
    // would lose it without a word.
    void sourceWhoseReportedSizeIsNotItsLength()
    {
        const QString source = QStringLiteral("/proc/version");
        const QByteArray content = readFile(source);
        if (!QFileInfo::exists(source) || content.isEmpty() || QFileInfo(source).size() != 0)
            QSKIP("no /proc/version with an unreported size here");
        QByteArray container;
        documents::CompressFileToContainer(source, container);
        // All of what a plain read returned must come back, showing the file was read to its end
        // rather than to its reported size.
        QCOMPARE(zlibExpand(container), std::optional<QByteArray>(content));
    }

    void readerAcceptsAnyZlibStream_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QByteArray>("content");

        const QByteArray content = sampleMixed(700000);
        const QByteArray level1 = zlibCompress(content, 1, 15);
        // Confirms that this row really carries the header the compact program writes.
        QCOMPARE(level1.left(2).toHex(), QByteArray("7801"));
        QTest::newRow("level 1, as the compact program writes") << level1 << content;
        QTest::newRow("level 9") << zlibCompress(content, 9, 15) << content;
        QTest::newRow("level 6, header 78 9C") << zlibCompress(content, 6, 15) << content;
        QTest::newRow("level 0, stored") << zlibCompress(content, 0, 15) << content;
        // Window bits of 9 make a 512-byte window, which the header states, so the reader must
        // accept windows below 32 KiB.
        QTest::newRow("512-byte window") << zlibCompress(content, 9, 9) << content;
        // Full flushes every 10000 bytes put empty stored blocks and byte alignment into the
        // stream, which the reader must walk through.
        QTest::newRow("full flushes every 10 KB") << zlibCompress(content, 9, 15, 10000) << content;
        QTest::newRow("empty file, level 1") << zlibCompress({}, 1, 15) << QByteArray();
    }

    void readerAcceptsAnyZlibStream()
    {
        QFETCH(QByteArray, container);
        QFETCH(QByteArray, content);
        QVERIFY(!container.isEmpty());

        const QString target = pathOf(QStringLiteral("target.bin"));
        documents::ExpandContainerToFile(target, container);
        QVERIFY(readFile(target) == content);
    }

    // A damaged container must never pass for a shorter document; what was
    // decoded before the fault showed stays in the file.
    void readerRefusesDamagedContainers_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<qsizetype>("leastKept");  // bytes decoded before the fault
        QTest::addColumn<bool>("onlyIntactBytes"); // nothing decoded from the damage on

        // One good container of 1500000 bytes of text, the same content the test regenerates with
        // seed 7, is damaged in each row. leastKept says how much of its start must survive in the
        // target.
        const QByteArray good = zlibCompress(sampleText(1500000, 7), 9, 15);
        // For a container cut in half, only a lower bound of 256 KiB is asked, because the exact
        // output depends on where the cut falls among the blocks.
        QTest::newRow("cut in the middle") << good.left(good.size() / 2) << qsizetype(256 << 10) << true;
        QTest::newRow("last checksum byte missing") << good.chopped(1) << qsizetype(1400000) << true;
        // With one byte or a whole second stream after the end, every content byte decodes before
        // the extra shows. So all 1500000 bytes must be kept, and the call must still fail.
        QTest::newRow("one byte after the end") << good + '\0' << qsizetype(1500000) << true;
        QTest::newRow("a second stream after the end") << good + zlibCompress("x", 9, 15) << qsizetype(1500000) << true;

        QByteArray wrongChecksum = good;
        // Flipping the lowest bit of the last Adler-32 byte leaves the deflate data intact, so the
        // content decodes before the checksum mismatch shows.
        wrongChecksum[wrongChecksum.size() - 1] = char(wrongChecksum.back() ^ 1);
        QTest::newRow("wrong checksum") << wrongChecksum << qsizetype(1400000) << true;

        QByteArray damaged = good;
        for (qsizetype i = good.size() / 2; i < good.size() / 2 + 64; ++i)
            damaged[i] = char(~damaged[i]);
        // zlib may turn some of the damaged bytes into output before it sees the
        // fault; everything before the damage must still be there.
        QTest::newRow("damaged deflate data") << damaged << qsizetype(256 << 10) << false;

        // Header rows fail before any content decodes, so nothing need be kept. The check bits of
        // 78 DB do not make the two header bytes a multiple of 31.
        QTest::newRow("header check bits wrong") << QByteArray("\x78\xDB") + good.mid(2) << qsizetype(0) << true;
        QTest::newRow("raw deflate without header") << good.mid(2) << qsizetype(0) << true;
        QTest::newRow("preset dictionary asked for")
            << QByteArray("\x78\xBB\0\0\0\1", 6) + good.mid(2) << qsizetype(0) << true;
        QTest::newRow("window beyond 32 KiB") << QByteArray("\x88\x1C") + good.mid(2) << qsizetype(0) << true;
        QTest::newRow("header alone") << good.left(2) << qsizetype(0) << true;
        QTest::newRow("empty container") << QByteArray() << qsizetype(0) << true;
    }

    void readerRefusesDamagedContainers()
    {
        QFETCH(QByteArray, container);
        QFETCH(qsizetype, leastKept);
        QFETCH(bool, onlyIntactBytes);

        const QByteArray content = sampleText(1500000, 7);
        const QString target = pathOf(QStringLiteral("target.txt"));
        // failureOf runs the call and gives the message of the failure it raised, or an empty
        // string when none was raised.
        QCOMPARE(failureOf([&] { documents::ExpandContainerToFile(target, container); }), QStringLiteral("error"));
        QCOMPARE(documents::ExpandedSizeOf(container), std::nullopt);
        const QByteArray kept = readFile(target);
        QVERIFY2(kept.size() >= leastKept, qPrintable(QString::number(kept.size())));
        // The target must begin with the first leastKept bytes of the content. For rows marked
        // onlyIntactBytes it must also be a prefix of the content, so no byte decoded from the
        // damage was written.
        QVERIFY(kept.startsWith(content.left(leastKept)));
        if (onlyIntactBytes)
            QVERIFY(content.startsWith(kept));

        // The same in pieces, which cut the header and the checksum too.
        PiecewiseSource pieces(container, 3);
        QCOMPARE(failureOf([&] { documents::ExpandContainerToFile(target, pieces); }), QStringLiteral("error"));
        // The piecewise run repeats only the prefix check, since the second call rewrites the
        // target from scratch.
        QVERIFY(readFile(target).startsWith(content.left(leastKept)));
    }

    // Cut into chunks while it is made, the container is the same stream as
    // when it is made whole: each full chunk goes as soon as more follows,
    // and one that fits in a chunk is never handed on.
    void chunkedWriterCutsTheSameContainer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("empty file, one chunk") << QByteArray() << 4096;
        // An empty file's container is 8 bytes, so a chunk size of 8 holds it exactly; it must
        // stay pending rather than be stored.
        QTest::newRow("container of exactly one chunk") << QByteArray() << 8;
        QTest::newRow("text in 7-byte chunks") << sampleText(20000, 11) << 7;
        // Noise is stored, so the container runs some bytes past 5 MiB. Five full chunks go to
        // store and the remainder stays pending.
        QTest::newRow("random over many pieces, 1 MiB chunks") << sampleRandom(5 << 20, 12) << (1 << 20);
        QTest::newRow("text smaller than one chunk") << sampleText(100000, 13) << (4 << 20);
    }

    void chunkedWriterCutsTheSameContainer()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, chunkSize);
        const QString source = pathOf(QStringLiteral("source.bin"));
        QVERIFY(writeFile(source, content));
        QByteArray whole;
        documents::CompressFileToContainer(source, whole);

        QList<QByteArray> chunks;
        documents::ChunkedContainerWriter writer(std::size_t(chunkSize),
                                                 [&chunks](const QByteArray& chunk) { chunks << chunk; });
        documents::CompressFileToContainer(source, writer);
        QCOMPARE(writer.storedChunks(), chunks.size());
        // No chunk is stored exactly when the whole container fits in one chunk, and pending is
        // never empty. Even a container that ends on a chunk boundary keeps its last full chunk,
        // because store fires only when more bytes follow.
        QCOMPARE(chunks.isEmpty(), whole.size() <= chunkSize);
        for (const QByteArray& chunk : chunks)
            QCOMPARE(chunk.size(), qsizetype(chunkSize));
        QVERIFY(!writer.pending().isEmpty() && writer.pending().size() <= chunkSize);
        QVERIFY(chunks.join() + writer.pending() == whole);
    }

    // The reader takes a container in pieces of any length, the header and
    // the checksum cut anywhere; whoever watches the bytes written sees the
    // file's bytes, in order, also when they are written on a thread.
    void readerTakesAContainerInAnyPieces_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("empty file, byte by byte") << QByteArray() << 1;
        QTest::newRow("text, byte by byte") << sampleText(30000, 14) << 1;
        QTest::newRow("text, 3-byte pieces") << sampleText(200000, 15) << 3;
        QTest::newRow("random, 4 KiB pieces") << sampleRandom(3 << 20, 16) << 4096;
        QTest::newRow("mixed, 1 MiB pieces") << sampleMixed(6 << 20) << (1 << 20);
        // Whole: decoded in one call, its buffer grown from a guess...
        QTest::newRow("text, whole") << sampleText(3 << 20, 17) << std::numeric_limits<int>::max();
        // ...or, past the largest buffer, streamed after all.
        QTest::newRow("48 MiB of zeros, whole") << QByteArray(48 << 20, '\0') << std::numeric_limits<int>::max();
    }

    void readerTakesAContainerInAnyPieces()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, pieceSize);
        const QString source = pathOf(QStringLiteral("source.bin"));
        QVERIFY(writeFile(source, content));
        QByteArray container;
        documents::CompressFileToContainer(source, container);
        PiecewiseSource pieces(container, pieceSize);
        const QString target = pathOf(QStringLiteral("target.bin"));
        QByteArray seen;
        // The callback collects every byte handed to the file; comparing it with the content
        // checks both order and completeness.
        documents::ExpandContainerToFile(target, pieces, [&seen](const std::uint8_t* bytes, std::size_t size) {
            seen.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
        });
        QVERIFY(readFile(target) == content);
        QVERIFY(seen == content);
    }

    void sourceThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QStringLiteral("missing.txt");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/missing.txt");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void sourceThatCannotBeRead()
    {
        QFETCH(QString, name);
        // The fresh folder per test lets mkdir succeed on every data row.
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
        const QString source = pathOf(name);
        QByteArray container;
        QCOMPARE(failureOf([&] { documents::CompressFileToContainer(source, container); }),
                 QStringLiteral("Cannot open file ") + source);
        // A failed open must leave the caller's container untouched, still empty.
        QVERIFY(container.isEmpty());
    }

    void targetThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/target.txt");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void targetThatCannotBeCreated()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
        const QString target = pathOf(name);
        const QByteArray container = zlibCompress("content", 9, 15);
        QCOMPARE(failureOf([&] { documents::ExpandContainerToFile(target, container); }),
                 QStringLiteral("Cannot create file ") + target);
    }

    void sourceLockedByAnotherProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("held for writing") << QStringLiteral("write") << QStringLiteral("Cannot open file ");
        // A read lock held elsewhere is compatible with the shared lock taken while reading, so
        // this row expects no message and a complete container.
        QTest::newRow("only read by others") << QStringLiteral("read") << QString();
    }

    void sourceLockedByAnotherProgram()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);

        const QString source = pathOf(QStringLiteral("shared.txt"));
        const QByteArray content = sampleText(300000, 8);
        QVERIFY(writeFile(source, content));
        LockHolder other;
        QVERIFY(other.start(source, mode));

        QByteArray container;
        QCOMPARE(failureOf([&] { documents::CompressFileToContainer(source, container); }),
                 expected.isEmpty() ? QString() : expected + source);
        if (expected.isEmpty())
            QVERIFY(zlibExpand(container) == content);
        else
            QVERIFY(container.isEmpty());
    }

    void targetLockedByAnotherProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("held for writing") << QStringLiteral("write");
        // Even a read lock elsewhere refuses the target, because expansion needs an exclusive
        // lock, and the other program's content must survive unchanged.
        QTest::newRow("held for reading") << QStringLiteral("read");
    }

    void targetLockedByAnotherProgram()
    {
        QFETCH(QString, mode);

        const QString target = pathOf(QStringLiteral("open-elsewhere.txt"));
        QVERIFY(writeFile(target, "the other program's content"));
        const QByteArray container = zlibCompress("new content", 9, 15);
        {
            LockHolder other;
            QVERIFY(other.start(target, mode));
            QCOMPARE(failureOf([&] { documents::ExpandContainerToFile(target, container); }),
                     QStringLiteral("Cannot create file ") + target);
            QCOMPARE(readFile(target), QByteArray("the other program's content"));
        }
        // Once the other program lets go, the same call goes through, and
        // leaves no lock of its own behind.
        documents::ExpandContainerToFile(target, container);
        QCOMPARE(readFile(target), QByteArray("new content"));
        // Another process can take a new write lock only if the expansion's own lock ended with
        // its handle.
        LockHolder next;
        QVERIFY(next.start(target, QStringLiteral("write")));
    }

    void expandingReplacesAnExistingFile()
    {
        const QString target = pathOf(QStringLiteral("report.txt"));
        // 100000 random bytes are replaced by five, so the old file must be cut to the new length,
        // not merely overwritten at its start.
        QVERIFY(writeFile(target, sampleRandom(100000, 9)));
        documents::ExpandContainerToFile(target, zlibCompress("short", 9, 15));
        QCOMPARE(readFile(target), QByteArray("short"));
    }

    // A full disk shows as writes that stop short; a file size limit makes
    // the same happen without filling a disk. The cut-short file must not
    // pass for the document afterwards, whether it was new or replaced one.
    void shortWriteIsAStreamWriteError_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fileThere");
        // 200000 bytes and 1 MiB both pass the 150000-byte limit, so each write stops short; the
        // row names tell which way of writing each size takes.
        QTest::newRow("written at once, new file") << 200000 << false;
        QTest::newRow("written by the writer thread, new file") << (1 << 20) << false;
        QTest::newRow("replacing a file") << (1 << 20) << true;
    }

    void shortWriteIsAStreamWriteError()
    {
        QFETCH(int, size);
        QFETCH(bool, fileThere);
        const QByteArray content = sampleRandom(size, 10);
        const QByteArray container = zlibCompress(content, 1, 15);
        const QString target = pathOf(QStringLiteral("full.bin"));
        if (fileThere)
            QVERIFY(writeFile(target, "the earlier export"));
        {
            FileSizeLimit limit(150000);
            QVERIFY(limit.active());
            QCOMPARE(failureOf([&] { documents::ExpandContainerToFile(target, container); }),
                     QStringLiteral("Stream write error"));
        }
        // The file is gone afterwards even when it replaced an earlier export; the earlier content
        // is not restored.
        QVERIFY(!QFileInfo::exists(target));
        // With room again, the same call writes the whole file.
        documents::ExpandContainerToFile(target, container);
        QVERIFY(readFile(target) == content);
    }
};

QTEST_GUILESS_MAIN(DocumentContainerTest)
#include "DocumentContainerTest.moc"
