#include "documents/codec/DocumentContainer.h"

#include "documents/codec/DeflateStream.h"
#include "documents/codec/FileHandle.h"
#include "platform/Failure.h"

#include <QFile>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace documents {
namespace {

using codec::FileHandle;
using codec::WriterSettings;

// zlib headers for deflate with a 32 KiB window: the highest level, as the
// full program's containers have always carried it, and the fastest.
constexpr std::uint8_t ZlibHeader[] = {0x78, 0xDA};
constexpr std::uint8_t FastestZlibHeader[] = {0x78, 0x01};
// A final fixed-Huffman block holding only its end code: the raw deflate
// stream of nothing.
constexpr std::uint8_t EmptyDeflate[] = {0x03, 0x00};

// A file whose reported size is not its length (as in /proc) is read in
// pieces of at least this size.
constexpr std::size_t SmallestPieceForUnknownSize = std::size_t(64) << 10;
constexpr std::size_t SmallestPiece = 4096;
constexpr std::size_t LargestPiece = std::size_t(1) << 30;

// How much of a piece the fastest level tries first to judge the data, and
// the samples that must confirm data that gains nothing there before it is
// stored uncompressed.
constexpr std::size_t ProbeSize = std::size_t(64) << 10;
constexpr std::size_t SampleSize = std::size_t(16) << 10;
constexpr int SampleCount = 3;
constexpr std::size_t LargestStoredBlock = 65535;

// Output of the expander per write: large enough that zlib's fast decoding
// loop and the write calls run long stretches, small enough to stay in cache.
constexpr std::size_t ExpandBufferSize = std::size_t(256) << 10;

platform::Failure cannotOpen(const QString& path)
{
    return platform::Failure(QStringLiteral("Cannot open file %1").arg(path));
}

platform::Failure cannotCreate(const QString& path)
{
    return platform::Failure(QStringLiteral("Cannot create file %1").arg(path));
}

platform::Failure streamWriteError()
{
    return platform::Failure(QStringLiteral("Stream write error"));
}

platform::Failure decodeFailure()
{
    return platform::Failure(QStringLiteral("error"));
}

// Failures leave the codec as platform::Failure, whatever raised them.
[[noreturn]] void rethrowAsFailure()
{
    try {
        throw;
    } catch (const platform::Failure&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw platform::Failure(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        throw platform::Failure(QString::fromLocal8Bit(error.what()));
    }
}

// Raised inside the writer for a read that failed; the caller knows the path.
struct ReadFailed {};
// Raised inside the expander when fewer bytes reached the file than were
// given (a full disk, a size limit).
struct WriteFailed {};

// Memory that is only ever written before it is read: left uninitialised so
// that pages the compressor never reaches are never touched.
using ByteBuffer = std::unique_ptr<std::uint8_t[]>;

ByteBuffer allocateBytes(std::size_t size)
{
    return ByteBuffer(new std::uint8_t[size]);
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

struct CompressedPiece {
    ByteBuffer bytes;
    std::size_t size = 0;
    std::uint32_t adler = 1;
    std::size_t inputSize = 0;
    bool last = false; // ends the stream: no more input after it
};

// Reads up to size bytes at offset; fewer only at the end of the file.
std::size_t readAt(int descriptor, std::uint8_t* buffer, std::size_t size, quint64 offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor, buffer + done, size - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadFailed{};
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

// Compresses one piece with zlib as raw deflate: finished when it ends the
// stream, otherwise closed by a sync flush, which leaves it byte-aligned and
// open for the next piece.
CompressedPiece compressWithZlib(const std::uint8_t* input, std::size_t size, bool last, int level)
{
    z_stream stream = {};
    if (deflateInit2(&stream, std::clamp(level, 1, 9), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, deflateEnd);

    // deflateBound() covers a finished stream; a sync flush adds at most one
    // empty stored block, and the slack covers either ending.
    const std::size_t capacity = deflateBound(&stream, uLong(size)) + 16;
    CompressedPiece piece;
    piece.bytes = allocateBytes(capacity);
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = uInt(size);
    stream.next_out = piece.bytes.get();
    stream.avail_out = uInt(capacity);
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last ? result != Z_STREAM_END : result != Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        throw std::runtime_error("zlib could not finish a piece within its bound");
    piece.size = capacity - stream.avail_out;
    return piece;
}

// How one file is cut and compressed.
struct Plan {
    quint64 expectedSize = 0; // as the file reported it when opened
    std::size_t pieceLength = 0;
    WriterSettings settings;
    bool onePiece = true;
    int zlibLevel = 9; // for the zlib engine, and where libdeflate's output cannot be joined
    int threads = 1;
};

// Bytes spread nearly evenly over all 256 values (more than 7.5 bits of
// information each, counted one by one) are what compressed or encrypted
// data looks like; text and programs stay far below.
bool looksLikeNoise(const std::uint8_t* data, std::size_t size)
{
    if (size < 256)
        return false;
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i)
        ++counts[data[i]];
    double bits = 0;
    for (const std::uint32_t count : counts) {
        if (count != 0) {
            const double p = double(count) / double(size);
            bits -= p * std::log2(p);
        }
    }
    return bits > 7.5;
}

// Copies size bytes into stored blocks. Each block header takes a whole byte
// because a piece starts on a byte boundary, and so the piece ends on one,
// ready for the next.
CompressedPiece storePiece(const std::uint8_t* input, std::size_t size, bool last)
{
    const std::size_t blocks = std::max<std::size_t>(1, (size + LargestStoredBlock - 1) / LargestStoredBlock);
    CompressedPiece piece;
    piece.bytes = allocateBytes(size + blocks * 5);
    std::uint8_t* out = piece.bytes.get();
    std::size_t done = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t length = std::min(size - done, LargestStoredBlock);
        *out++ = (last && block + 1 == blocks) ? 1 : 0;
        qToLittleEndian<quint16>(quint16(length), out);
        qToLittleEndian<quint16>(quint16(~length), out + 2);
        out += 4;
        std::memcpy(out, input + done, length);
        out += length;
        done += length;
    }
    piece.size = std::size_t(out - piece.bytes.get());
    return piece;
}

// Compresses pieces of one file; each thread owns one.
class PieceCompressor {
public:
    PieceCompressor(int descriptor, const Plan& plan)
        : m_descriptor(descriptor),
          m_plan(plan),
          m_input(allocateBytes(plan.pieceLength))
    {}

    CompressedPiece compress(std::size_t index)
    {
        const quint64 offset = quint64(index) * m_plan.pieceLength;
        const std::size_t size = readAt(m_descriptor, m_input.get(), m_plan.pieceLength, offset);
        CompressedPiece piece;
        if (size == 0) {
            piece.bytes = allocateBytes(sizeof EmptyDeflate);
            std::copy(std::begin(EmptyDeflate), std::end(EmptyDeflate), piece.bytes.get());
            piece.size = sizeof EmptyDeflate;
            piece.last = true;
            return piece;
        }
        // A full piece that reaches the size reported at opening is the last
        // one only if nothing follows it; one byte more says so.
        bool last = size < m_plan.pieceLength;
        if (!last && offset + size >= m_plan.expectedSize) {
            std::uint8_t probe = 0;
            last = readAt(m_descriptor, &probe, 1, offset + size) == 0;
        }

        const std::uint32_t adler = std::uint32_t(libdeflate_adler32(1, m_input.get(), size));
        if (m_plan.settings.engine == WriterSettings::Engine::Libdeflate)
            piece = compressWithLibdeflate(size, last);
        if (!piece.bytes)
            piece = compressWithZlib(m_input.get(), size, last, m_plan.zlibLevel);
        piece.adler = adler;
        piece.inputSize = size;
        piece.last = last;
        return piece;
    }

private:
    // Gives an empty piece when libdeflate's output cannot be joined, so that
    // zlib compresses it instead.
    CompressedPiece compressWithLibdeflate(std::size_t size, bool last)
    {
        const WriterSettings& settings = m_plan.settings;
        const std::size_t probeSize = std::min(size, ProbeSize);
        int level = m_plan.onePiece ? settings.onePieceLevel : settings.piecesLevel;
        // The probe costs a tenth of level 8's time on a small file, where
        // it could only tell that the data is incompressible; there a byte
        // count tells first whether it might be.
        const bool chooseLevel = (!m_plan.onePiece && settings.redundantPiecesLevel > 0) || settings.poorLevel > 0;
        const bool mayStore = settings.storeIncompressible && looksLikeNoise(m_input.get(), probeSize);
        CompressedPiece probe;
        if (chooseLevel || mayStore || level == 1) {
            probe = deflate(1, m_input.get(), probeSize);
            if (!probe.bytes)
                return {};
            if (mayStore && probe.size >= probeSize && samplesGainNothing(size))
                return storePiece(m_input.get(), size, last);
            const double ratio = double(probe.size) / double(probeSize);
            if (!m_plan.onePiece && settings.redundantPiecesLevel > 0 && ratio < settings.redundantRatio)
                level = settings.redundantPiecesLevel;
            if (settings.poorLevel > 0 && ratio >= settings.poorRatio)
                level = settings.poorLevel;
        }
        CompressedPiece piece =
            (level == 1 && probeSize == size) ? std::move(probe) : deflate(level, m_input.get(), size);
        if (!piece.bytes)
            return {};
        if (!last) {
            const std::optional<std::size_t> joinable = codec::makeJoinable(piece.bytes.get(), piece.size);
            if (!joinable)
                return {};
            piece.size = *joinable;
        }
        return piece;
    }

    // A complete raw deflate stream with room to make it joinable; no bytes
    // when libdeflate could not fit it in its own bound.
    CompressedPiece deflate(int level, const std::uint8_t* input, std::size_t size)
    {
        libdeflate_compressor* compressor = compressorAt(level);
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, size);
        CompressedPiece piece;
        piece.bytes = allocateBytes(bound + codec::JoinSlack);
        piece.size = libdeflate_deflate_compress(compressor, input, size, piece.bytes.get(), bound);
        if (piece.size == 0)
            return {};
        return piece;
    }

    // The first 64 KiB gained nothing; the rest must not either, judged by
    // samples spread over it, before the piece is stored as it is.
    bool samplesGainNothing(std::size_t size)
    {
        if (size <= ProbeSize)
            return true;
        for (int sample = 1; sample <= SampleCount; ++sample) {
            const std::size_t start = std::min(size - SampleSize, size / (SampleCount + 1) * std::size_t(sample));
            const CompressedPiece tried = deflate(1, m_input.get() + start, SampleSize);
            if (!tried.bytes || tried.size < SampleSize)
                return false;
        }
        return true;
    }

    // Kept per thread across files: a compressor at the higher levels is
    // megabytes that would otherwise be mapped and faulted in afresh for
    // every small file of a batch.
    static libdeflate_compressor* compressorAt(int level)
    {
        thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> compressors;
        level = std::clamp(level, 1, 12);
        auto& compressor = compressors[std::size_t(level)];
        if (!compressor) {
            compressor.reset(libdeflate_alloc_compressor(level));
            if (!compressor)
                throw std::bad_alloc();
        }
        return compressor.get();
    }

    int m_descriptor;
    const Plan& m_plan;
    ByteBuffer m_input;
};

// Appends to a container held in memory.
class ByteArraySink : public ContainerSink {
public:
    explicit ByteArraySink(QByteArray& container) : m_container(container) {}
    void write(const char* bytes, std::size_t size) override { m_container.append(bytes, qsizetype(size)); }

private:
    QByteArray& m_container;
};

// Hands pieces on in file order and keeps the running Adler-32 of the content.
class ContainerAssembler {
public:
    ContainerAssembler(ContainerSink& container, CompressionLevel level) : m_container(container)
    {
        if (level == CompressionLevel::Fastest)
            append(FastestZlibHeader, sizeof FastestZlibHeader);
        else
            append(ZlibHeader, sizeof ZlibHeader);
    }

    void add(const CompressedPiece& piece)
    {
        append(piece.bytes.get(), piece.size);
        m_adler = std::uint32_t(adler32_combine64(m_adler, piece.adler, z_off64_t(piece.inputSize)));
    }

    void finish()
    {
        std::uint8_t trailer[4];
        qToBigEndian<quint32>(m_adler, trailer);
        append(trailer, sizeof trailer);
    }

    void waiting() { m_container.waiting(); }

private:
    void append(const std::uint8_t* bytes, std::size_t size)
    {
        m_container.write(reinterpret_cast<const char*>(bytes), size);
    }

    ContainerSink& m_container;
    std::uint32_t m_adler = 1;
};

// Worker threads compress pieces in any order while the calling thread joins
// them in file order. Only a few pieces may be ahead of the join, which bounds
// memory whatever the file's size.
class ParallelCompression {
public:
    ParallelCompression(int descriptor, const Plan& plan) : m_window(std::size_t(plan.threads) + 1), m_slots(m_window)
    {
        m_workers.reserve(std::size_t(plan.threads));
        try {
            for (int i = 0; i < plan.threads; ++i)
                m_workers.emplace_back([this, descriptor, &plan] { work(descriptor, plan); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~ParallelCompression() { stop(); }

    ParallelCompression(const ParallelCompression&) = delete;
    ParallelCompression& operator=(const ParallelCompression&) = delete;

    void run(ContainerAssembler& assembler)
    {
        for (;;) {
            CompressedPiece piece;
            {
                std::unique_lock lock(m_mutex);
                std::optional<CompressedPiece>& slot = m_slots[m_nextJoin % m_window];
                // The sink hears of a long wait, without the lock held.
                while (!m_changed.wait_for(lock, std::chrono::milliseconds(20),
                                           [&] { return m_failure || slot.has_value(); })) {
                    lock.unlock();
                    assembler.waiting();
                    lock.lock();
                }
                if (m_failure)
                    std::rethrow_exception(m_failure);
                piece = std::move(*slot);
                slot.reset();
                ++m_nextJoin;
            }
            m_changed.notify_all();
            assembler.add(piece);
            if (piece.last)
                return;
        }
    }

private:
    void work(int descriptor, const Plan& plan)
    {
        try {
            PieceCompressor compressor(descriptor, plan);
            for (;;) {
                std::size_t index = 0;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] {
                        return m_stopping || m_failure || m_nextClaim > m_lastIndex ||
                               m_nextClaim < m_nextJoin + m_window;
                    });
                    if (m_stopping || m_failure || m_nextClaim > m_lastIndex)
                        return;
                    index = m_nextClaim++;
                }
                CompressedPiece piece = compressor.compress(index);
                {
                    std::lock_guard lock(m_mutex);
                    if (piece.last)
                        m_lastIndex = std::min(m_lastIndex, index);
                    m_slots[index % m_window] = std::move(piece);
                }
                m_changed.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<CompressedPiece>> m_slots;
    std::size_t m_nextClaim = 0;
    std::size_t m_nextJoin = 0;
    std::size_t m_lastIndex = std::numeric_limits<std::size_t>::max();
    std::exception_ptr m_failure;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

Plan planFor(quint64 size, const WriterSettings& settings)
{
    Plan plan;
    plan.expectedSize = size;
    plan.settings = settings;
    const std::size_t pieceSize = std::clamp(settings.pieceSize, SmallestPiece, LargestPiece);
    // One byte more than the reported size, so that a whole file is read as
    // one short piece and needs no probe for its end.
    plan.pieceLength =
        std::size_t(std::clamp<quint64>(size + 1, std::min(SmallestPieceForUnknownSize, pieceSize), pieceSize));
    plan.onePiece = size < plan.pieceLength;
    if (settings.engine == WriterSettings::Engine::Zlib)
        plan.zlibLevel = std::clamp(plan.onePiece ? settings.onePieceLevel : settings.piecesLevel, 1, 9);
    else
        plan.zlibLevel = int(settings.level);
    if (plan.onePiece)
        return plan;
    const int cores = int(std::thread::hardware_concurrency());
    plan.threads = std::clamp(settings.threads > 0 ? settings.threads : cores, 1, WriterSettings::MaxThreads);
    return plan;
}

// Room for the whole container at once. Growing it step by step could copy
// it at each step, and the heap may keep the old copies; untouched room
// costs address space only, and is given back at the end.
void reserveContainer(QByteArray& container, const Plan& plan)
{
    const quint64 pieces = plan.expectedSize / plan.pieceLength + 1;
    const quint64 room =
        quint64(container.size()) + sizeof ZlibHeader + 4 +
        pieces * (libdeflate_deflate_compress_bound(nullptr, plan.pieceLength) + codec::JoinSlack + 16);
    if (room > quint64(std::numeric_limits<qsizetype>::max() / 2))
        return;
    try {
        container.reserve(qsizetype(room));
    } catch (const std::bad_alloc&) {
        // Without the room the container still grows as it goes.
    }
}

// Writes the expander's output. Small outputs are written as they come;
// once a stream runs past one buffer, full buffers go to a thread that
// writes one while the inflater fills the other.
// Writes all of size bytes to the file, shown to `written` first; throws
// WriteFailed when the file takes fewer.
void writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size, const WrittenBytes& written)
{
    if (written && size > 0)
        written(bytes, size);
    while (size > 0) {
        const ssize_t done = ::write(descriptor, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw WriteFailed{};
        bytes += done;
        size -= std::size_t(done);
    }
}

class PipelinedWriter {
public:
    // `source` hears of every 20 ms spent waiting for the file.
    PipelinedWriter(int descriptor, const WrittenBytes& written, ContainerSource& source)
        : m_descriptor(descriptor),
          m_written(written),
          m_source(source),
          m_buffers{allocateBytes(ExpandBufferSize), allocateBytes(ExpandBufferSize)}
    {}

    ~PipelinedWriter()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    PipelinedWriter(const PipelinedWriter&) = delete;
    PipelinedWriter& operator=(const PipelinedWriter&) = delete;

    std::uint8_t* buffer() { return m_buffers[m_current].get(); }

    // Writes the first size bytes of buffer(); moreToCome says whether the
    // stream goes on.
    void put(std::size_t size, bool moreToCome)
    {
        if (!m_thread.joinable() && !moreToCome) {
            write(m_buffers[m_current].get(), size);
            return;
        }
        waitUntilIdle();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        {
            std::lock_guard lock(m_mutex);
            m_pending = m_buffers[m_current].get();
            m_pendingSize = size;
        }
        m_changed.notify_all();
        m_current ^= 1;
    }

    // Waits for every byte handed over to reach the file.
    void finish() { waitUntilIdle(); }

private:
    void write(const std::uint8_t* bytes, std::size_t size) { writeAll(m_descriptor, bytes, size, m_written); }

    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_pending == nullptr; })) {
            lock.unlock();
            m_source.waiting();
            lock.lock();
        }
        if (m_failed)
            throw WriteFailed{};
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_quit || m_pending != nullptr; });
            if (m_pending == nullptr)
                return;
            if (!m_failed) {
                lock.unlock();
                bool failed = false;
                try {
                    write(m_pending, m_pendingSize);
                } catch (const WriteFailed&) {
                    failed = true;
                }
                lock.lock();
                m_failed = failed;
            }
            m_pending = nullptr;
            m_changed.notify_all();
        }
    }

