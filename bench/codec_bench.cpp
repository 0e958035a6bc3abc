// Benchmark of the document container codec against stock zlib.
//
// Builds a corpus in a temporary folder (or --corpus DIR, kept for reuse) and
// prints, per class of files and for the whole corpus, the throughput and
// compression of our writer and reader next to zlib level 9 and zlib inflate
// on the same bytes in the same run, then our fastest level next to zlib
// level 1, and the peak private memory of compressing the largest file.
//
//   codec_bench [--classes a,b,...] [--corpus DIR] [--repeat N] [--settings] [--large]
//
//   --classes   text,source,binaries,compressed,log,doclines,random,small (default: all)
//   --corpus    keep the corpus in DIR; an existing DIR/<class> is reused
//   --repeat    runs of each step per file, the fastest counting (default 3)
//   --settings  also compare other writer settings (levels, piece sizes)
//   --large     also compress a 1 GB log-like file and report its memory
#include "documents/codec/DocumentContainer.h"
#include "platform/Failure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

using documents::codec::WriterSettings;

constexpr qint64 MB = 1000 * 1000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// ---------------------------------------------------------------------------
// Corpus

bool writeFile(const QString& path, const QByteArray& content)
{
    // Succeeds only if the file opens and every byte is written; a short write counts as failure,
    // and the partial file is left in place.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which every caller treats as nothing to
    // use.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gunzip(const QByteArray& data)
{
    // Decodes a whole gzip file into memory: window bits 16 + 15 select the gzip wrapper with a 32
    // KiB window, and output is collected 64 KiB at a time.
    z_stream stream = {};
    if (inflateInit2(&stream, 16 + 15) != Z_OK)
        return {};
    QByteArray output;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    // The loop runs while inflate keeps returning Z_OK. A clean stream end, damaged data, or input
    // that ends early stops it. Only a clean end returns the bytes, so callers get an empty array
    // in every other case.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Appends what this call produced, including the bytes written by the final call that
        // reaches the stream end.
        output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? output : QByteArray();
}

QStringList filesUnder(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    // Walks subfolders and leaves out symbolic links, so a linked file is not read a second time
    // under another name.
    QDirIterator it(folder, patterns, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting fixes the order, so each corpus built from these lists is the same from run to run
    // whatever order the directory gives.
    files.sort();
    return files;
}

// Copies system files into folder, in name order, until `budget` bytes.
qint64 copyFiles(const QStringList& candidates, const QString& folder, qint64 budget, qint64 largest,
                 bool (*accept)(const QByteArray&) = nullptr)
{
    // Takes files while the running total is below the budget. The total may end up above the
    // budget by at most a quarter of `largest`.
    qint64 total = 0;
    int index = 0;
    for (const QString& path : candidates) {
        if (total >= budget)
            break;
        const QFileInfo info(path);
        // Skips empty files, files above `largest`, and files that would overshoot the budget by
        // more than largest / 4. With a budget of 30 MB and largest 4 MB, the limit is 31 MB. At
        // 27.5 MB a 3 MB file is taken (30.5 MB). At 28.5 MB it is skipped, because 31.5 MB is
        // over the limit.
        if (info.size() == 0 || info.size() > largest || total + info.size() > budget + largest / 4)
            continue;
        const QByteArray content = readFile(path);
        // `accept`, when given, filters on content; isElf is passed for the binaries class.
        if (content.isEmpty() || (accept && !accept(content)))
            continue;
        // A five-digit running index in front keeps the copies in candidate order. It also keeps
        // same-named files from different folders apart, as in "00007-README".
        const QString name = QStringLiteral("%1-%2").arg(index++, 5, 10, QLatin1Char('0')).arg(info.fileName());
        if (writeFile(QDir(folder).filePath(name), content))
            total += content.size();
    }
    // The bytes actually written; callers treat zero as a class that could not be made.
    return total;
}

bool isElf(const QByteArray& content)
{
    // ELF objects begin with these four bytes. Scripts and other non-ELF files found among the
    // programs and libraries are rejected.
    return content.startsWith("\x7f"
                              "ELF");
}

// Invoice-like CSV rows under a header row. The seed makes the table the same in every run.
QByteArray csvRows(qint64 size, quint32 seed)
{
    static const char* const customers[] = {"Ardent Tools",  "Bellmark GmbH",   "Corvo & Sons",  "Delta Freight",
                                            "Evergreen Ltd", "Fjord Analytics", "Granite Works", "Helio SA"};
    static const char* const cities[] = {"Hamburg", "Lyon", "Tartu", "Porto", "Leeds", "Gdansk", "Turin"};
    static const char* const states[] = {"paid", "open", "overdue", "credited"};
    QRandomGenerator random(seed);
    QByteArray text("id,date,customer,city,amount,currency,status,reference\n");
    char line[256];
    // Ids start at 100000 and rise by one per row. Rows are added until the size is reached, then
    // the truncation below cuts the last row to the exact byte count.
    for (int id = 100000; text.size() < size; ++id) {
        const int n = std::snprintf(line, sizeof line, "%d,2024-%02d-%02d,%s,%s,%d.%02d,EUR,%s,INV-%06u\n", id,
                                    1 + random.bounded(12), 1 + random.bounded(28), customers[random.bounded(8)],
                                    cities[random.bounded(7)], random.bounded(20000), random.bounded(100),
                                    states[random.bounded(4)], random.bounded(1000000u));
        text.append(line, n);
    }
    text.truncate(size);
    return text;
}

// Lines as a server writes them: timestamps, levels, threads, components,
// messages from a few templates with numbers, addresses and user names.
class LogWriter {
public:
    // The seed makes the log the same in every run.
    explicit LogWriter(quint32 seed) : m_random(seed) {}

    // Returns exactly `size` bytes of lines. The clock in m_millis carries over between calls, so
    // consecutive parts keep rising timestamps.
    QByteArray next(qint64 size)
    {
        static const char* const levels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
        static const char* const components[] = {"sync.Session", "store.BlobWriter", "auth.Login",
                                                 "net.Http",     "db.Pool",          "index.Search"};
        static const char* const users[] = {"ana.k", "bo.li", "cara.m", "dev.r", "eli.s", "fay.t"};
        QByteArray text;
        text.reserve(size + 512);
        char line[512];
        while (text.size() < size) {
            // Each line moves the clock on by 0 to 49 ms.
            m_millis += m_random.bounded(50);
            const qint64 seconds = m_millis / 1000;
            // Example: at m_millis 3725123, seconds is 3725, which prints as 01:02:05.123. The day
            // field is 5 + 0 = 5; the day runs from 5 to 24 and then wraps.
            const int h = int(seconds / 3600 % 24), m = int(seconds / 60 % 60), s = int(seconds % 60);
            // n is the length of the prefix; the message part is written after it into the rest of
            // the 512-byte line.
            int n =
                std::snprintf(line, sizeof line, "2024-03-%02d %02d:%02d:%02d.%03d %s [worker-%d] %s - ",
                              int(5 + seconds / 86400 % 20), h, m, s, int(m_millis % 1000), levels[m_random.bounded(6)],
                              1 + m_random.bounded(8), components[m_random.bounded(6)]);
            const char* user = users[m_random.bounded(6)];
            // Six message templates with equal chance. Only the "completed" and "logged in"
            // templates use the user picked above.
            switch (m_random.bounded(6)) {
            case 0:
                n += std::snprintf(line + n, sizeof line - n,
                                   "Request %u from 10.%d.%d.%d completed in %d ms (user=%s, bytes=%d)\n",
                                   m_random.bounded(100000u), m_random.bounded(10), m_random.bounded(256),
                                   1 + m_random.bounded(254), m_random.bounded(900), user, m_random.bounded(200000));
                break;
            case 1:
                n += std::snprintf(line + n, sizeof line - n, "Opened connection %u to db-%d.internal:5432\n",
                                   m_random.bounded(5000u), m_random.bounded(4));
                break;
            case 2:
                n += std::snprintf(line + n, sizeof line - n, "Cache miss for key doc/%u/%u\n",
                                   m_random.bounded(90000u), m_random.bounded(40u));
                break;
            case 3:
                n += std::snprintf(line + n, sizeof line - n, "Retrying upload %u after %d ms\n",
                                   m_random.bounded(100000u), 100 * (1 + m_random.bounded(9)));
                break;
            case 4:
                n += std::snprintf(line + n, sizeof line - n, "User %s logged in from 192.168.%d.%d\n", user,
                                   m_random.bounded(4), 1 + m_random.bounded(254));
                break;
            default:
                n += std::snprintf(line + n, sizeof line - n, "Checksum mismatch on block %u (expected %08x)\n",
                                   m_random.bounded(1000000u), m_random.generate());
                break;
            }
            text.append(line, n);
        }
        // Truncation may cut the last line partway; the next call starts a new line after it.
        text.truncate(size);
        return text;
    }

private:
    // Drives every choice of level, thread, component, template and number.
    QRandomGenerator m_random;
    // The log clock in milliseconds since the log's start; it only grows.
    qint64 m_millis = 0;
};

bool writeLogFile(const QString& path, qint64 size)
{
    // Writes the log in parts of at most 8 MB, so even the 1 GB file from --large is never held
    // whole in memory. One LogWriter with seed 11 spans all parts.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    LogWriter log(11);
    for (qint64 done = 0; done < size;) {
        const QByteArray part = log.next(std::min<qint64>(8 * MB, size - done));
        // A short write ends with failure and leaves the partial file as it is.
        if (file.write(part) != part.size())
            return false;
        done += part.size();
    }
    return true;
}

// Real text lines in an order no document has them: every line of the text
// documentation installed on this machine, shuffled, the way a long log mixes
// messages from many sources. Unlike the generated log, its lines come from
// a large vocabulary, which is where a fast writer's cheaper match search and
// the restart of the window at each piece cost the most.
bool writeDocumentationLines(const QString& path, qint64 size)
{
    // Reads both folders in sorted order. Any file type is tried; the filter below keeps only what
    // reads as text.
    QStringList sources = filesUnder(QStringLiteral("/usr/share/doc"), {QStringLiteral("*")});
    sources += filesUnder(QStringLiteral("/usr/share/common-licenses"), {QStringLiteral("*")});
    QByteArray pool;
    for (const QString& source : sources) {
        QByteArray text = readFile(source);
        // Compressed documentation is decoded. A file that fails to decode becomes empty and is
        // skipped, as is any file containing a zero byte.
        if (source.endsWith(QLatin1String(".gz")))
            text = gunzip(text);
        if (text.isEmpty() || text.contains('\0'))
            continue;
        // Every text ends with a newline, so the split below always finds one and each line keeps
        // its terminator.
        if (!text.endsWith('\n'))
            text += '\n';
        pool += text;
    }
    // The views point into `pool`, which stays alive and unchanged until the function returns.
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0; start < pool.size();) {
        // The character after this line's newline, and so the start of the next line.
        const qsizetype end = pool.indexOf('\n', start) + 1;
        lines.emplace_back(pool.constData() + start, end - start);
        start = end;
    }
    if (lines.empty())
        return false;
    // The fixed seed gives the same shuffle order in every run, given the same installed files.
    QRandomGenerator random(17);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A pool smaller than the size is used again in another order.
    for (qint64 done = 0; done < size;) {
        // Each pass shuffles all lines again. A 30 MB pool and a 100 MB target give three full
        // passes and 10 MB of a fourth.
        std::shuffle(lines.begin(), lines.end(), random);
        QByteArray part;
        for (const QByteArrayView line : lines) {
            // Stops adding lines once what is already written plus what is pending reaches the
            // size.
            if (done + part.size() >= size)
                break;
            part += line;
            // Flushes roughly every 8 MB, trimmed so the file never grows past `size`.
            if (part.size() >= 8 * MB) {
                part.truncate(qsizetype(std::min<qint64>(part.size(), size - done)));
                if (file.write(part) != part.size())
                    return false;
                done += part.size();
                part.clear();
            }
        }
        // The rest of the pass, trimmed the same way. It can be empty when the size was already
        // reached by the flush above.
        part.truncate(qsizetype(std::min<qint64>(part.size(), size - done)));
        if (file.write(part) != part.size())
            return false;
        done += part.size();
    }
    return true;
}

// A photograph stand-in: smooth shading, soft texture and shapes, which is
// what JPEG is made for; the output is as incompressible as real photos.
QByteArray photoJpeg(int width, int height, quint32 seed)
{
    // Fixed seed per image, so each photo comes out the same in every run.
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    // Two spatial frequencies between 0.002 and 0.012 per pixel set the scale of the shading
    // waves.
    const double fx = 0.002 + random.bounded(0.01), fy = 0.002 + random.bounded(0.01);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Each wave moves shade by at most 0.25 either way, so shade stays within 0 to 1. The
            // noise of 0 to 23 per pixel adds texture, and clamp keeps every channel within 0 to
            // 255.
            const double shade = 0.5 + 0.25 * std::sin(x * fx + y * fy) + 0.25 * std::cos(x * fy * 3 - y * fx);
            const int noise = int(random.bounded(24));
            row[x] = qRgb(std::clamp(int(shade * 200) + noise, 0, 255), std::clamp(int(shade * 160) + noise, 0, 255),
                          std::clamp(int((1 - shade) * 180) + noise, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Forty ellipses with alpha 140 of 255, at random centres. Each radius is up to a sixth of the
    // image's width or height, plus 5 pixels.
    for (int i = 0; i < 40; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256), 140));
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(width / 6.0) + 5,
                            random.bounded(height / 6.0) + 5);
    }
    // The painter must be ended before the image is encoded.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes at quality 85 into `jpeg` through the in-memory buffer.
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

