// Win32 back end of the line append: a handle opened for appending only, so that the
// system puts each write at the end of the file as one piece. Not every implementation
// of the Win32 interface keeps concurrent appends apart, so the appends of this process
// also take turns on one lock; a crash handler that finds the lock held (perhaps by its
// own crashed thread) waits a little, then writes without it.
#include "platform/files.h"

#include <windows.h>

#include <cstring>

#include "platform/backend_common.h"

namespace platform {

namespace {
SRWLOCK append_lock = SRWLOCK_INIT;

bool take_append_lock() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (TryAcquireSRWLockExclusive(&append_lock)) return true;
        Sleep(1);
    }
    return false;
}

int append_unlocked(const char* path, const char* text, std::size_t length);
}  // namespace

int append_line_to_file(const char* path, const char* text, std::size_t length) {
    bool locked = take_append_lock();
    int ok = append_unlocked(path, text, length);
    if (locked) ReleaseSRWLockExclusive(&append_lock);
    return ok;
}

namespace {
int append_unlocked(const char* path, const char* text, std::size_t length) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // Only a file on disk is written: a pipe, a console or a device is left alone.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return 0;
    }
    char line[4096];
    int ok;
    DWORD written = 0;
    if (const std::size_t joined = backend::join_line(line, sizeof line, text, length, "\r\n", 2)) {
        ok = WriteFile(file, line, static_cast<DWORD>(joined), &written, nullptr) && written == joined;
    } else {
        DWORD end_written = 0;
        ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == length &&
             WriteFile(file, "\r\n", 2, &end_written, nullptr) && end_written == 2;
    }
    CloseHandle(file);
    return ok;
}
}  // namespace

}  // namespace platform
