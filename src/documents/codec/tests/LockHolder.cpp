// Usage: codec_lock_holder <path> read|write
// Takes a whole-file POSIX record lock (the kind other programs take through
// fcntl or lockf), prints "locked" and holds it until its input closes. A file
// locked for writing is created when missing, as a program about to write it would.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool write = std::strcmp(argv[2], "write") == 0;
    const int descriptor = write ? ::open(argv[1], O_RDWR | O_CREAT, 0644) : ::open(argv[1], O_RDONLY);
    if (descriptor < 0)
        return 3;
    struct flock region = {};
    region.l_type = write ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    if (::fcntl(descriptor, F_SETLK, &region) != 0)
        return 4;
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::close(descriptor);
    return 0;
}