// A minimal zip archive like the office formats: deflated XML parts and
// stored images.
class ZipWriter {
public:
    // Appends one entry. Data is either raw deflate at level 6 (window bits -15: no zlib header or
    // trailer, as zip entries carry) or stored unchanged. The local header and data go into
    // m_archive; a central entry recording the header's offset goes into m_central until finish().
    void add(const QByteArray& name, const QByteArray& content, bool compress)
    {
        QByteArray data = content;
        if (compress) {
            z_stream stream = {};
            deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives room for the whole output, so the single Z_FINISH call below
            // completes the stream.
            data.resize(qsizetype(deflateBound(&stream, uLong(content.size()))));
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
            stream.avail_in = uInt(content.size());
            stream.next_out = reinterpret_cast<Bytef*>(data.data());
            stream.avail_out = uInt(data.size());
            deflate(&stream, Z_FINISH);
            data.truncate(qsizetype(stream.total_out));
            deflateEnd(&stream);
        }
        // The CRC is always over the uncompressed content, whether stored or deflated.
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
        // Offset of this local header within the archive, written into the central entry.
        const quint32 offset = quint32(m_archive.size());
        // Local header: the flag false leaves out the central-only fields.
        header(m_archive, 0x04034b50, name, crc, quint32(data.size()), quint32(content.size()), compress, false, 0);
        m_archive += data;
        header(m_central, 0x02014b50, name, crc, quint32(data.size()), quint32(content.size()), compress, true, offset);
        ++m_entries;
    }

