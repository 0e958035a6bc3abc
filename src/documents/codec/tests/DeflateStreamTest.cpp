/*
 * Checks the two deflate helpers the writer uses to join pieces. makeJoinable prepares a finished
 * raw deflate stream, given JoinSlack spare bytes, so that another raw stream appended after it
 * inflates as one. locateStreamEnd refuses any buffer that is not exactly one complete stream.
 * Stock zlib makes the inputs with each strategy that yields a different block kind, and stock
 * zlib's raw inflate judges the result.
 */
#include "documents/codec/DeflateStream.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prose-like bytes: repeats at many distances, so deflate uses long matches.
Bytes sampleText(std::size_t size, quint32 seed)
{
    static const char* const words[] = {"document", "vault", "category", "export",    "import", "version",
                                        "the",      "of",    "a",        "container", "log",    "user"};
    QRandomGenerator random(seed);
    Bytes text;
    text.reserve(size + 16);
    // The last word can overshoot size by at most the longest word plus its separator; the 16
    // spare bytes of the reserve cover this, and resize trims the overshoot.
    while (text.size() < size) {
        const char* word = words[random.bounded(int(std::size(words)))];
        text.insert(text.end(), word, word + std::strlen(word));
        text.push_back(random.bounded(12) == 0 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

// Uniform random bytes give deflate nothing to match, so zlib falls back to stored blocks for
// them.
Bytes sampleRandom(std::size_t size, quint32 seed)
{
    QRandomGenerator random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = std::uint8_t(random.generate());
    return bytes;
}

// Raw deflate by stock zlib, finished, in as many blocks as zlib chooses.
Bytes rawDeflate(const Bytes& input, int level, int strategy)
{
    z_stream stream = {};
    // Window bits of -15 ask for raw deflate, with no zlib header and no Adler-32 trailer, which
    // is the form the helpers take.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return {};
    // A single Z_FINISH call completes only if the output never fills; deflateBound plus 16 bytes
    // leaves enough room. Any other result gives an empty vector, which the test then rejects.
    Bytes output(deflateBound(&stream, uLong(input.size())) + 16);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = output.data();
    stream.avail_out = uInt(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(output.size() - stream.avail_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? output : Bytes{};
}

// Inflates raw deflate data; empty when zlib refuses it or finds no end.
std::optional<Bytes> rawInflate(const Bytes& input)
{
    z_stream stream = {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    Bytes output;
    std::uint8_t buffer[65536];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    int result = Z_OK;
    // The loop ends on Z_STREAM_END or on any error; a truncated input ends it with Z_BUF_ERROR
    // once zlib can make no progress.
    while (result == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        output.insert(output.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    // Input left over after the end means trailing bytes, which count as failure just as a missing
    // end does.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return output;
}

} // namespace

Q_DECLARE_METATYPE(Bytes)

class DeflateStreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every kind of block zlib makes must be walked to its end, and the
    // joined result must read back as the two inputs one after the other.
    void joinsPiecesOfEveryBlockKind_data()
    {
        QTest::addColumn<Bytes>("first");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("strategy");

        // 700000 bytes of text at level 9 come out as many dynamic blocks, so the walk must cross
        // block boundaries rather than finish one block.
        const Bytes text = sampleText(700000, 1);
        const Bytes noise = sampleRandom(200000, 2);
        Bytes mixed = sampleText(150000, 3);
        mixed.insert(mixed.end(), noise.begin(), noise.begin() + 90000);

        QTest::newRow("dynamic blocks, many of them") << text << 9 << int(Z_DEFAULT_STRATEGY);
        QTest::newRow("fixed Huffman blocks") << text << 6 << int(Z_FIXED);
        QTest::newRow("Huffman only, no matches") << text << 6 << int(Z_HUFFMAN_ONLY);
        QTest::newRow("run-length matches") << text << 6 << int(Z_RLE);
        QTest::newRow("stored blocks of random data") << noise << 9 << int(Z_DEFAULT_STRATEGY);
        QTest::newRow("level 0: stored only") << text << 0 << int(Z_DEFAULT_STRATEGY);
        QTest::newRow("text then noise") << mixed << 9 << int(Z_DEFAULT_STRATEGY);
        QTest::newRow("one byte") << Bytes{'x'} << 9 << int(Z_DEFAULT_STRATEGY);
        QTest::newRow("nothing at all") << Bytes{} << 9 << int(Z_DEFAULT_STRATEGY);
    }

    void joinsPiecesOfEveryBlockKind()
    {
        QFETCH(Bytes, first);
        QFETCH(int, level);
        QFETCH(int, strategy);

        Bytes head = rawDeflate(first, level, strategy);
        QVERIFY(!head.empty());
        const std::size_t headSize = head.size();
        // makeJoinable needs JoinSlack writable bytes past the stream's end. Its result is the new
        // length, which may differ from headSize, and the buffer is cut to that length before the
        // second stream is appended.
        head.resize(headSize + documents::codec::JoinSlack);
        const std::optional<std::size_t> joinable = documents::codec::makeJoinable(head.data(), headSize);
        QVERIFY(joinable.has_value());
        head.resize(*joinable);

        const Bytes second = sampleText(5000, 9);
        // The second stream is compressed on its own, so none of its matches reach back into the
        // first stream's data.
        const Bytes tail = rawDeflate(second, 9, Z_DEFAULT_STRATEGY);
        head.insert(head.end(), tail.begin(), tail.end());

        Bytes expected = first;
        expected.insert(expected.end(), second.begin(), second.end());
        const std::optional<Bytes> joined = rawInflate(head);
        QVERIFY(joined.has_value());
        QVERIFY(*joined == expected);
    }

    // Anything but one complete stream that fills its buffer must be turned
    // down, so the writer never joins a piece it has not understood.
    void refusesWhatIsNotOneCompleteStream_data()
    {
        QTest::addColumn<Bytes>("data");

        const Bytes stream = rawDeflate(sampleText(100000, 4), 9, Z_DEFAULT_STRATEGY);
        // Half a stream and the same stream one byte short both lack a proper end. One extra zero
        // byte after the end must fail too, because the buffer has to end exactly where the stream
        // does.
        Bytes cut(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
        Bytes lastByteMissing(stream.begin(), stream.end() - 1);
        Bytes trailing = stream;
        trailing.push_back(0);
        Bytes reservedType = {0x07, 0x00};                      // final block of type 3
        Bytes badStoredLength = {0x01, 0x05, 0x00, 0x00, 0x00}; // NLEN is not ~LEN

        QTest::newRow("cut in the middle") << cut;
        QTest::newRow("last byte missing") << lastByteMissing;
        QTest::newRow("a byte after the end") << trailing;
        QTest::newRow("reserved block type") << reservedType;
        QTest::newRow("stored length check broken") << badStoredLength;
        QTest::newRow("empty buffer") << Bytes{};
        QTest::newRow("random bytes") << sampleRandom(4096, 5);
    }

    void refusesWhatIsNotOneCompleteStream()
    {
        QFETCH(Bytes, data);
        QVERIFY(!documents::codec::locateStreamEnd(data.data(), data.size()).has_value());
    }
};

QTEST_GUILESS_MAIN(DeflateStreamTest)
#include "DeflateStreamTest.moc"
