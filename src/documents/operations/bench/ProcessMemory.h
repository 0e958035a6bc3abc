#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Memory figures of a process (this one, "self", or another by its pid)
// from /proc, for the benchmarks.

// A field of /proc/<pid>/status in MiB; -1 when it cannot be read.
inline double statusMiB(const QString& pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Peak resident memory of a process since its last reset, in MiB. For a
// PostgreSQL server process it includes the shared buffers it touched.
inline double peakMiB(const QString& pid = QStringLiteral("self"))
{
    return statusMiB(pid, "VmHWM:");
}

// Starts the peak of resident memory again from the current figure.
inline void resetPeak(const QString& pid = QStringLiteral("self"))
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