    // Appends the collected central directory after the last entry, then the end record. The end
    // record holds disk numbers 0, the entry count twice (this disk and in total), the directory's
    // size and offset, and a comment length of 0.
    QByteArray finish()
    {
        const quint32 centralOffset = quint32(m_archive.size());
        m_archive += m_central;
        put32(m_archive, 0x06054b50);
        put16(m_archive, 0);
        put16(m_archive, 0);
        put16(m_archive, quint16(m_entries));
        put16(m_archive, quint16(m_entries));
        put32(m_archive, quint32(m_central.size()));
        put32(m_archive, centralOffset);
        put16(m_archive, 0);
        return m_archive;
    }

private:
    // Little-endian, low byte first; put32 writes its low half first. So 0x04034b50 becomes the
    // bytes 50 4b 03 04.
    static void put16(QByteArray& to, quint16 v) { to.append(char(v & 0xFF)).append(char(v >> 8)); }
    static void put32(QByteArray& to, quint32 v)
    {
        put16(to, quint16(v & 0xFFFF));
        put16(to, quint16(v >> 16));
    }
    // The two header kinds differ in two places. The central one has an extra leading version
    // field. It also has comment length, disk, attribute and offset fields after the extra-field
    // length. Method 8 marks deflate and 0 marks stored; flags and extra length are 0.
    static void header(QByteArray& to, quint32 signature, const QByteArray& name, quint32 crc, quint32 packed,
                       quint32 size, bool compressed, bool central, quint32 offset)
    {
        put32(to, signature);
        if (central)
            put16(to, 20);
        put16(to, 20);
        put16(to, 0);
        put16(to, compressed ? 8 : 0);
        put16(to, 0x6000); // time
        put16(to, 0x5865); // date
        put32(to, crc);
        put32(to, packed);
        put32(to, size);
        put16(to, quint16(name.size()));
        put16(to, 0);
        if (central) {
            put16(to, 0);
            put16(to, 0);
            put16(to, 0);
            put32(to, 0);
            put32(to, offset);
        }
        to += name;
    }

    // Local headers and entry data, in the order added.
    QByteArray m_archive;
    // Central entries, kept apart until finish() appends them.
    QByteArray m_central;
    // Written twice into the end record as a 16-bit count.
    int m_entries = 0;
};

// Word-processing XML: the same paragraph markup repeated around 8 to 47 words drawn from sixteen.
// The exact repeats make it deflate well.
QByteArray officeXml(qint64 size, quint32 seed)
{
    static const char* const words[] = {"contract", "delivery", "the",     "of",    "payment", "shall",  "party", "and",
                                        "within",   "days",     "invoice", "goods", "terms",   "agreed", "to",    "a"};
    QRandomGenerator random(seed);
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document><w:body>");
    // Paragraphs are added until at least `size` bytes, so the result passes `size` by up to one
    // paragraph plus the closing tags.
    while (xml.size() < size) {
        xml += "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t>";
        for (int i = 0, n = 8 + random.bounded(40); i < n; ++i) {
            xml += words[random.bounded(16)];
            xml += ' ';
        }
        xml += "</w:t></w:r></w:p>\n";
    }
    xml += "</w:body></w:document>";
    return xml;
}

struct CorpusClass {
    // Folder name inside the corpus, and the name accepted by --classes.
    QString name;
    // Printed once the class has been made.
    QString description;
};

const std::vector<CorpusClass>& corpusClasses()
{
    // The order matters. `small` comes last, so the other wanted classes already exist in the
    // corpus when its files are cut from them. Every table also prints its rows in this order.
    static const std::vector<CorpusClass> classes = {
        {QStringLiteral("text"), QStringLiteral("documentation and man pages, CSV tables")},
        {QStringLiteral("source"), QStringLiteral("C and C++ headers, Python modules")},
        {QStringLiteral("binaries"), QStringLiteral("programs and shared libraries")},
        {QStringLiteral("compressed"), QStringLiteral("JPEG photos, zip-based office files, .gz and .png")},
        {QStringLiteral("log"), QStringLiteral("one 100 MB log-like text file")},
        {QStringLiteral("doclines"), QStringLiteral("one 100 MB log of the installed documentation's lines, shuffled")},
        {QStringLiteral("random"), QStringLiteral("one 100 MB random file")},
        {QStringLiteral("small"), QStringLiteral("10,000 files of 1 to 20 KB cut from the kinds above")},
    };
    return classes;
}

