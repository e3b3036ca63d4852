// POSIX back end of the line append: open(2), write(2) and close(2) only, so that the
// crash handler may use it.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace platform
