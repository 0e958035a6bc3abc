#include "documents/codec/FileHandle.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace documents::codec {
namespace {

// O_NONBLOCK keeps open() from waiting for the other end of a FIFO; callers
// refuse anything but regular files, which ignore the flag.
int openNonBlocking(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return -1;
    int descriptor = -1;
    do {
        descriptor = ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

FileHandle::~FileHandle()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileHandle FileHandle::openForReading(const QString& path)
{
    return FileHandle(openNonBlocking(path, O_RDONLY));
}

FileHandle FileHandle::openForWriting(const QString& path)
{
    return FileHandle(openNonBlocking(path, O_WRONLY | O_CREAT));
}

FileHandle::LockOutcome FileHandle::lock(Lock kind)
{
    struct flock region = {};
    region.l_type = kind == Lock::Shared ? F_RDLCK : F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0; // to the end of the file, however it grows
    int result = -1;
    do {
        result = ::fcntl(m_descriptor, F_OFD_SETLK, &region);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return LockOutcome::Taken;
    if (errno == EAGAIN || errno == EACCES)
        return LockOutcome::HeldElsewhere;
    return LockOutcome::NotSupported;
}

bool FileHandle::isRegularFile(quint64* size) const
{
    struct stat status = {};
    if (::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (size)
        *size = quint64(status.st_size);
    return true;
}

bool FileHandle::close()
{
    const int descriptor = std::exchange(m_descriptor, -1);
    // Linux releases the descriptor even when close() reports EINTR, so it
    // must not be retried.
    return ::close(descriptor) == 0 || errno == EINTR;
}

} // namespace documents::codec
