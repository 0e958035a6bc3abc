/*
 * Compares two files, first by size and SHA-256 and then, when both are small enough and both
 * decode as text, line by line. readSide reads each file, decodeText picks an encoding and splits
 * the text into lines, and diffLines produces rows that pair left and right line indices. Every
 * stage checks the same cancellation flag and returns whatever it has built so far. diffLines
 * trims the common head and tail, numbers each distinct line, and hands the middle to
 * diffInWindows. Within that middle, runs of deletions and additions are collected until a common
 * line, and flushChange then turns each run into rows.
 */
#include "documents/operations/Comparison.h"

#include "documents/codec/FileSize.h"
#include "platform/Failure.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>

#include <dtl/dtl.hpp>

#include <vector>

namespace documents {

using platform::Failure;

namespace {

bool isCancelled(const std::atomic_bool* cancelled)
{
    // A null flag means the caller cannot cancel.
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// Control characters that text files carry as a matter of course.
bool isTextControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == u'\x1b';
}

// A handful of stray control characters still leaves a text a text; a file
// that has them on every other line is something else.
bool looksLikeText(const QString& text)
{
    // One NUL rejects the text outright, while other stray controls are only counted.
    qsizetype controls = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            return false;
        if ((u < 0x20 && !isTextControl(u)) || u == 0x7f)
            ++controls;
    }
    // The text passes with at most one stray control per 100 characters, so 1000 characters may
    // hold 10. An empty text passes.
    return controls * 100 <= text.size();
}

QStringList splitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Any LF makes LF the separator and removes a CR left at the end of a line, so "a\r\nb\r\n"
    // gives "a", "b". Text with only CRs is split on CR.
    const bool hasLineFeed = text.contains(u'\n');
    QStringList lines = text.split(hasLineFeed ? u'\n' : u'\r');
    if (hasLineFeed) {
        for (QString& line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }
    // "a\nb\n" is two lines, not three.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString hexOf(QCryptographicHash& hash)
{
    return QString::fromLatin1(hash.result().toHex());
}

// Reads one side: its size and hash always, its bytes only when it is small
// enough to be compared by lines.
ComparedSide readSide(const CompareSource& source, QByteArray& bytes, const std::atomic_bool* cancelled)
{
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read the file %1: %2").arg(source.path, file.errorString()));
    ComparedSide side;
    side.label = source.label;
    side.size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // For a small file the size is taken again from the bytes actually read, so the size and the
    // hash always describe the same data.
    if (side.size <= MaxTextCompareSize) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure(QStringLiteral("Cannot read the file %1: %2").arg(source.path, file.errorString()));
        hash.addData(bytes);
        side.size = bytes.size();
    } else {
        bytes.clear();
        QByteArray chunk;
        qint64 total = 0;
        // The file is hashed in 1 MiB chunks, so a large file is never held in memory whole. A
        // cancellation leaves a partial hash and size, and the caller checks the flag before it
        // uses them.
        while (!file.atEnd() && !isCancelled(cancelled)) {
            chunk = file.read(qint64(1) << 20);
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
                throw Failure(QStringLiteral("Cannot read the file %1: %2").arg(source.path, file.errorString()));
            hash.addData(chunk);
            total += chunk.size();
        }
        side.size = total;
    }
    side.sha256 = hexOf(hash);
    return side;
}

void flushChange(std::vector<int>& removed, std::vector<int>& added, Comparison& into)
{
    // Removed and added lines are paired in order as changes, and the rest stand alone. Removed
    // {3,4,5} with added {3} gives Changed(3,3), Removed(4), Removed(5), and it adds 3 to the
    // removed count and 1 to the added count, so a changed line counts on both sides.
    const size_t paired = std::min(removed.size(), added.size());
    for (size_t k = 0; k < paired; ++k)
        into.rows.append(DiffRow{DiffRow::Kind::Changed, removed[k], added[k]});
    for (size_t k = paired; k < removed.size(); ++k)
        into.rows.append(DiffRow{DiffRow::Kind::Removed, removed[k], -1});
    for (size_t k = paired; k < added.size(); ++k)
        into.rows.append(DiffRow{DiffRow::Kind::Added, -1, added[k]});
    into.linesRemoved += int(removed.size());
    into.linesAdded += int(added.size());
    removed.clear();
    added.clear();
}

// The library finds the shortest edit script in time that grows with the
// lines times the edits, and past a fixed amount of bookkeeping it settles
// for a poor script (whole blocks removed and added). Two large files with
// many changes are therefore compared a window at a time: each window's
// script is kept up to its last common line in the window's first half,
// where the cut at the window's end cannot have bent it, and the next window
// starts there.
constexpr size_t DiffWindow = 4096;

void diffInWindows(const std::vector<int>& a, const std::vector<int>& b, int distinct, int first,
                   std::vector<int>& removed, std::vector<int>& added, Comparison& into,
                   const std::atomic_bool* cancelled)
{
    // Each slot is indexed by line number and stamped with the current window's number, so no slot
    // has to be cleared between windows.
    std::vector<int> seenInWindow(size_t(distinct), -1);
    size_t i = 0;
    size_t j = 0;
    int window = 0;
    while (i < a.size() || j < b.size()) {
        if (isCancelled(cancelled))
            return;
        const size_t ka = std::min(DiffWindow, a.size() - i);
        const size_t kb = std::min(DiffWindow, b.size() - j);
        const bool last = i + ka == a.size() && j + kb == b.size();
        // Windows without a line in common need no search at all.
        ++window;
        for (size_t k = 0; k < kb; ++k)
            seenInWindow[size_t(b[j + k])] = window;
        bool shared = false;
        for (size_t k = 0; k < ka && !shared; ++k)
            shared = seenInWindow[size_t(a[i + k])] == window;
        // With no number shared, the diff could find nothing but deletions and additions, so the
        // first half of each window, or all of both on the last window, is emitted that way
        // directly.
        if (!shared) {
            const size_t da = last ? ka : std::min(ka, DiffWindow / 2);
            const size_t db = last ? kb : std::min(kb, DiffWindow / 2);
            for (size_t k = 0; k < da; ++k)
                removed.push_back(first + int(i + k));
            for (size_t k = 0; k < db; ++k)
                added.push_back(first + int(j + k));
            i += da;
            j += db;
            continue;
        }
        const std::vector<int> wa(a.begin() + qsizetype(i), a.begin() + qsizetype(i + ka));
        const std::vector<int> wb(b.begin() + qsizetype(j), b.begin() + qsizetype(j + kb));
        dtl::Diff<int> diff(wa, wb);
        diff.compose();
        const auto script = diff.getSes().getSequence();
        // The last window keeps its whole script. Any other window keeps its script up to the last
        // common step at which no more than half of each window, rounded up, has been consumed;
        // for two full windows that is 2048 lines on each side.
        size_t cut = script.size();
        if (!last) {
            cut = 0;
            size_t li = 0;
            size_t rj = 0;
            for (size_t k = 0; k < script.size(); ++k) {
                const dtl::edit_t type = script[k].second.type;
                li += type != dtl::SES_ADD;
                rj += type != dtl::SES_DELETE;
                if (type == dtl::SES_COMMON && li <= (ka + 1) / 2 && rj <= (kb + 1) / 2)
                    cut = k + 1;
            }
            if (cut == 0) {
                // Nothing in common early: keep up to the first common line.
                while (cut < script.size() && script[cut].second.type != dtl::SES_COMMON)
                    ++cut;
                // The loop can only end early on a common step, which the half test would already
                // have accepted, so the edits before the first common line are kept. Taking at
                // least one step means each pass moves forward.
                cut = std::max<size_t>(cut, 1);
            }
        }
        // Only a common line ends a run of edits, so runs carry over across window boundaries.
        // first turns window offsets back into indices into the whole file.
        for (size_t k = 0; k < cut; ++k) {
            const dtl::edit_t type = script[k].second.type;
            if (type == dtl::SES_DELETE) {
                removed.push_back(first + int(i++));
            } else if (type == dtl::SES_ADD) {
                added.push_back(first + int(j++));
            } else {
                flushChange(removed, added, into);
                into.rows.append(DiffRow{DiffRow::Kind::Same, first + int(i++), first + int(j++)});
            }
        }
    }
}

} // namespace