    int m_descriptor;
    const WrittenBytes& m_written;
    ContainerSource& m_source;
    ByteBuffer m_buffers[2];
    int m_current = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::uint8_t* m_pending = nullptr;
    std::size_t m_pendingSize = 0;
    bool m_failed = false;
    bool m_quit = false;
};

// RFC 1950: deflate, a window of at most 32 KiB, no preset dictionary (a
// container has none to offer), and the check bits right.
bool isZlibHeader(std::uint8_t method, std::uint8_t flags)
{
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (flags & 0x20) == 0 &&
           (unsigned(method) * 256 + flags) % 31 == 0;
}

// Reads the file at path, opened and locked, and writes its container into
// sink; reserve() is told the plan first.
void compressFile(const QString& path, ContainerSink& sink, const WriterSettings& settings,
                  const std::function<void(const Plan&)>& reserve = {})
{
    FileHandle file = FileHandle::openForReading(path);
    quint64 size = 0;
    if (!file.isValid() || !file.isRegularFile(&size))
        throw cannotOpen(path);
    if (file.lock(FileHandle::Lock::Shared) == FileHandle::LockOutcome::HeldElsewhere)
        throw cannotOpen(path);

    const Plan plan = planFor(size, settings);
    try {
        if (reserve)
            reserve(plan);
        ContainerAssembler assembler(sink, settings.level);
        if (plan.threads > 1) {
            ParallelCompression compression(file.descriptor(), plan);
            compression.run(assembler);
        } else {
            PieceCompressor compressor(file.descriptor(), plan);
            for (std::size_t index = 0;; ++index) {
                const CompressedPiece piece = compressor.compress(index);
                assembler.add(piece);
                if (piece.last)
                    break;
            }
        }
        assembler.finish();
    } catch (const ReadFailed&) {
        throw cannotOpen(path);
    }
}

