// POSIX back end of the read-only file view: open(2), fstat(2) and mmap(2). There is no
// separate mapping object: the view is mapped straight from the descriptor.
#include "platform/file_view.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int file_view_open(const char* path, FileView* view) {
    *view = FileView{};
    // O_NONBLOCK: the open of a FIFO must not wait for a writer; it is refused below.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    view->file = fd;
    view->size = static_cast<std::uint64_t>(st.st_size);
    return 1;
}

int file_view_map(FileView* view) {
    const int fd = static_cast<int>(view->file);
    void* p = view->size == 0
                  ? MAP_FAILED
                  : mmap(nullptr, static_cast<std::size_t>(view->size), PROT_READ, MAP_SHARED, fd, 0);
    const int saved = errno;
    close(fd);
    view->file = -1;
    errno = saved;
    if (p == MAP_FAILED) return file_view_view_failed;
#ifdef MADV_RANDOM
    madvise(p, static_cast<std::size_t>(view->size), MADV_RANDOM);
#endif
    view->data = static_cast<const unsigned char*>(p);
    return file_view_ok;
}

void file_view_close(FileView* view) {
    if (view->data) munmap(const_cast<unsigned char*>(view->data), static_cast<std::size_t>(view->size));
    if (view->file >= 0) close(static_cast<int>(view->file));
    *view = FileView{};
}

unsigned long file_view_last_error() { return static_cast<unsigned long>(errno); }

}  // namespace platform