std::optional<DecodedText> decodeText(const QByteArray& bytes)
{
    QString text;
    QString encoding;
    // When the library detects an encoding from the data, the file has to decode in it without
    // error, or it is not treated as text.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        encoding = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
    } else {
        // Without a detected encoding, a NUL byte marks binary data. Bytes that are not valid
        // UTF-8 fall back to Latin-1, which accepts every byte.
        if (bytes.contains('\0'))
            return std::nullopt;
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) {
            text = QString::fromLatin1(bytes);
            encoding = QStringLiteral("Latin-1");
        } else {
            encoding = QStringLiteral("UTF-8");
        }
    }
    if (!looksLikeText(text))
        return std::nullopt;
    return DecodedText{encoding, splitLines(text)};
}

void diffLines(const QStringList& left, const QStringList& right, Comparison& into, const std::atomic_bool* cancelled)
{
    into.rows.clear();
    into.linesAdded = into.linesRemoved = 0;
    const int n = int(left.size());
    const int m = int(right.size());
    // Edits are usually local: the unchanged head and tail need no search.
    int head = 0;
    while (head < n && head < m && left[head] == right[head])
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && left[n - 1 - tail] == right[m - 1 - tail])
        ++tail;
    into.rows.reserve(qMax(n, m));
    for (int i = 0; i < head; ++i)
        into.rows.append(DiffRow{DiffRow::Kind::Same, i, i});

    std::vector<int> removed;
    std::vector<int> added;
    const int leftEnd = n - tail;
    const int rightEnd = m - tail;
    // When one side's middle is empty, the other side's middle is all removals or all additions,
    // and no search is needed.
    if (head == leftEnd || head == rightEnd) {
        for (int i = head; i < leftEnd; ++i)
            removed.push_back(i);
        for (int j = head; j < rightEnd; ++j)
            added.push_back(j);
    } else {
        // The library compares numbers, not strings: one number per distinct
        // line makes each comparison cheap.
        QHash<QString, int> ids;
        // Both sides share one table, so equal lines get equal numbers, and the numbers run from 0
        // to distinct − 1, which sizes the window stamps.
        const auto idsOf = [&ids](const QStringList& lines, int from, int to) {
            std::vector<int> numbers;
            numbers.reserve(size_t(to - from));
            for (int i = from; i < to; ++i) {
                auto known = ids.constFind(lines[i]);
                if (known == ids.cend())
                    known = ids.insert(lines[i], int(ids.size()));
                numbers.push_back(known.value());
            }
            return numbers;
        };
        const std::vector<int> a = idsOf(left, head, leftEnd);
        const std::vector<int> b = idsOf(right, head, rightEnd);
        const int distinct = int(ids.size());
        ids.clear();
        diffInWindows(a, b, distinct, head, removed, added, into, cancelled);
        if (isCancelled(cancelled))
            return;
    }
    flushChange(removed, added, into);
    for (int k = 0; k < tail; ++k)
        into.rows.append(DiffRow{DiffRow::Kind::Same, leftEnd + k, rightEnd + k});
}

