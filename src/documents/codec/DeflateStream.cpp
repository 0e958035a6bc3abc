/*
 * Walks a raw deflate stream block by block, decoding Huffman codes only to learn where each block
 * ends, and can rewrite a finished stream so that another may follow it. BitReader hands out bits
 * LSB-first and only flags reads past the end; HuffmanDecoder turns code lengths into a fast table
 * plus a canonical slow walk. readDynamicCodes and skipCompressedData consume a block's header and
 * body, and locateStreamEnd drives them until the final block. makeJoinable uses that result to
 * clear the final flag and append an empty stored block.
 */
#include "documents/codec/DeflateStream.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace documents::codec {
namespace {

// Longest code deflate allows, and the widest peek a decode needs.
constexpr int MaxCodeLength = 15;
// Symbols 286 and 287 are counted here but refused when a dynamic header declares them or a block
// decodes them.
constexpr int MaxLitLenSymbols = 288;
constexpr int MaxDistSymbols = 32;

// Reads the stream LSB-first, as deflate packs it. Reads past the end yield
// zero bits and are caught when the bits are consumed.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size)
        : m_data(data),
          m_size(size),
          m_sizeInBits(std::uint64_t(size) * 8)
    {}

    std::uint64_t position() const { return m_position; }
    // A position equal to the bit size, such as 80 for a 10-byte buffer, is a stream ending
    // exactly at the buffer's end and is not an overrun.
    bool overrun() const { return m_position > m_sizeInBits; }

    // Up to 32 bits without consuming them.
    std::uint32_t peek(unsigned count) const
    {
        const std::uint64_t byte = m_position >> 3;
        const unsigned shift = unsigned(m_position & 7);
        std::uint64_t word = 0;
        // An 8-byte load covers a shift of at most 7 plus the bits asked for; near the end, the
        // bytes present are assembled one by one and the rest stay zero.
        if (byte + 8 <= m_size) {
            word = qFromLittleEndian<quint64>(m_data + byte);
        } else {
            for (std::uint64_t i = byte; i < m_size; ++i)
                word |= std::uint64_t(m_data[i]) << (8 * (i - byte));
        }
        // Callers ask for at most 16 bits, well within the 57 the word holds after a shift of up
        // to 7.
        return std::uint32_t((word >> shift) & ((std::uint64_t(1) << count) - 1));
    }

    void skip(std::uint64_t count) { m_position += count; }

    std::uint32_t take(unsigned count)
    {
        const std::uint32_t value = peek(count);
        m_position += count;
        return value;
    }

    // Rounds up to a multiple of 8: position 13 becomes 16, and 16 stays 16.
    void alignToByte() { m_position = (m_position + 7) & ~std::uint64_t(7); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::uint64_t m_sizeInBits;
    std::uint64_t m_position = 0;
};

// A canonical Huffman decoder: a table for the short codes that make up
// nearly all of a stream, and a code-length walk for the rest.
class HuffmanDecoder {
public:
    static constexpr unsigned FastBits = 10;

    // Fills m_count, m_symbols and m_fast from per-symbol lengths, where 0 means unused, and
    // returns false only for an oversubscribed set; symbolCount may not exceed the 288 slots of
    // m_symbols.
    bool build(const std::uint8_t* lengths, int symbolCount)
    {
        m_count.fill(0);
        for (int s = 0; s < symbolCount; ++s)
            ++m_count[lengths[s]];
        // Unused symbols are counted at index 0 and then dropped, so they take no codes and no
        // table space.
        m_count[0] = 0;

        // A code that promises more codes than its lengths allow is invalid;
        // an incomplete one is allowed (a lone distance code is legal).
        int left = 1;
        for (int len = 1; len <= MaxCodeLength; ++len) {
            // Kraft count: lengths {1,1,1} leave 2-3 = -1 at length 1 and are refused, while
            // {1,2,2} end at exactly 0.
            left = left * 2 - m_count[len];
            if (left < 0)
                return false;
        }

        // offsets[len] is where codes of that length start in m_symbols, so the symbols end up
        // sorted by length and then by value, the order in which canonical codes are assigned.
        std::array<std::uint16_t, MaxCodeLength + 2> offsets{};
        for (int len = 1; len <= MaxCodeLength; ++len)
            offsets[len + 1] = std::uint16_t(offsets[len] + m_count[len]);
        for (int s = 0; s < symbolCount; ++s) {
            if (lengths[s] != 0)
                m_symbols[offsets[lengths[s]]++] = std::uint16_t(s);
        }

        m_fast.fill(0);
        std::uint32_t code = 0;
        std::array<std::uint32_t, MaxCodeLength + 1> nextCode{};
        for (int len = 1; len <= MaxCodeLength; ++len) {
            // Canonical first code per length: for lengths {2,1,3,3} the length-1 code is 0,
            // length 2 starts at binary 10 and length 3 at 110.
            code = (code + m_count[len - 1]) << 1;
            nextCode[len] = code;
        }
        for (int s = 0; s < symbolCount; ++s) {
            const unsigned len = lengths[s];
            if (len == 0)
                continue;
            // Codes are defined MSB-first but arrive LSB-first, so the table is indexed by the
            // reversed code.
            const std::uint32_t reversed = reverseBits(nextCode[len]++, len);
            if (len > FastBits)
                continue;
            // A code of length len owns every slot whose low len bits match it, one slot in every
            // 2^len; a 7-bit code fills 8 of the 1024 slots.
            for (std::uint32_t i = reversed; i < (1u << FastBits); i += 1u << len)
                m_fast[i] = std::uint16_t((s << 4) | len);
        }
        return true;
    }

