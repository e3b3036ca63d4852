// Win32 back end of anonymous pipes as text streams.
#include "platform/pipes.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace platform {

// Ownership of each pipe end moves from Win32 handle to descriptor to stream, and a failure closes
// each end at the level it has reached, so neither is closed twice. The caller's pointers stay
// null unless both streams exist.
int open_pipe(std::FILE** read_end, std::FILE** write_end, unsigned pipe_bytes) {
    *read_end = nullptr;
    *write_end = nullptr;
    HANDLE reader_handle = nullptr, writer_handle = nullptr;
    if (!CreatePipe(&reader_handle, &writer_handle, nullptr, pipe_bytes)) return 0;
    int reader_fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(reader_handle), _O_RDONLY | _O_TEXT);
    if (reader_fd < 0) {
        CloseHandle(reader_handle);
        CloseHandle(writer_handle);
        return 0;
    }
    int writer_fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(writer_handle), _O_WRONLY | _O_TEXT);
    if (writer_fd < 0) {
        _close(reader_fd);
        CloseHandle(writer_handle);
        return 0;
    }
    std::FILE* reader = _fdopen(reader_fd, "r");
    std::FILE* writer = reader != nullptr ? _fdopen(writer_fd, "w") : nullptr;
    // A null writer covers both failures: without a reader stream the second _fdopen is skipped,
    // and the reader is still a bare descriptor.
    if (writer == nullptr) {
        if (reader != nullptr)
            std::fclose(reader);
        else
            _close(reader_fd);
        _close(writer_fd);
        return 0;
    }
    *read_end = reader;
    *write_end = writer;
    return 1;
}

}  // namespace platform