void compressFile(const QString& path, QByteArray& container, const WriterSettings& settings)
{
    const qsizetype start = container.size();
    try {
        ByteArraySink sink(container);
        compressFile(path, sink, settings, [&container](const Plan& plan) { reserveContainer(container, plan); });
        container.squeeze();
    } catch (...) {
        container.truncate(start);
        container.squeeze();
        throw;
    }
}

// Hands a container on in pieces: the whole of an array held in memory.
class ByteArraySource : public ContainerSource {
public:
    explicit ByteArraySource(const QByteArray& container) : m_container(container) {}
    QByteArray next() override { return std::exchange(m_container, QByteArray()); }

private:
    QByteArray m_container;
};

// The bytes of a source one after another, for the zlib wrapper read here.
class SourceReader {
public:
    explicit SourceReader(ContainerSource& source) : m_source(source) {}

    // Points at the bytes of the current piece not yet taken, fetching the
    // next piece when none are left; false at the end of the container.
    bool available()
    {
        while (m_offset >= m_piece.size()) {
            if (m_ended)
                return false;
            m_piece = m_lookedAhead ? std::exchange(m_ahead, QByteArray()) : m_source.next();
            m_lookedAhead = false;
            m_offset = 0;
            if (m_piece.isEmpty()) {
                m_ended = true;
                return false;
            }
        }
        return true;
    }
    // Whether no piece follows the current one, so that the bytes not yet
    // taken are all that is left. Fetches the next piece early to know.
    bool inLastPiece()
    {
        if (!m_lookedAhead && !m_ended) {
            m_ahead = m_source.next();
            m_lookedAhead = true;
        }
        return m_ended || m_ahead.isEmpty();
    }
    const Bytef* data() const { return reinterpret_cast<const Bytef*>(m_piece.constData()) + m_offset; }
    quint64 size() const { return quint64(m_piece.size() - m_offset); }
    void take(quint64 count) { m_offset += qsizetype(count); }

