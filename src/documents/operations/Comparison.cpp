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
    qsizetype controls = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            return false;
        if ((u < 0x20 && !isTextControl(u)) || u == 0x7f)
            ++controls;
    }
    return controls * 100 <= text.size();
}

QStringList splitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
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

} // namespace

std::optional<DecodedText> decodeText(const QByteArray& bytes)
{
    QString text;
    QString encoding;
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        encoding = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
    } else {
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
    if (head == leftEnd || head == rightEnd) {
        for (int i = head; i < leftEnd; ++i)
            removed.push_back(i);
        for (int j = head; j < rightEnd; ++j)
            added.push_back(j);
    } else {
        // The library compares numbers, not strings: one number per distinct
        // line makes each comparison cheap.
        QHash<QString, int> ids;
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
        ids.clear();
        if (isCancelled(cancelled))
            return;
        dtl::Diff<int> diff(a, b);
        diff.compose();
        if (isCancelled(cancelled))
            return;
        int i = head;
        int j = head;
        for (const auto& [element, info] : diff.getSes().getSequence()) {
            Q_UNUSED(element);
            if (info.type == dtl::SES_DELETE) {
                removed.push_back(i++);
            } else if (info.type == dtl::SES_ADD) {
                added.push_back(j++);
            } else {
                flushChange(removed, added, into);
                into.rows.append(DiffRow{DiffRow::Kind::Same, i++, j++});
            }
        }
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
    result.identical = result.left.size == result.right.size && result.left.sha256 == result.right.sha256;

    const bool small = result.left.size <= MaxTextCompareSize && result.right.size <= MaxTextCompareSize;
    std::optional<DecodedText> leftText = small ? decodeText(leftBytes) : std::nullopt;
    leftBytes.clear();
    std::optional<DecodedText> rightText = small && leftText ? decodeText(rightBytes) : std::nullopt;
    rightBytes.clear();
    if (!small) {
        result.note = QStringLiteral("Files larger than %1 are compared by size and SHA-256 only.")
                          .arg(FormatFileSize(quint64(MaxTextCompareSize)));
    }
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
    if (linesAdded == 0 && linesRemoved == 0)
        return QStringLiteral("The files differ only in their encoding or line endings; every line reads the same.");
    return QStringLiteral("%1 %2 added, %3 removed.")
        .arg(linesAdded)
        .arg(linesAdded == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(linesRemoved);
}

} // namespace documents
