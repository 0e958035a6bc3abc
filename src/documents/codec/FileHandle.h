#pragma once

#include <QString>

// A POSIX file descriptor owned for one step, with the whole-file locks that
// stand in for sharing modes: a conflicting lock held by another process
// counts as the file being open in another program.
namespace documents::codec {

class FileHandle {
public:
    enum class Lock { Shared, Exclusive };
    enum class LockOutcome { Taken, HeldElsewhere, NotSupported };

    FileHandle() = default;
    explicit FileHandle(int descriptor) : m_descriptor(descriptor) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Open without waiting on FIFOs; give an invalid handle on failure.
    static FileHandle openForReading(const QString& path);
    static FileHandle openForWriting(const QString& path); // creates, keeps contents

    bool isValid() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }

    // Locks the whole file through an open-file-description lock, which
    // belongs to this handle alone and ends when it closes. Filesystems
    // without lock support give NotSupported, which callers treat as no
    // conflict.
    LockOutcome lock(Lock kind);

    bool isRegularFile(quint64* size = nullptr) const;

    // Closes now and says whether the system reported an error (on some
    // filesystems, write errors surface only here).
    bool close();

private:
    int m_descriptor = -1;
};

} // namespace documents::codec