    // Takes up to count bytes into out; fewer at the end of the container.
    std::size_t read(std::uint8_t* out, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count && available()) {
            const std::size_t length = std::min<std::size_t>(count - done, std::size_t(size()));
            std::memcpy(out + done, data(), length);
            take(length);
            done += length;
        }
        return done;
    }

private:
    ContainerSource& m_source;
    QByteArray m_piece;
    qsizetype m_offset = 0;
    bool m_ended = false;
    QByteArray m_ahead; // the piece after m_piece, once looked for
    bool m_lookedAhead = false;
};

// A container that is all there in one piece (any but a large document's)
// is decoded in one call by libdeflate, several times faster than zlib's
// streaming inflate, into a buffer guessed from its size and grown while
// too small. Returns false, having written nothing, when the stream decoder
// must do it: a content too large to hold, or a container that is not
// exactly one valid stream (which the stream decoder then reports, with
// what it decoded before the fault written, as always).
bool expandWhole(int descriptor, const std::uint8_t* data, std::size_t size, const WrittenBytes& written)
{
    constexpr std::size_t TrailerSize = 4;
    constexpr std::size_t LargestOutput = std::size_t(8) << 20;
    if (size < TrailerSize)
        return false;
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        return false;
    const std::size_t deflateSize = size - TrailerSize;
    for (std::size_t capacity = std::max<std::size_t>(std::size_t(64) << 10, deflateSize * 4);;
         capacity = std::min(capacity * 4, LargestOutput)) {
        const ByteBuffer output = allocateBytes(capacity);
        std::size_t used = 0;
        std::size_t produced = 0;
        const libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor.get(), data, deflateSize,
                                                                         output.get(), capacity, &used, &produced);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE && capacity < LargestOutput)
            continue;
        if (result != LIBDEFLATE_SUCCESS || used != deflateSize ||
            qFromBigEndian<quint32>(data + deflateSize) != libdeflate_adler32(1, output.get(), produced))
            return false;
        writeAll(descriptor, output.get(), produced, written);
        return true;
    }
}