bool makeClass(const QString& name, const QString& folder)
{
    // Builds one class into `folder`. Returns false for an unknown name, when the source or
    // binaries copies wrote nothing, or when a single generated file could not be written.
    QDir().mkpath(folder);
    if (name == QLatin1String("text")) {
        qint64 total = 0;
        int index = 0;
        QStringList docs = filesUnder(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.gz")});
        docs += filesUnder(QStringLiteral("/usr/share/man/man1"), {QStringLiteral("*.gz")});
        docs += filesUnder(QStringLiteral("/usr/share/man/man3"), {QStringLiteral("*.gz")});
        for (const QString& path : docs) {
            // Decoded documentation stops once 15 MB are reached; the last file may pass that.
            if (total >= 15 * MB)
                break;
            const QByteArray text = gunzip(readFile(path));
            if (text.isEmpty())
                continue;
            writeFile(QDir(folder).filePath(QStringLiteral("doc-%1.txt").arg(index++, 5, 10, QLatin1Char('0'))), text);
            total += text.size();
        }
        // Six tables from 0.3 to 6 MB, 15.1 MB in all, with seeds 20 to 25.
        const qint64 tables[] = {300000, 800000, 1500000, 2500000, 4000000, 6000000};
        for (int i = 0; i < 6; ++i)
            writeFile(QDir(folder).filePath(QStringLiteral("table-%1.csv").arg(i)), csvRows(tables[i], 20 + i));
        return true;
    }
    if (name == QLatin1String("source")) {
        QStringList files =
            filesUnder(QStringLiteral("/usr/include"), {QStringLiteral("*.h"), QStringLiteral("*.hpp")});
        files += filesUnder(QStringLiteral("/usr/lib/python3"), {QStringLiteral("*.py")});
        files += filesUnder(QStringLiteral("/usr/lib/python3.11"), {QStringLiteral("*.py")});
        // Every other file, so the budget spreads over both trees.
        QStringList spread;
        for (qsizetype i = 0; i < files.size(); i += 2)
            spread << files[i];
        // Up to about 30 MB of headers and modules, each at most 4 MB.
        return copyFiles(spread, folder, 30 * MB, 4 * MB) > 0;
    }
    if (name == QLatin1String("binaries")) {
        const QStringList programs = filesUnder(QStringLiteral("/usr/bin"), {QStringLiteral("*")});
        const QStringList libraries =
            filesUnder(QStringLiteral("/usr/lib/x86_64-linux-gnu"), {QStringLiteral("*.so*")});
        QStringList mixed;
        // Indices 0, 3, 6… take libraries and 1, 4, 7… take programs. That is a third of each
        // sorted list, interleaved so the budget covers both kinds.
        for (qsizetype i = 0; i < std::max(programs.size(), libraries.size()); ++i) {
            if (i < libraries.size() && i % 3 == 0)
                mixed << libraries[i];
            if (i < programs.size() && i % 3 == 1)
                mixed << programs[i];
        }
        // Up to about 60 MB of ELF files, each at most 12 MB.
        return copyFiles(mixed, folder, 60 * MB, 12 * MB, isElf) > 0;
    }
    if (name == QLatin1String("compressed")) {
        // The 24 photos cycle through these four sizes by i % 4, with seeds 100 to 123.
        const int sizes[][2] = {{640, 480}, {1024, 768}, {1600, 1200}, {2048, 1536}};
        for (int i = 0; i < 24; ++i)
            writeFile(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                      photoJpeg(sizes[i % 4][0], sizes[i % 4][1], 100 + i));
        for (int i = 0; i < 16; ++i) {
            ZipWriter zip;
            zip.add("[Content_Types].xml", officeXml(2000, 200 + i), true);
            // document.xml grows from 100 KB to 800 KB by i % 8. Even-numbered reports also store
            // an 800x600 photo without deflating it.
            zip.add("word/document.xml", officeXml(100000 * (1 + i % 8), 300 + i), true);
            if (i % 2 == 0)
                zip.add("word/media/image1.jpeg", photoJpeg(800, 600, 400 + i), false);
            writeFile(QDir(folder).filePath(QStringLiteral("report-%1.docx").arg(i, 2, 10, QLatin1Char('0'))),
                      zip.finish());
        }
        // Then about 5 MB each of installed .gz and .png files, none above 2 MB. These copies may
        // find nothing without failing the class.
        copyFiles(filesUnder(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.gz")}), folder, 5 * MB, 2 * MB);
        copyFiles(filesUnder(QStringLiteral("/usr/share"), {QStringLiteral("*.png")}), folder, 5 * MB, 2 * MB);
        return true;
    }
    if (name == QLatin1String("log"))
        return writeLogFile(QDir(folder).filePath(QStringLiteral("server.log")), 100 * MB);
    if (name == QLatin1String("doclines"))
        return writeDocumentationLines(QDir(folder).filePath(QStringLiteral("lines.log")), 100 * MB);
    if (name == QLatin1String("random")) {
        // 100 MB is 12,500,000 64-bit words, so fillRange writes every byte and none stays
        // uninitialized.
        QByteArray bytes(100 * MB, Qt::Uninitialized);
        QRandomGenerator64(12).fillRange(reinterpret_cast<quint64*>(bytes.data()), bytes.size() / 8);
        return writeFile(QDir(folder).filePath(QStringLiteral("random.bin")), bytes);
    }
    if (name == QLatin1String("small"))
        return true; // made from the other classes by makeSmallFiles()
    return false;
}

// Small files cut from pools of the other kinds, as a vault holds many notes,
// snippets, configuration files and icons.
bool makeSmallFiles(const QString& corpus, const QString& folder)
{
    struct Pool {
        QString kind;
        // Percent chance that a small file is cut from this kind.
        int weight;
        // The kind's files concatenated, cut from below.
        QByteArray bytes;
    };
    std::vector<Pool> pools = {{QStringLiteral("text"), 35, {}},
                               {QStringLiteral("source"), 30, {}},
                               {QStringLiteral("binaries"), 20, {}},
                               {QStringLiteral("compressed"), 15, {}}};
    // A kind left out by --classes has no folder in the corpus. It is built in a scratch folder
    // instead, which is deleted at the end of this iteration after its bytes are read.
    for (Pool& pool : pools) {
        QString kindFolder = QDir(corpus).filePath(pool.kind);
        QTemporaryDir scratch;
        if (!QFileInfo::exists(kindFolder)) {
            kindFolder = scratch.path();
            makeClass(pool.kind, kindFolder);
        }
        // Files are concatenated in sorted order until the pool passes 12 MB.
        for (const QString& path : filesUnder(kindFolder, {QStringLiteral("*")})) {
            pool.bytes += readFile(path);
            if (pool.bytes.size() > 12 * MB)
                break;
        }
        // A pool under 20000 bytes fails the whole class.
        if (pool.bytes.size() < 20000)
            return false;
    }
    QDir().mkpath(folder);
    QRandomGenerator random(13);
    for (int i = 0; i < 10000; ++i) {
        // The weights 35, 30, 20 and 15 add to 100, so subtracting them walks to the chosen kind.
        // For example, pick 70 leaves 35 after text and 5 after source, and 5 < 20 selects
        // binaries.
        int pick = random.bounded(100);
        const Pool* pool = &pools.back();
        for (const Pool& candidate : pools) {
            if (pick < candidate.weight) {
                pool = &candidate;
                break;
            }
            pick -= candidate.weight;
        }
        // Sizes from 1024 to 20480 bytes inclusive.
        const qsizetype size = 1024 + random.bounded(19 * 1024 + 1);
        // Random start in the pool. The name carries the kind as its suffix, as in
        // small-00042.source.
        const qsizetype start = random.bounded(pool->bytes.size() - size);
        if (!writeFile(
                QDir(folder).filePath(QStringLiteral("small-%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(pool->kind)),
                pool->bytes.mid(start, size)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Measurement

double seconds(const std::chrono::steady_clock::time_point& since)
{
    // Seconds since an earlier point on the monotonic clock, which wall-clock changes cannot
    // disturb.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// User and system time of the whole process, all threads.
double processorSeconds()
{
    rusage usage = {};
    // RUSAGE_SELF covers every thread of the process, so the writer's worker threads are included.
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are added separately; a microsecond sum above 10^6 still converts
    // correctly through the division.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Stock zlib at the writer settings our containers used to be made with:
// the whole file read, then deflated at the level into one buffer.
QByteArray zlibAtLevel(const QString& path, int level)
{
    // The file read is part of what is timed. Window bits 15 give the zlib header and Adler-32
    // trailer. One Z_FINISH call into a buffer of deflateBound size completes the stream.
    const QByteArray content = readFile(path);
    z_stream stream = {};
    deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray container(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(container.data());
    stream.avail_out = uInt(container.size());
    deflate(&stream, Z_FINISH);
    container.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return container;
}

// Stock zlib inflate as our reader used to run it: 4 KiB of output at a time,
// each piece written to a new file.
bool zlibInflateToFile(const QByteArray& container, const QString& path)
{
    // Plain POSIX open and write, so each 4 KiB piece is its own write system call with no
    // buffering in between.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    z_stream stream = {};
    inflateInit2(&stream, 15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(container.constData()));
    stream.avail_in = uInt(container.size());
    char buffer[4096];
    int result = Z_OK;
    bool written = true;
    // Stops at the stream end, on any inflate error, or when a write comes up short.
    while (result == Z_OK && written) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const ssize_t size = ssize_t(sizeof buffer - stream.avail_out);
        written = ::write(descriptor, buffer, std::size_t(size)) == size;
    }
    inflateEnd(&stream);
    // True only if close succeeds, every write was whole, and the stream ended cleanly.
    return ::close(descriptor) == 0 && written && result == Z_STREAM_END;
}

// Stock zlib inflate at its best: one call into a buffer of the right size.
bool zlibInflate(const QByteArray& container, QByteArray& content)
{
    // `content` must already have the original length. uncompress fills it and reports the length
    // it wrote, which must match exactly.
    uLongf size = uLongf(content.size());
    return uncompress(reinterpret_cast<Bytef*>(content.data()), &size,
                      reinterpret_cast<const Bytef*>(container.constData()), uLong(container.size())) == Z_OK &&
           size == uLongf(content.size());
}

struct Figures {
    // Totals over the files of one folder or the whole corpus. Sizes are in bytes and times are
    // the sum of each file's fastest-run seconds, so MB/s is bytes / MB / seconds. The zlib fields
    // stay 0 when measured without the baseline.
    int files = 0;
    qint64 bytes = 0;
    qint64 zlibBytes = 0;
    qint64 ourBytes = 0;
    double zlibCompress = 0;
    double ourCompress = 0;
    double zlibCompressCpu = 0; // processor time of the fastest runs, all threads
    double ourCompressCpu = 0;
    double zlibInflate = 0;       // into memory
    double zlibInflateToFile = 0; // 4 KiB pieces into a new file
    double ourExpand = 0;         // into a new file
    // Files where any reader, in any run, gave back bytes that differed from the original.
    int mismatches = 0;

    // Every field is added, times included, so a combined row's rate is total bytes over total
    // time rather than an average of rates.
    Figures& operator+=(const Figures& other)
    {
        files += other.files;
        bytes += other.bytes;
        zlibBytes += other.zlibBytes;
        ourBytes += other.ourBytes;
        zlibCompress += other.zlibCompress;
        ourCompress += other.ourCompress;
        zlibCompressCpu += other.zlibCompressCpu;
        ourCompressCpu += other.ourCompressCpu;
        zlibInflate += other.zlibInflate;
        zlibInflateToFile += other.zlibInflateToFile;
        ourExpand += other.ourExpand;
        mismatches += other.mismatches;
        return *this;
    }
};

// Each file is compressed by both writers and the container expanded by both
// readers, one after the other, so that whatever else the machine does
// weighs on both sides alike; each step runs `repeat` times and its fastest
// run counts. Expanded files are new each time, as exports mostly are, and
// removed outside the timing.
Figures measureFolder(const QString& folder, const QString& scratchFolder, const WriterSettings& settings,
                      bool withBaseline, int repeat)
{
    Figures figures;
    // One output path reused by every expansion and deleted at the end.
    const QString expanded = QDir(scratchFolder).filePath(QStringLiteral("expanded.out"));
    // step() runs once and gives the seconds its timed part took.
    auto fastest = [repeat](auto step) {
        // Starts from the largest double, so any real run replaces it. main keeps repeat at 1 or
        // more, so there is always a run.
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < repeat; ++run)
            best = std::min(best, step());
        return best;
    };
    auto timed = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return seconds(start);
    };
    // Wall time and processor time of the fastest run. Processor time does
    // not change when other programs take a core away, wall time does.
    auto fastestWithCpu = [repeat](auto work, double& wall, double& cpu) {
        double bestWall = std::numeric_limits<double>::max();
        double bestCpu = 0;
        for (int run = 0; run < repeat; ++run) {
            const double cpuBefore = processorSeconds();
            const auto start = std::chrono::steady_clock::now();
            work();
            const double took = seconds(start);
            if (took < bestWall) {
                bestWall = took;
                bestCpu = processorSeconds() - cpuBefore;
            }
        }
        wall += bestWall;
        cpu += bestCpu;
    };
    for (const QString& path : filesUnder(folder, {QStringLiteral("*")})) {
        ++figures.files;
        const QByteArray original = readFile(path);
        figures.bytes += original.size();

        QByteArray ours;
        fastestWithCpu(
            [&] {
                // Cleared each run, so the container left after the last run is the one the
                // readers expand.
                ours.clear();
                documents::codec::compressFileToContainer(path, ours, settings);
            },
            figures.ourCompress, figures.ourCompressCpu);
        figures.ourBytes += ours.size();

        bool right = true;
        figures.ourExpand += fastest([&] {
            // Deleting the previous output happens outside `timed`, so its cost never counts.
            QFile::remove(expanded);
            const double took = timed([&] { documents::ExpandContainerToFile(expanded, ours); });
            // Once one run fails, `right` stays false. The read-back and comparison run outside
            // the timing.
            right = right && readFile(expanded) == original;
            return took;
        });
        // Without the baseline, only our writer and reader are measured, as the settings
        // comparison needs.
        if (!withBaseline) {
            figures.mismatches += right ? 0 : 1;
            continue;
        }

        QByteArray level9;
        // Level 9 output is used only for its size and time. Both zlib readers below decode our
        // container.
        fastestWithCpu([&] { level9 = zlibAtLevel(path, 9); }, figures.zlibCompress, figures.zlibCompressCpu);
        figures.zlibBytes += level9.size();

        // The same bytes as our reader got: our container.
        figures.zlibInflateToFile += fastest([&] {
            QFile::remove(expanded);
            bool inflated = false;
            const double took = timed([&] { inflated = zlibInflateToFile(ours, expanded); });
            right = right && inflated && readFile(expanded) == original;
            return took;
        });

        // Allocated once, outside the timing, and reused by every run.
        QByteArray content(original.size(), Qt::Uninitialized);
        figures.zlibInflate += fastest([&] {
            bool inflated = false;
            const double took = timed([&] { inflated = zlibInflate(ours, content); });
            right = right && inflated && content == original;
            return took;
        });
        figures.mismatches += right ? 0 : 1;
    }
    // The last expansion's output is removed once all files are done.
    QFile::remove(expanded);
    return figures;
}

// The fastest level against stock zlib level 1, as the compact program
// writes: the same interleaving of the two writers per file, and every
// container read back by stock zlib.
struct FastestFigures {
    // The same totals as Figures, without the reader times.
    int files = 0;
    qint64 bytes = 0;
    qint64 zlibBytes = 0;
    qint64 ourBytes = 0;
    double zlibCompress = 0;
    double ourCompress = 0;
    double zlibCompressCpu = 0;
    double ourCompressCpu = 0;
    int mismatches = 0;

    FastestFigures& operator+=(const FastestFigures& other)
    {
        files += other.files;
        bytes += other.bytes;
        zlibBytes += other.zlibBytes;
        ourBytes += other.ourBytes;
        zlibCompress += other.zlibCompress;
        ourCompress += other.ourCompress;
        zlibCompressCpu += other.zlibCompressCpu;
        ourCompressCpu += other.ourCompressCpu;
        mismatches += other.mismatches;
        return *this;
    }
};

FastestFigures measureFastest(const QString& folder, int repeat)
{
    FastestFigures figures;
    auto fastestWithCpu = [repeat](auto work, double& wall, double& cpu) {
        double bestWall = std::numeric_limits<double>::max();
        double bestCpu = 0;
        for (int run = 0; run < repeat; ++run) {
            const double cpuBefore = processorSeconds();
            const auto start = std::chrono::steady_clock::now();
            work();
            const double took = seconds(start);
            if (took < bestWall) {
                bestWall = took;
                bestCpu = processorSeconds() - cpuBefore;
            }
        }
        wall += bestWall;
        cpu += bestCpu;
    };
    for (const QString& path : filesUnder(folder, {QStringLiteral("*")})) {
        ++figures.files;
        const QByteArray original = readFile(path);
        figures.bytes += original.size();

        QByteArray ours;
        fastestWithCpu(
            [&] {
                ours.clear();
                // The Fastest level through the public entry point, not through WriterSettings.
                documents::CompressFileToContainer(path, ours, documents::CompressionLevel::Fastest);
            },
            figures.ourCompress, figures.ourCompressCpu);
        figures.ourBytes += ours.size();

        QByteArray level1;
        fastestWithCpu([&] { level1 = zlibAtLevel(path, 1); }, figures.zlibCompress, figures.zlibCompressCpu);
        figures.zlibBytes += level1.size();

        QByteArray content(original.size(), Qt::Uninitialized);
        uLongf size = uLongf(content.size());
        // A file counts as right only if our container starts with the bytes 78 01 and stock
        // uncompress restores exactly the original length and bytes.
        const bool right = ours.startsWith("\x78\x01") &&
                           uncompress(reinterpret_cast<Bytef*>(content.data()), &size,
                                      reinterpret_cast<const Bytef*>(ours.constData()), uLong(ours.size())) == Z_OK &&
                           size == uLongf(content.size()) && content == original;
        figures.mismatches += right ? 0 : 1;
    }
    return figures;
}

// Other programs on the machine change every figure; the load average says
// how busy it was.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // The first three fields of /proc/loadavg: the 1, 5 and 15 minute load averages.
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString padded(const QString& text, int width)
{
    // A negative width pads on the right, so padded("log", -11) is "log" followed by eight spaces.
    // A positive width pads on the left.
    return width < 0 ? text.leftJustified(-width) : text.rightJustified(width);
}

void printHeader()
{
    out() << padded(QStringLiteral("class"), -11) << padded(QStringLiteral("files"), 6)
          << padded(QStringLiteral("MB"), 7) << " |" << padded(QStringLiteral("zlib9"), 7)
          << padded(QStringLiteral("ours"), 7) << padded(QStringLiteral("speed"), 7) << padded(QStringLiteral("cpu"), 7)
          << " |" << padded(QStringLiteral("zlib9%"), 7) << padded(QStringLiteral("ours%"), 7)
          << padded(QStringLiteral("vs zlib9"), 9) << " |" << padded(QStringLiteral("infl>f"), 7)
          << padded(QStringLiteral("ours"), 7) << padded(QStringLiteral("speed"), 7) << " |"
          << padded(QStringLiteral("infl>m"), 7) << padded(QStringLiteral("speed"), 7) << "\n";
    // 119 dashes, the width of a full row.
    out() << QString(119, QLatin1Char('-')) << "\n";
}

void printRow(const QString& name, const Figures& f)
{
    const double mb = double(f.bytes) / MB;
    // Reference time over ours, so above 1 means ours is faster: zlib at 2.0 s against ours at 0.5
    // s prints 4.00x.
    auto times = [](double reference, double ours) { return fixed(reference / ours, 2) + QLatin1Char('x'); };
    // Each rate is the MB of uncompressed input divided by the summed fastest seconds of that
    // step.
    out() << padded(name, -11) << padded(QString::number(f.files), 6) << padded(fixed(mb, 1), 7) << " |"
          << padded(fixed(mb / f.zlibCompress, 1), 7) << padded(fixed(mb / f.ourCompress, 1), 7)
          << padded(times(f.zlibCompress, f.ourCompress), 7) << padded(times(f.zlibCompressCpu, f.ourCompressCpu), 7)
          << " |" << padded(fixed(100.0 * double(f.zlibBytes) / double(f.bytes), 2), 7)
          << padded(fixed(100.0 * double(f.ourBytes) / double(f.bytes), 2), 7)
          << padded((f.ourBytes >= f.zlibBytes ? QStringLiteral("+") : QString()) +
                        fixed(100.0 * double(f.ourBytes - f.zlibBytes) / double(f.zlibBytes), 3) + QLatin1Char('%'),
                    9)
          << " |" << padded(fixed(mb / f.zlibInflateToFile, 0), 7) << padded(fixed(mb / f.ourExpand, 0), 7)
          << padded(times(f.zlibInflateToFile, f.ourExpand), 7) << " |" << padded(fixed(mb / f.zlibInflate, 0), 7)
          << padded(times(f.zlibInflate, f.ourExpand), 7)
          << (f.mismatches ? QStringLiteral("  MISMATCHES: %1").arg(f.mismatches) : QString()) << "\n";
    out().flush();
}

void printFastestHeader()
{
    out() << padded(QStringLiteral("class"), -11) << padded(QStringLiteral("files"), 6)
          << padded(QStringLiteral("MB"), 7) << " |" << padded(QStringLiteral("zlib1"), 7)
          << padded(QStringLiteral("ours1"), 7) << padded(QStringLiteral("speed"), 7)
          << padded(QStringLiteral("cpu"), 7) << " |" << padded(QStringLiteral("zlib1%"), 7)
          << padded(QStringLiteral("ours1%"), 7) << padded(QStringLiteral("vs zlib1"), 9) << "\n";
    out() << QString(74, QLatin1Char('-')) << "\n";
}

void printFastestRow(const QString& name, const FastestFigures& f)
{
    const double mb = double(f.bytes) / MB;
    auto times = [](double reference, double ours) { return fixed(reference / ours, 2) + QLatin1Char('x'); };
    out() << padded(name, -11) << padded(QString::number(f.files), 6) << padded(fixed(mb, 1), 7) << " |"
          << padded(fixed(mb / f.zlibCompress, 1), 7) << padded(fixed(mb / f.ourCompress, 1), 7)
          << padded(times(f.zlibCompress, f.ourCompress), 7) << padded(times(f.zlibCompressCpu, f.ourCompressCpu), 7)
          << " |" << padded(fixed(100.0 * double(f.zlibBytes) / double(f.bytes), 2), 7)
          << padded(fixed(100.0 * double(f.ourBytes) / double(f.bytes), 2), 7)
          << padded((f.ourBytes >= f.zlibBytes ? QStringLiteral("+") : QString()) +
                        fixed(100.0 * double(f.ourBytes - f.zlibBytes) / double(f.zlibBytes), 3) + QLatin1Char('%'),
                    9)
          << (f.mismatches ? QStringLiteral("  MISMATCHES: %1").arg(f.mismatches) : QString()) << "\n";
    out().flush();
}

// ---------------------------------------------------------------------------
// Memory
//
// Peak private memory is measured in a child process that does nothing but
// the one operation: it resets the kernel's peak-RSS mark (writing 5 to
// /proc/self/clear_refs), notes its resident size, runs the operation, and
// reads the peak (VmHWM). Our writer reads files with pread() into its own
// buffers and maps nothing, so the growth of the resident set is private
// (anonymous) memory; a sampling thread also tracks RssAnon every 10 ms as a
// cross-check. The container, which the caller keeps, is part of the growth
// and is reported apart. Throughput is taken from the table, not from these
// runs, which the sampling slows down.

struct MemoryFigures {
    // -1 marks a figure the child did not report. Growth values are in KiB, as /proc/self/status
    // gives them.
    qint64 peakGrowthKiB = -1;
    qint64 sampledAnonGrowthKiB = -1;
    // Size in bytes of the container the child produced.
    qint64 containerBytes = 0;
};

qint64 statusField(const char* field)
{
    // Lines look like "VmRSS:   123456 kB"; the number after the colon is returned. Returns -1 if
    // the file or the field is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int memoryChild(const QString& mode, const QString& path)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Exits with 3 before measuring anything if the peak mark cannot be reset.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 3;
    clear.close();
    const qint64 before = statusField("VmRSS");
    const qint64 anonBefore = statusField("RssAnon");
    // Only the sampler writes anonPeak while it runs; the main thread reads it after join.
    std::atomic<bool> done = false;
    std::atomic<qint64> anonPeak = anonBefore;
    std::thread sampler([&] {
        while (!done) {
            anonPeak = std::max<qint64>(anonPeak, statusField("RssAnon"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    QByteArray container;
    if (mode == QLatin1String("ours"))
        documents::CompressFileToContainer(path, container);
    else
        container = zlibAtLevel(path, 9);
    // `done` is set after the operation and join comes before the reads below, so the sampler's
    // last value is settled.
    done = true;
    sampler.join();
    const qint64 peak = statusField("VmHWM");
    // Three numbers separated by spaces, the format measureMemory expects.
    std::printf("%lld %lld %lld\n", peak - before, qint64(anonPeak) - anonBefore, qint64(container.size()));
    return 0;
}

MemoryFigures measureMemory(const QString& mode, const QString& path)
{
    QProcess child;
    // Runs this same program with --memory-child, which main handles before anything else, and
    // waits for it without a timeout.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), mode, path});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    MemoryFigures figures;
    // Any output other than three fields, such as nothing at all after exit code 3, leaves the -1
    // defaults.
    if (fields.size() == 3) {
        figures.peakGrowthKiB = fields[0].toLongLong();
        figures.sampledAnonGrowthKiB = fields[1].toLongLong();
        figures.containerBytes = fields[2].toLongLong();
    }
    return figures;
}

void printMemory(const QString& label, const QString& mode, const QString& path)
{
    const MemoryFigures f = measureMemory(mode, path);
    // Container in MiB. "Beyond container" subtracts it from the peak growth, giving what
    // compressing took apart from its result.
    const double containerMiB = double(f.containerBytes) / 1048576.0;
    const double fileMB = double(QFileInfo(path).size()) / MB;
    out() << "  " << padded(label, -34) << " peak growth " << padded(fixed(f.peakGrowthKiB / 1024.0, 1), 7)
          << " MiB (sampled anon " << padded(fixed(f.sampledAnonGrowthKiB / 1024.0, 1), 7) << " MiB), container "
          << padded(fixed(containerMiB, 1), 7) << " MiB, beyond container "
          << padded(fixed(f.peakGrowthKiB / 1024.0 - containerMiB, 1), 7) << " MiB (file " << fixed(fileMB, 0)
          << " MB)\n";
    out().flush();
}

// ---------------------------------------------------------------------------

struct Variant {
    // Printed at the start of the variant's line.
    QString label;
    WriterSettings settings;
};

std::vector<Variant> settingVariants()
{
    std::vector<Variant> variants;
    // Levels for files of one piece / pieces / redundant pieces (0: the same).
    auto add = [&](const QString& label, int onePiece, int pieces, int redundant, int pieceMiB, bool store,
                   int threads = 0) {
        WriterSettings settings;
        settings.onePieceLevel = onePiece;
        settings.piecesLevel = pieces;
        settings.redundantPiecesLevel = redundant;
        // Shifting by 20 turns MiB into bytes: 4 becomes 4,194,304.
        settings.pieceSize = std::size_t(pieceMiB) << 20;
        settings.storeIncompressible = store;
        settings.threads = threads;
        variants.push_back({label, settings});
    };
    add(QStringLiteral("8 whole / 7 pieces, 1 MiB (earlier)"), 8, 7, 0, 1, false);
    add(QStringLiteral("8 whole / 7 pieces, 4 MiB"), 8, 7, 0, 4, true);
    add(QStringLiteral("8 whole / 7 pieces, 8 MiB"), 8, 7, 0, 8, true);
    add(QStringLiteral("8 for all, 1 MiB"), 8, 8, 0, 1, true);
    add(QStringLiteral("8 for all, 4 MiB"), 8, 8, 0, 4, true);
    add(QStringLiteral("8, redundant 7, 1 MiB"), 8, 8, 7, 1, true);
    add(QStringLiteral("8, redundant 7, 2 MiB, nothing stored"), 8, 8, 7, 2, false);
    add(QStringLiteral("8, redundant 7, 2 MiB, 1 thread"), 8, 8, 7, 2, true, 1);
    // Level 9 on the zlib engine for files of one piece and of several; every other setting keeps
    // its WriterSettings default.
    WriterSettings zlib;
    zlib.engine = WriterSettings::Engine::Zlib;
    zlib.onePieceLevel = zlib.piecesLevel = 9;
    variants.push_back({QStringLiteral("zlib 9 in pieces, no shared window"), zlib});
    return variants;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The memory child is recognized before option parsing, so its arguments never reach the usage
    // check.
    if (args.value(0) == QLatin1String("--memory-child") && args.size() == 3)
        return memoryChild(args[1], args[2]);

    QStringList wanted;
    for (const CorpusClass& c : corpusClasses())
        wanted << c.name;
    QString corpusFolder;
    bool compareSettings = false;
    bool large = false;
    int repeat = 3;
    // Any unknown option, or an option missing its value, prints the usage and exits with 2.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--classes") && i + 1 < args.size())
            wanted = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (args[i] == QLatin1String("--corpus") && i + 1 < args.size())
            corpusFolder = args[++i];
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--settings"))
            compareSettings = true;
        else if (args[i] == QLatin1String("--large"))
            large = true;
        else {
            out() << "usage: codec_bench [--classes a,b,...] [--corpus DIR] [--repeat N] [--settings] [--large]\n";
            return 2;
        }
    }

    // Always created, but used only without --corpus. It is then deleted, corpus and all, when
    // main returns.
    QTemporaryDir temporary;
    if (corpusFolder.isEmpty())
        corpusFolder = temporary.path();
    QDir().mkpath(corpusFolder);
    // Expanded outputs are written inside the corpus folder, on the same file system. This folder
    // is deleted when main returns, even under --corpus.
    QTemporaryDir scratch(QDir(corpusFolder).filePath(QStringLiteral("scratch-XXXXXX")));
    const QString scratchFolder = scratch.path();

    out() << "Corpus in " << corpusFolder << ", " << std::thread::hardware_concurrency() << " cores\n";
    for (const CorpusClass& c : corpusClasses()) {
        if (!wanted.contains(c.name))
            continue;
        const QString folder = QDir(corpusFolder).filePath(c.name);
        // An existing class folder is reused as it is, without checking its contents.
        if (QFileInfo::exists(folder))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const bool made =
            c.name == QLatin1String("small") ? makeSmallFiles(corpusFolder, folder) : makeClass(c.name, folder);
        if (!made) {
            out() << "could not make class " << c.name << "\n";
            return 1;
        }
        out() << "  made " << padded(c.name, -11) << c.description << " (" << fixed(seconds(start), 1) << " s)\n";
        out().flush();
    }

    // The settings of the Best level are the defaults both for the main table and for the
    // reference in the settings comparison.
    const WriterSettings defaults = WriterSettings::forLevel(documents::CompressionLevel::Best);
    out() << "\nWriter: libdeflate level " << defaults.onePieceLevel << " for files of one piece, level "
          << defaults.piecesLevel << " (" << defaults.redundantPiecesLevel
          << " where level 1 shrinks the first 64 KiB below " << fixed(100 * defaults.redundantRatio, 0) << " %) in "
          << (defaults.pieceSize >> 20) << " MiB pieces on up to " << WriterSettings::MaxThreads
          << " threads; stored blocks where level 1 gains nothing. Reader: zlib inflate.\n"
          << "Figures in MB/s of uncompressed bytes (1 MB = 10^6 bytes); speed = their time / our time.\n"
          << "  zlib9 / ours     compression: file read + zlib level 9 deflate / CompressFileToContainer\n"
          << "  cpu              processor time of zlib level 9 / ours (all our threads): work, whatever the load\n"
          << "  zlib9% / ours%   container size in % of the file; vs zlib9: our size against zlib level 9\n"
          << "  infl>f / ours    expansion into a new file: zlib inflate, 4 KiB pieces / ExpandContainerToFile\n"
          << "  infl>m           zlib uncompress() of the same container into memory, no file\n"
          << "Each step runs " << repeat
          << " times per file; the fastest run counts. Load average before: " << loadAverage() << "\n\n";
    printHeader();
    Figures whole;
    for (const CorpusClass& c : corpusClasses()) {
        if (!wanted.contains(c.name))
            continue;
        // A platform::Failure from our writer or reader ends the run with exit code 1, after
        // naming the class.
        try {
            const Figures f = measureFolder(QDir(corpusFolder).filePath(c.name), scratchFolder, defaults, true, repeat);
            printRow(c.name, f);
            whole += f;
        } catch (const platform::Failure& failure) {
            out() << c.name << ": " << failure.message() << "\n";
            return 1;
        }
    }
    out() << QString(119, QLatin1Char('-')) << "\n";
    printRow(QStringLiteral("whole"), whole);
    out() << "Load average after: " << loadAverage() << "\n";

    const WriterSettings fastest = WriterSettings::forLevel(documents::CompressionLevel::Fastest);
    out() << "\nFastest level, as the compact program writes (header 78 01): libdeflate level " << fastest.onePieceLevel
          << " (" << fastest.poorLevel << " where level 1 shrinks the first 64 KiB by less than "
          << fixed(100 * (1 - fastest.poorRatio), 0) << " %), against stock zlib level 1 (file read + deflate).\n"
          << "  zlib1 / ours1    MB/s of compression; speed and cpu as above; sizes in % of the file.\n"
          << "Load average before: " << loadAverage() << "\n\n";
    printFastestHeader();
    FastestFigures wholeFastest;
    for (const CorpusClass& c : corpusClasses()) {
        if (!wanted.contains(c.name))
            continue;
        try {
            const FastestFigures f = measureFastest(QDir(corpusFolder).filePath(c.name), repeat);
            printFastestRow(c.name, f);
            wholeFastest += f;
        } catch (const platform::Failure& failure) {
            out() << c.name << ": " << failure.message() << "\n";
            return 1;
        }
    }
    out() << QString(74, QLatin1Char('-')) << "\n";
    printFastestRow(QStringLiteral("whole"), wholeFastest);
    out() << "Load average after: " << loadAverage() << "\n";

    out() << "\nPeak memory of compressing one file (see the method in the source):\n";
    // Memory is measured on the first file of the log and random classes, and only when they are
    // wanted.
    for (const QString& kind : {QStringLiteral("log"), QStringLiteral("random")}) {
        if (!wanted.contains(kind))
            continue;
        const QStringList files = filesUnder(QDir(corpusFolder).filePath(kind), {QStringLiteral("*")});
        if (files.isEmpty())
            continue;
        printMemory(QStringLiteral("ours, 100 MB ") + kind, QStringLiteral("ours"), files.first());
        printMemory(QStringLiteral("zlib 9, 100 MB ") + kind, QStringLiteral("zlib"), files.first());
    }

    if (large) {
        const QString path = QDir(corpusFolder).filePath(QStringLiteral("large.log"));
        // An existing large.log is reused; otherwise 1000 MB of log lines are written first.
        if (!QFileInfo::exists(path) && !writeLogFile(path, 1000 * MB)) {
            out() << "could not write " << path << "\n";
            return 1;
        }
        printMemory(QStringLiteral("ours, 1 GB log"), QStringLiteral("ours"), path);
    }

    if (compareSettings) {
        out() << "\nOther writer settings (speed and size against zlib level 9 on the same files):\n";
        const std::vector<Variant> variants = settingVariants();
        std::vector<Figures> wholeByVariant(variants.size());
        Figures wholeReference;
        auto printVariant = [](const QString& label, const Figures& f, const Figures& reference) {
            out() << "  " << padded(label, -36) << padded(fixed(double(f.bytes) / MB / f.ourCompress, 1), 7) << " MB/s "
                  << padded(fixed(reference.zlibCompress / f.ourCompress, 2), 6) << "x "
                  << padded(
                         (f.ourBytes >= reference.zlibBytes ? QStringLiteral("+") : QString()) +
                             fixed(100.0 * double(f.ourBytes - reference.zlibBytes) / double(reference.zlibBytes), 3),
                         8)
                  << "% size\n";
            out().flush();
        };
        for (const CorpusClass& c : corpusClasses()) {
            if (!wanted.contains(c.name))
                continue;
            const QString folder = QDir(corpusFolder).filePath(c.name);
            // The reference is measured again per class, with default settings and zlib level 9.
            // This puts the variants and their reference under the same load.
            const Figures reference = measureFolder(folder, scratchFolder, defaults, true, repeat);
            wholeReference += reference;
            out() << c.name << " (zlib 9: " << fixed(100.0 * double(reference.zlibBytes) / double(reference.bytes), 3)
                  << "%, " << fixed(double(reference.bytes) / MB / reference.zlibCompress, 1) << " MB/s)\n";
            for (std::size_t v = 0; v < variants.size(); ++v) {
                // Variants run without the baseline. Their mismatches count toward no exit code.
                const Figures f = measureFolder(folder, scratchFolder, variants[v].settings, false, repeat);
                wholeByVariant[v] += f;
                printVariant(variants[v].label, f, reference);
            }
        }
        out() << "whole (zlib 9: " << fixed(100.0 * double(wholeReference.zlibBytes) / double(wholeReference.bytes), 3)
              << "%, " << fixed(double(wholeReference.bytes) / MB / wholeReference.zlibCompress, 1) << " MB/s)\n";
        for (std::size_t v = 0; v < variants.size(); ++v)
            printVariant(variants[v].label, wholeByVariant[v], wholeReference);
    }
    // Exit code 0 only when neither the main table nor the Fastest table had a mismatch.
    return whole.mismatches == 0 && wholeFastest.mismatches == 0 ? 0 : 1;
}
