#pragma once

#include "platform/Failure.h"
#include "reports/engine/ReportLayout.h"

#include <QByteArray>

namespace reports {

// The version of the layout file format that this program writes and reads.
inline constexpr int layoutFormatVersion = 1;

// A layout file that cannot be read, with the place where reading stopped.
class LayoutError : public platform::Failure {
public:
    LayoutError(QString message, qint64 line, qint64 column);

    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }

private:
    qint64 m_line;
    qint64 m_column;
};

// Reads a layout (the .QR2 format described in LAYOUT_FORMAT.md). Throws
// LayoutError for a broken text, platform::Failure for a file that cannot
// be read.
ReportLayout readLayoutText(const QByteArray& text);
ReportLayout readLayoutFile(const QString& path);

QByteArray writeLayoutText(const ReportLayout& layout);
// Throws platform::Failure when the file cannot be written.
void writeLayoutFile(const ReportLayout& layout, const QString& path);

} // namespace reports
