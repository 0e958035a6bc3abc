/*
 * Measures files and formats byte counts as the size text kept with documents. FileSizeOf asks
 * QFileInfo. FormatFileSize picks the largest binary unit the size exceeds, and formatInUnit
 * writes the size in that unit with two decimals.
 */
#include "documents/codec/FileSize.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace documents {
namespace {

constexpr quint64 KiB = 1024;
constexpr quint64 MiB = 1024 * KiB;
constexpr quint64 GiB = 1024 * MiB;

// size / unit to two decimals, half away from zero. Integer arithmetic keeps
// sizes beyond 2^53 exact, where a double would already have rounded.
QString formatInUnit(quint64 size, quint64 unit, QLatin1String suffix)
{
    const quint64 whole = size / unit;
    const quint64 fraction = size % unit;
    // Rounding happens in hundredths so that a carry can reach the whole part. For 2047 bytes in
    // KiB: whole 1, fraction 1023, (102300 + 512) / 1024 = 100, giving 200 hundredths and "2.00
    // KB". For 1034 bytes the result is 101, printed "1.01" with the padded zero.
    const quint64 hundredths = whole * 100 + (fraction * 100 + unit / 2) / unit;
    const quint64 decimals = hundredths % 100;
    return QString::number(hundredths / 100) + QLocale().decimalPoint() +
           (decimals < 10 ? QStringLiteral("0") : QString()) + QString::number(decimals) + suffix;
}

} // namespace

quint64 FileSizeOf(const QString& path)
{
    QCoreApplication::processEvents();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 1;
    // A folder reports 0 bytes, while a missing path has already returned 1, so the two cases stay
    // apart.
    const quint64 size = info.isDir() ? 0 : quint64(info.size());
    QCoreApplication::processEvents();
    return size;
}

QString FormatFileSize(quint64 size)
{
    if (size > GiB)
        return formatInUnit(size, GiB, QLatin1String(" GB"));
    if (size > MiB)
        return formatInUnit(size, MiB, QLatin1String(" MB"));
    if (size > KiB)
        return formatInUnit(size, KiB, QLatin1String(" KB"));
    return QString::number(size) + QLatin1String(" Bytes");
}

} // namespace documents
