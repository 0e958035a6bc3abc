#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Helpers for joining raw deflate streams that were compressed apart into one
// stream, the way parallel compressors such as pigz do it. A complete raw
// deflate stream ends with a block marked final; to let another piece follow,
// that mark is cleared and an empty stored block brings the stream to a byte
// boundary. Finding the last block means walking every block header, which
// needs the Huffman codes decoded but no output produced.
namespace documents::codec {

struct DeflateStreamEnd {
    std::uint64_t lastBlockBit = 0; // bit offset of the final block's header
    std::uint64_t endBit = 0;       // bit offset just past the final block
};

// Walks a complete raw deflate stream (RFC 1951). Gives nothing when the data
// is not one well-formed stream that ends in its last byte.
std::optional<DeflateStreamEnd> locateStreamEnd(const std::uint8_t* data, std::size_t size);

// Turns the complete raw deflate stream in data[0, size) into a non-final,
// byte-aligned piece that another piece may follow. data must have room for
// JoinSlack more bytes. Gives the new size, or nothing when the stream could
// not be walked (the buffer is then left unchanged).
inline constexpr std::size_t JoinSlack = 5;
std::optional<std::size_t> makeJoinable(std::uint8_t* data, std::size_t size);

} // namespace documents::codec