// Inflates the deflate data that follows a zlib header already read, then
// checks that exactly its Adler-32 trailer follows (less is a stream cut
// short, more is bytes after its end). `output` gives the buffer to fill
// (buffer(), ExpandBufferSize bytes) and takes what was filled (put(size,
// moreToCome)), also the part decoded before a fault. Returns false for a
// stream that is not exactly one valid zlib stream.
template <typename Output>
bool inflateStream(SourceReader& input, Output& output)
{
    // The Adler-32 is summed by libdeflate, several times faster than zlib's.
    z_stream stream = {};
    if (inflateInit2(&stream, -15) != Z_OK)
        throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream*)> inflater(&stream, inflateEnd);
    std::uint32_t adler = 1;
    for (;;) {
        // zlib counts input in 32 bits; larger pieces go in slices.
        if (stream.avail_in == 0 && input.available()) {
            stream.next_in = const_cast<Bytef*>(input.data());
            stream.avail_in = uInt(std::min<quint64>(input.size(), quint64(1) << 30));
        }
        const uInt given = stream.avail_in;
        stream.next_out = output.buffer();
        stream.avail_out = uInt(ExpandBufferSize);
        const int result = inflate(&stream, Z_NO_FLUSH);
        input.take(given - stream.avail_in);
        const std::size_t produced = ExpandBufferSize - stream.avail_out;
        adler = std::uint32_t(libdeflate_adler32(adler, output.buffer(), produced));
        output.put(produced, result == Z_OK);
        if (result == Z_STREAM_END) {
            std::uint8_t trailer[5];
            return input.read(trailer, sizeof trailer) == 4 && qFromBigEndian<quint32>(trailer) == adler;
        }
        // Z_BUF_ERROR with input left cannot happen with a fresh output
        // buffer; without input left it means the stream was cut short.
        if (result != Z_OK)
            return false;
    }
}