    // The next symbol, or -1 for a bit pattern that is no code.
    int decode(BitReader& bits) const
    {
        const std::uint32_t window = bits.peek(MaxCodeLength);
        const std::uint16_t entry = m_fast[window & ((1u << FastBits) - 1)];
        if (entry != 0) {
            bits.skip(entry & 15);
            return entry >> 4;
        }
        // Codes of a given length are consecutive integers, read MSB-first.
        int code = 0;
        int first = 0;
        int index = 0;
        std::uint32_t rest = window;
        // Slow path, for codes longer than FastBits and for patterns that are no code: first is
        // the smallest code of the current length, and index counts the symbols of all shorter
        // lengths.
        for (int len = 1; len <= MaxCodeLength; ++len) {
            code |= int(rest & 1);
            rest >>= 1;
            const int count = m_count[len];
            // Codes of this length run from first to first+count-1, and one in that range names
            // the symbol at index + (code - first).
            if (code - count < first) {
                bits.skip(unsigned(len));
                return m_symbols[index + (code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // Fifteen bits matched no code, which happens only with an incomplete code set.
        return -1;
    }

private:
    static std::uint32_t reverseBits(std::uint32_t code, unsigned length)
    {
        std::uint32_t reversed = 0;
        for (unsigned i = 0; i < length; ++i) {
            reversed = (reversed << 1) | (code & 1);
            code >>= 1;
        }
        return reversed;
    }

    std::array<std::uint16_t, MaxCodeLength + 1> m_count{};
    std::array<std::uint16_t, MaxLitLenSymbols> m_symbols{};
    std::array<std::uint16_t, 1u << FastBits> m_fast{};
};

// Extra bits after length symbols 257 to 285, indexed by symbol - 257.
constexpr std::array<std::uint8_t, 29> LengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Extra bits after distance symbols 0 to 29.
constexpr std::array<std::uint8_t, 30> DistanceExtraBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header sends the 3-bit lengths of the 19 code-length symbols.
constexpr std::array<std::uint8_t, 19> CodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// The fixed codes of block type 1, built once on first use inside locateStreamEnd.
struct FixedCodes {
    HuffmanDecoder literals;
    HuffmanDecoder distances;

    FixedCodes()
    {
        std::array<std::uint8_t, MaxLitLenSymbols> lengths{};
        for (int s = 0; s < MaxLitLenSymbols; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals.build(lengths.data(), MaxLitLenSymbols);
        std::array<std::uint8_t, 30> distanceLengths;
        distanceLengths.fill(5);
        // Only 30 five-bit distance codes are built; build accepts the incomplete set, and the two
        // unused patterns decode as -1.
        distances.build(distanceLengths.data(), 30);
    }
};

// Reads a type-2 block header into the two decoders. It takes three counts, then the code-length
// code, then the run-length-coded lengths of literals and distances as one sequence, so a run may
// cross from one table into the other.
bool readDynamicCodes(BitReader& bits, HuffmanDecoder& literals, HuffmanDecoder& distances)
{
    const int literalCount = int(bits.take(5)) + 257;
    const int distanceCount = int(bits.take(5)) + 1;
    const int codeLengthCount = int(bits.take(4)) + 4;
    // Five bits allow up to 288 and 32; counts above 286 and 30 are refused.
    if (literalCount > 286 || distanceCount > 30)
        return false;

    std::array<std::uint8_t, 19> codeLengthLengths{};
    // Lengths not sent stay 0; with the minimum count of 4, only symbols 16, 17, 18 and 0 get
    // lengths.
    for (int i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[CodeLengthOrder[i]] = std::uint8_t(bits.take(3));
    HuffmanDecoder codeLengths;
    if (!codeLengths.build(codeLengthLengths.data(), 19))
        return false;

    std::array<std::uint8_t, MaxLitLenSymbols + MaxDistSymbols> lengths{};
    int filled = 0;
    while (filled < literalCount + distanceCount) {
        if (bits.overrun())
            return false;
        const int symbol = codeLengths.decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[filled++] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes 11 to
        // 138 zeros; 18 with extra bits 127 gives 11 + 127 = 138.
        if (symbol == 16) {
            if (filled == 0)
                return false;
            value = lengths[filled - 1];
            repeat = 3 + int(bits.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(bits.take(3));
        } else {
            repeat = 11 + int(bits.take(7));
        }
        // A run may not overshoot the declared total.
        if (filled + repeat > literalCount + distanceCount)
            return false;
        while (repeat-- > 0)
            lengths[filled++] = value;
    }
    // Symbol 256 ends every block, so a literal code without it could never finish one.
    if (lengths[256] == 0)
        return false;
    return literals.build(lengths.data(), literalCount) &&
           distances.build(lengths.data() + literalCount, distanceCount);
}

// Consumes one block's compressed body without producing output. Literals are skipped, and length
// and distance symbols are skipped along with their extra bits. Returns true at the end-of-block
// symbol and false on any invalid symbol or overrun.
bool skipCompressedData(BitReader& bits, const HuffmanDecoder& literals, const HuffmanDecoder& distances)
{
    for (;;) {
        // Each symbol takes at most 48 bits, so checking once per symbol
        // stops a walk over garbage long before it could run far.
        if (bits.overrun())
            return false;
        const int symbol = literals.decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 256)
            continue;
        if (symbol == 256)
            return true;
        // Symbols 286 and 287 have fixed codes but no meaning.
        if (symbol > 285)
            return false;
        bits.skip(LengthExtraBits[symbol - 257]);
        const int distance = distances.decode(bits);
        if (distance < 0 || distance > 29)
            return false;
        bits.skip(DistanceExtraBits[distance]);
    }
}

} // namespace

// Returns the bit offset of the final block's header and the bit just past that block. Gives
// nothing for a malformed block, an overrun or bytes left after the end. Empty input fails: its
// zero bits read as a stored block whose complement check fails.
std::optional<DeflateStreamEnd> locateStreamEnd(const std::uint8_t* data, std::size_t size)
{
    // Built once and shared; the dynamic decoders are rebuilt for each type-2 block.
    static const FixedCodes fixed;
    HuffmanDecoder literals;
    HuffmanDecoder distances;
    BitReader bits(data, size);

    for (;;) {
        const std::uint64_t blockStart = bits.position();
        const bool final = bits.take(1) != 0;
        const unsigned type = bits.take(2);
        if (type == 0) {
            bits.alignToByte();
            const std::uint32_t length = bits.take(16);
            const std::uint32_t complement = bits.take(16);
            // NLEN must be the ones' complement of LEN.
            if ((length ^ 0xFFFFu) != complement)
                return std::nullopt;
            // Skipping stored bytes past the buffer is caught by the overrun check below.
            bits.skip(std::uint64_t(length) * 8);
        } else if (type == 1) {
            if (!skipCompressedData(bits, fixed.literals, fixed.distances))
                return std::nullopt;
        } else if (type == 2) {
            if (!readDynamicCodes(bits, literals, distances) || !skipCompressedData(bits, literals, distances))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Checked after every block, so a block that parsed only thanks to the zero bits past the
        // end is refused.
        if (bits.overrun())
            return std::nullopt;
        if (final) {
            const std::uint64_t end = bits.position();
            // The stream must fill the buffer up to its last byte.
            if ((end + 7) / 8 != size)
                return std::nullopt;
            return DeflateStreamEnd{blockStart, end};
        }
    }
}

// Rewrites the stream in place and returns its new length, at most size + JoinSlack; the caller's
// buffer must have that much room. On failure nothing has been written.
std::optional<std::size_t> makeJoinable(std::uint8_t* data, std::size_t size)
{
    const std::optional<DeflateStreamEnd> end = locateStreamEnd(data, size);
    if (!end)
        return std::nullopt;

    // Clears the final flag, the first bit of the last block's header.
    data[end->lastBlockBit >> 3] &= std::uint8_t(~(1u << (end->lastBlockBit & 7)));
    // An empty stored block: three zero header bits, zero padding to the byte
    // boundary, then LEN 0 and NLEN 0xFFFF.
    const unsigned usedBits = unsigned(end->endBit & 7);
    // Bits past the stream's end in its last byte become the new stored header's bits, which must
    // be zero.
    if (usedBits != 0)
        data[size - 1] &= std::uint8_t((1u << usedBits) - 1);
    // Three header bits and then padding to a byte. With size 10 and endBit 77, the header ends at
    // bit 80 and newSize stays 10. endBit 78 reaches bit 81, so newSize is 11 and the new byte is
    // zeroed; endBit 80 also gives 11.
    std::size_t newSize = std::size_t((end->endBit + 3 + 7) / 8);
    if (newSize > size)
        data[size] = 0;
    static constexpr std::uint8_t emptyStoredLength[] = {0x00, 0x00, 0xFF, 0xFF};
    // LEN 0 and its complement, little-endian, right after the aligned header.
    std::memcpy(data + newSize, emptyStoredLength, sizeof emptyStoredLength);
    return newSize + sizeof emptyStoredLength;
}

} // namespace documents::codec
