// POSIX back end of anonymous pipes as text streams.
#include "platform/pipes.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int open_pipe(std::FILE** read_end, std::FILE** write_end, unsigned pipe_bytes) {
    *read_end = nullptr;
    *write_end = nullptr;
    int ends[2];
    if (pipe(ends) != 0) return 0;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
    // The size is only a request: the result is ignored, and a refusal leaves the pipe at its
    // existing capacity.
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(pipe_bytes));
#else
    (void)pipe_bytes;
#endif
    std::FILE* reader = fdopen(ends[0], "r");
    // The writer is tried only once the reader exists, so a null writer stands for both failures.
    std::FILE* writer = reader != nullptr ? fdopen(ends[1], "w") : nullptr;
    if (writer == nullptr) {
        // A stream owns its descriptor, so fclose also closes ends[0].
        if (reader != nullptr)
            std::fclose(reader);
        else
            close(ends[0]);
        close(ends[1]);
        return 0;
    }
    *read_end = reader;
    *write_end = writer;
    return 1;
}

}  // namespace platform