void expandInto(FileHandle& file, ContainerSource& container, const WrittenBytes& written);

void expandToFile(const QString& path, ContainerSource& container, const WrittenBytes& written)
{
    FileHandle file = FileHandle::openForWriting(path);
    if (!file.isValid() || !file.isRegularFile())
        throw cannotCreate(path);
    // Locked before it is emptied, so a file that another program holds is
    // left as it was.
    quint64 existingSize = 0;
    if (file.lock(FileHandle::Lock::Exclusive) == FileHandle::LockOutcome::HeldElsewhere ||
        !file.isRegularFile(&existingSize))
        throw cannotCreate(path);
    // Only a file with content is truncated: on ext4, truncating even an
    // empty file makes close() start writing the new data out at once, which
    // costs a new file far more than decoding it does.
    if (existingSize > 0) {
        int truncated = -1;
        do {
            truncated = ::ftruncate(file.descriptor(), 0);
        } while (truncated != 0 && errno == EINTR);
        if (truncated != 0)
            throw cannotCreate(path);
    }

    try {
        expandInto(file, container, written);
    } catch (const WriteFailed&) {
        // A file cut short by a full disk must not pass for the document:
        // it goes, and the failure says why.
        ::unlink(QFile::encodeName(path).constData());
        throw streamWriteError();
    }
}

