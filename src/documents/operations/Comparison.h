#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace documents {

// Bytes read as text: which encoding, and the lines without their endings.
struct DecodedText {
    QString encoding; // "UTF-8", "UTF-16LE", ..., "Latin-1"
    QStringList lines;
};

// The text in bytes, or nothing when they are not text. A byte-order mark
// decides the encoding; without one, bytes that are valid UTF-8 are UTF-8
// and others Latin-1. Bytes with NUL characters or more than a few other
// control characters are not text. Lines end at LF, CR LF, or CR alone when
// the text has no LF; a last line ending adds no empty line.
std::optional<DecodedText> decodeText(const QByteArray& bytes);

// One file of a comparison, as the user knows it.
struct CompareSource {
    QString path;
    QString label; // "Version 12 (IN:report.txt)", a path on disk, ...
};

// One side of a finished comparison.
struct ComparedSide {
    QString label;
    qint64 size = 0;
    QString sha256;   // lower-case hex
    QString encoding; // empty when the file is not compared as text
    QStringList lines;
};

// One line of the side-by-side view: a line index on each side, -1 where
// that side has no line.
struct DiffRow {
    enum class Kind { Same, Changed, Removed, Added };
    Kind kind = Kind::Same;
    int left = -1;
    int right = -1;
};

// Two files compared: by lines when both read as text, else by size and
// SHA-256 only.
struct Comparison {
    ComparedSide left;
    ComparedSide right;
    bool identical = false; // the same bytes
    bool asText = false;
    QList<DiffRow> rows; // only when asText
    int linesAdded = 0;  // lines only the right side has
    int linesRemoved = 0;
    QString note; // why a pair of text files is not compared by lines

    // One sentence for the window: identical or not, and the line counts.
    QString summary() const;
};

// Files larger than this are compared by size and hash only: a line view of
// them would not be read by anyone and would hold several times their size.
inline constexpr qint64 MaxTextCompareSize = qint64(64) << 20;

// Compares two files on disk. Reading, decoding, hashing and the line diff
// all happen on the calling thread, which may be a worker: nothing here
// touches the database or a window. Throws platform::Failure when a file
// cannot be read; returns early with an incomplete result once cancelled is
// set.
Comparison compareFiles(const CompareSource& left, const CompareSource& right,
                        const std::atomic_bool* cancelled = nullptr);

// The line diff of two texts as side-by-side rows, with the counts.
void diffLines(const QStringList& left, const QStringList& right, Comparison& into,
               const std::atomic_bool* cancelled = nullptr);

} // namespace documents
