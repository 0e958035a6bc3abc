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

    // OwnerOnly creates a new file readable and writable by its owner alone
    // (for files that hold passwords); a file that exists keeps its
    // permissions, which its owner may have widened on purpose.
    explicit IniFile(QString path, Access access = Access::Shared);

    const QString& path() const { return m_path; }

    // Throws platform::Failure, naming the file and the reason, when the file
    // exists but cannot be read. The reads below take such a file as absent.
    void checkReadable() const;

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Missing, non-numeric or out-of-range values give the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    // Any non-zero integer is true; missing or unreadable gives the fallback.
    bool readBool(const QString& section, const QString& key, bool fallback) const;

    // Each write throws platform::Failure when the file cannot be written, or
    // when it exists but cannot be read (its other lines would be lost).
    // A file kept in Latin-1 is written as UTF-8 once it must hold a
    // character beyond Latin-1; no character is ever replaced.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

private:
    QString m_path;
    Access m_access;
};

} // namespace platform