Comparison compareFiles(const CompareSource& left, const CompareSource& right, const std::atomic_bool* cancelled)
{
    Comparison result;
    QByteArray leftBytes;
    QByteArray rightBytes;
    result.left = readSide(left, leftBytes, cancelled);
    if (isCancelled(cancelled))
        return result;
    result.right = readSide(right, rightBytes, cancelled);
    if (isCancelled(cancelled))
        return result;
    // Matching sizes alone do not count; the hashes must match as well.
    result.identical = result.left.size == result.right.size && result.left.sha256 == result.right.sha256;

    const bool small = result.left.size <= MaxTextCompareSize && result.right.size <= MaxTextCompareSize;
    std::optional<DecodedText> leftText = small ? decodeText(leftBytes) : std::nullopt;
    leftBytes.clear();
    // The right side is decoded only when the left one is text, because both sides are needed for
    // a line comparison. The bytes are released as soon as they are decoded.
    std::optional<DecodedText> rightText = small && leftText ? decodeText(rightBytes) : std::nullopt;
    rightBytes.clear();
    if (!small) {
        result.note = QStringLiteral("Files larger than %1 are compared by size and SHA-256 only.")
                          .arg(FormatFileSize(quint64(MaxTextCompareSize)));
    }
    // asText stays false unless both sides decoded, so the rows and line counts are used only for
    // a line comparison.
    if (!leftText || !rightText || isCancelled(cancelled))
        return result;
    result.asText = true;
    result.left.encoding = leftText->encoding;
    result.left.lines = std::move(leftText->lines);
    result.right.encoding = rightText->encoding;
    result.right.lines = std::move(rightText->lines);
    diffLines(result.left.lines, result.right.lines, result, cancelled);
    return result;
}

QString Comparison::summary() const
{
    if (identical)
        return QStringLiteral("The files are identical.");
    if (!asText)
        return QStringLiteral("The files differ.");
    // Text that differs in bytes but not in lines reaches this case, for example "a\r\n" against
    // "a", which both give the single line "a".
    if (linesAdded == 0 && linesRemoved == 0)
        return QStringLiteral("The files differ only in their encoding or line endings; every line reads the same.");
    // One edited line reads "1 line added, 1 removed.", because flushChange counts a change on
    // both sides.
    return QStringLiteral("%1 %2 added, %3 removed.")
        .arg(linesAdded)
        .arg(linesAdded == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(linesRemoved);
}

} // namespace documents
