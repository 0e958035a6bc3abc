#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// A document container is the complete content of one file as exactly one
// zlib stream (RFC 1950, window bits 15), with nothing of our own around it.
// Any valid zlib stream reads back; the writer's streams start 78 DA, or
// 78 01 at the fastest level.
namespace documents {

// The zlib level a container is written at: the header says that level,
// and on the kinds of files a vault holds (the codec benchmark's classes)
// the container is no larger than stock zlib makes at that level.
enum class CompressionLevel {
    Best = 9,    // the full program
    Fastest = 1, // the compact program
};

// Appends the container of the file at path to container (callers pass an
// empty one). While the file is read, a shared lock keeps cooperating
// programs from writing it; a file that another program holds locked for
// writing, a missing file or an unreadable one fails with
// "Cannot open file <path>". Memory beyond the container stays about ten MB
// whatever the file's size.
void CompressFileToContainer(const QString& path, QByteArray& container,
                             CompressionLevel level = CompressionLevel::Best);

// Receives a container's bytes in order, as the writer makes them, so that a
// container of any size passes on without being held whole.
class ContainerSink {
public:
    virtual ~ContainerSink() = default;
    virtual void write(const char* bytes, std::size_t size) = 0;
    // Called on the writing thread every few tens of milliseconds while the
    // writer waits for its worker threads, so that a caller can keep its
    // event loop running.
    virtual void waiting() {}
};

// Gives a container's bytes in order, in pieces of any length; an empty
// piece ends the container.
class ContainerSource {
public:
    virtual ~ContainerSource() = default;
    virtual QByteArray next() = 0;
    // Called on the reading thread every few tens of milliseconds while the
    // reader waits for the file to take what it decoded (a disk busy with
    // other writing), so that a caller can keep its event loop running.
    virtual void waiting() {}
};

// Cuts the bytes written into chunks of chunkSize bytes and hands each one to
// store as soon as it is full and more bytes follow. What store never got is
// pending(): the whole container when it fits in one chunk, else its last
// chunk. The chunks joined are the container.
class ChunkedContainerWriter : public ContainerSink {
public:
    ChunkedContainerWriter(std::size_t chunkSize, std::function<void(const QByteArray& chunk)> store,
                           std::function<void()> whileWaiting = {});
    void write(const char* bytes, std::size_t size) override;
    void waiting() override;

    int storedChunks() const { return m_storedChunks; }
    const QByteArray& pending() const { return m_pending; }

private:
    std::size_t m_chunkSize;
    std::function<void(const QByteArray&)> m_store;
    std::function<void()> m_whileWaiting;
    QByteArray m_pending;
    int m_storedChunks = 0;
};

// CompressFileToContainer into a sink. Memory stays about ten MB whatever
// the file's size; on failure the sink has had part of the container.
void CompressFileToContainer(const QString& path, ContainerSink& container,
                             CompressionLevel level = CompressionLevel::Best);

// Creates or replaces the file at path with the content of container,
// holding an exclusive lock while it is written. Fails with
// "Cannot create file <path>" when the file cannot be created or another
// program holds it locked, "Stream write error" when fewer bytes reach the
// file than were given (a full disk; the cut-short file is deleted, so that
// it never passes for the document), and "error" when container is not
// exactly one valid zlib stream (cut short, damaged, or followed by other
// bytes); the file then keeps what was written before the fault showed.
void ExpandContainerToFile(const QString& path, const QByteArray& container);
// The same from a container that arrives in pieces; only one piece is held
// at a time. `written`, when given, sees every byte that goes to the file,
// in order, just before it goes (on the thread that writes it, one call at
// a time): a hash of the file without reading it back.
using WrittenBytes = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
void ExpandContainerToFile(const QString& path, ContainerSource& container, const WrittenBytes& written = {});

// Reads container as ExpandContainerToFile does, writing nothing: the
// number of bytes of its content, or nothing when it is not exactly one
// valid zlib stream. Beyond the container it holds one small buffer.
std::optional<quint64> ExpandedSizeOf(const QByteArray& container);
std::optional<quint64> ExpandedSizeOf(ContainerSource& container);

namespace codec {

// How the writer compresses. forLevel() gives what CompressFileToContainer
// uses; tests and the benchmark vary them.
struct WriterSettings {
    enum class Engine { Libdeflate, Zlib };
    Engine engine = Engine::Libdeflate;
    // A file that fits in one piece is compressed whole on the calling thread
    // at onePieceLevel. Larger files are cut into pieces, compressed apart on
    // up to `threads` threads at piecesLevel and joined into one stream;
    // larger pieces lose less to the restart of the match window at each cut
    // but hold more memory.
    int onePieceLevel = 8;
    int piecesLevel = 8;
    // Before a piece is compressed, its first 64 KiB go through libdeflate's
    // fastest level (for a file of one piece only where the answer can
    // change something). Data that shrinks there below redundantRatio of
    // its size has long repeats that a lazy search finds as well as an
    // optimal one, so its pieces take redundantPiecesLevel; data that stays
    // at poorRatio of its size or above takes poorLevel, which finds the
    // little there is to gain. 0 keeps the level.
    int redundantPiecesLevel = 7;
    double redundantRatio = 0.25;
    int poorLevel = 0;
    double poorRatio = 0.9;
    // Data in which the fastest level finds nothing to gain, at the start and
    // at samples spread over the piece, is copied into stored blocks.
    bool storeIncompressible = true;
    std::size_t pieceSize = std::size_t(2) << 20;
    int threads = 0;                                 // 0: one per processor core, at most MaxThreads
    CompressionLevel level = CompressionLevel::Best; // the level the header states
    static constexpr int MaxThreads = 4;

    static WriterSettings forLevel(CompressionLevel level);
};

void compressFileToContainer(const QString& path, QByteArray& container, const WriterSettings& settings);
void compressFileToContainer(const QString& path, ContainerSink& container, const WriterSettings& settings);

} // namespace codec
} // namespace documents