// Decodes container into the open, empty file; throws WriteFailed when the
// file takes fewer bytes than given, and the decode failure for a container
// that is not exactly one valid zlib stream (what was decoded stays).
void expandInto(FileHandle& file, ContainerSource& container, const WrittenBytes& written)
{
    SourceReader input(container);
    std::uint8_t header[sizeof ZlibHeader];
    if (input.read(header, sizeof header) != sizeof header || !isZlibHeader(header[0], header[1]))
        throw decodeFailure();
    if (input.available() && input.inLastPiece() &&
        expandWhole(file.descriptor(), input.data(), std::size_t(input.size()), written)) {
        if (!file.close())
            throw WriteFailed{};
        return;
    }

    PipelinedWriter writer(file.descriptor(), written, container);
    const bool whole = inflateStream(input, writer);
    writer.finish();
    if (!whole)
        throw decodeFailure();

    if (!file.close())
        throw WriteFailed{};
}

} // namespace

void CompressFileToContainer(const QString& path, QByteArray& container, CompressionLevel level)
{
    codec::compressFileToContainer(path, container, WriterSettings::forLevel(level));
}

WriterSettings WriterSettings::forLevel(CompressionLevel level)
{
    WriterSettings settings;
    settings.level = level;
    if (level == CompressionLevel::Fastest) {
        // libdeflate's fastest level beats zlib's on text and programs but
        // loses on data that shrinks by less than a third (photos, images,
        // office files, packed parts of programs); level 5 wins there and is
        // still twice as fast as zlib's level 1 on such data.
        settings.onePieceLevel = settings.piecesLevel = 1;
        settings.redundantPiecesLevel = 0;
        settings.poorLevel = 5;
        settings.poorRatio = 0.7;
    }
    return settings;
}

