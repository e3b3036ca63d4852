// POSIX back end of the file services. The line append uses open(2), write(2) and close(2)
// only, so that the crash handler may use it.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/backend_common.h"

namespace platform {

namespace {
int write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return 1;
}
}  // namespace

int append_line_to_file(const char* path, const char* text, std::size_t length) {
    // Only a regular file is written: O_NONBLOCK keeps the open of a FIFO without a reader
    // (or of a device) from waiting, and what is not a regular file is left alone.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return 0;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return 0;
    }
    // Text and line end leave in one write, so that an O_APPEND write of another thread
    // cannot fall between them.
    char line[4096];
    int ok;
    if (const std::size_t joined = backend::join_line(line, sizeof line, text, length, "\n", 1)) {
        ok = write_all(fd, line, joined);
    } else {
        ok = write_all(fd, text, length) && write_all(fd, "\n", 1);
    }
    close(fd);
    return ok;
}

std::FILE* open_regular_file(const char* path, const char* mode, RegularFileProblem* problem) {
    RegularFileProblem unused;
    if (problem == nullptr) problem = &unused;
    *problem = regular_file_unopenable;
    int flags;
    if (std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0) flags = O_RDONLY;
    else if (std::strcmp(mode, "wb") == 0 || std::strcmp(mode, "w") == 0) flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (std::strcmp(mode, "ab") == 0 || std::strcmp(mode, "a") == 0) flags = O_WRONLY | O_CREAT | O_APPEND;
    else return nullptr;
    if (path == nullptr || path[0] == '\0') return nullptr;
    // O_NONBLOCK keeps the open of a FIFO (or of a device) from waiting for its other end;
    // O_TRUNC does nothing to what is not a regular file, and a regular one is meant.
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // A FIFO opened for writing without a reader fails (ENXIO): still not a file.
        struct stat status;
        if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) *problem = regular_file_not_regular;
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        *problem = regular_file_not_regular;
        close(fd);
        return nullptr;
    }
    // A regular file never blocks; the flag goes so that the stream behaves as usual.
    const int status_flags = fcntl(fd, F_GETFL);
    if (status_flags >= 0) fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    *problem = regular_file_ok;
    return stream;
}

}  // namespace platform
