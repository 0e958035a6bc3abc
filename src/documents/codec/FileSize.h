#pragma once

#include <QString>

namespace documents {

// Size in bytes of the file at path, or 1 when the path matches no file.
// Pending events are processed before the look-up and after a successful
// one, so that windows keep painting during long batches.
quint64 FileSizeOf(const QString& path);

// The size text stored with documents and log entries: "#0 Bytes" up to
// 1024 bytes, then "#0.00 KB", "#0.00 MB", "#0.00 GB", with the decimal
// separator of the default QLocale. Never parsed back.
QString FormatFileSize(quint64 size);

} // namespace documents