void codec::compressFileToContainer(const QString& path, QByteArray& container, const WriterSettings& settings)
{
    try {
        compressFile(path, container, settings);
    } catch (...) {
        rethrowAsFailure();
    }
}

std::optional<quint64> ExpandedSizeOf(const QByteArray& container)
{
    ByteArraySource source(container);
    return ExpandedSizeOf(source);
}

std::optional<quint64> ExpandedSizeOf(ContainerSource& container)
{
    // Counts what it decodes and keeps none of it.
    struct Counter {
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(ExpandBufferSize);
        quint64 size = 0;
        std::uint8_t* buffer() { return bytes.data(); }
        void put(std::size_t produced, bool) { size += produced; }
    } counter;
    SourceReader input(container);
    std::uint8_t header[sizeof ZlibHeader];
    try {
        if (input.read(header, sizeof header) != sizeof header || !isZlibHeader(header[0], header[1]) ||
            !inflateStream(input, counter))
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        throw platform::Failure(QStringLiteral("Out of memory"));
    }
    return counter.size;
}

void ExpandContainerToFile(const QString& path, const QByteArray& container)
{
    ByteArraySource source(container);
    ExpandContainerToFile(path, source);
}

void ExpandContainerToFile(const QString& path, ContainerSource& container, const WrittenBytes& written)
{
    try {
        expandToFile(path, container, written);
    } catch (...) {
        rethrowAsFailure();
    }
}

void CompressFileToContainer(const QString& path, ContainerSink& container, CompressionLevel level)
{
    codec::compressFileToContainer(path, container, WriterSettings::forLevel(level));
}

void codec::compressFileToContainer(const QString& path, ContainerSink& container, const WriterSettings& settings)
{
    try {
        compressFile(path, container, settings);
    } catch (...) {
        rethrowAsFailure();
    }
}

ChunkedContainerWriter::ChunkedContainerWriter(std::size_t chunkSize,
                                               std::function<void(const QByteArray& chunk)> store,
                                               std::function<void()> whileWaiting)
    : m_chunkSize(std::max<std::size_t>(chunkSize, 1)),
      m_store(std::move(store)),
      m_whileWaiting(std::move(whileWaiting))
{}

void ChunkedContainerWriter::waiting()
{
    if (m_whileWaiting)
        m_whileWaiting();
}

void ChunkedContainerWriter::write(const char* bytes, std::size_t size)
{
    while (size > 0) {
        // A full chunk goes only once more bytes follow it, so that a
        // container of exactly one chunk stays pending as a whole.
        if (std::size_t(m_pending.size()) >= m_chunkSize) {
            m_store(m_pending);
            ++m_storedChunks;
            m_pending.clear();
        }
        if (m_pending.capacity() < qsizetype(m_chunkSize) && size > m_chunkSize - std::size_t(m_pending.size()))
            m_pending.reserve(qsizetype(m_chunkSize));
        const std::size_t length = std::min(size, m_chunkSize - std::size_t(m_pending.size()));
        m_pending.append(bytes, qsizetype(length));
        bytes += length;
        size -= length;
    }
}

} // namespace documents
