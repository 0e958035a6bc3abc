#pragma once

#include <QString>

namespace platform {

// An initialisation file read and written key by key, the way Windows profile
// functions treat one: sections and keys are found without regard to case,
// a write changes one line and keeps every other, a missing file reads as if
// every key were absent, and a missing folder makes a write fail (it is never
// created).
class IniFile {
public:
    // Longest value a read gives back; the rest of a longer value is dropped.
    static constexpr int maxValueLength = 2047;

    enum class Access { Shared, OwnerOnly };

    // OwnerOnly leaves the file readable and writable by its owner alone
    // after every write (for files that hold passwords).
    explicit IniFile(QString path, Access access = Access::Shared);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Missing, non-numeric or out-of-range values give the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    // Any non-zero integer is true; missing or unreadable gives the fallback.
    bool readBool(const QString& section, const QString& key, bool fallback) const;

    // Each write throws platform::Failure when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

private:
    QString m_path;
    Access m_access;
};

} // namespace platform
