// Win32 back end of the line append: a handle opened for appending only, so that the
// system puts each write at the end of the file as one piece. Not every implementation
// of the Win32 interface keeps concurrent appends apart, so the appends of this process
// also take turns on one lock, each waiting for its turn however long it takes. Only a
// crash handler that finds the lock held (perhaps by its own crashed thread) waits a
// little, then writes without it.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/win32/crash_state.h"

namespace platform {

namespace {
SRWLOCK append_lock = SRWLOCK_INIT;

bool take_append_lock() {
    if (!win32::crash_filter_running()) {
        AcquireSRWLockExclusive(&append_lock);
        return true;
    }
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

std::FILE* open_regular_file(const char* path, const char* mode, RegularFileProblem* problem) {
    RegularFileProblem unused;
    if (problem == nullptr) problem = &unused;
    *problem = regular_file_unopenable;
    DWORD access, disposition;
    int crt_flags;
    if (std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        crt_flags = _O_RDONLY;
    } else if (std::strcmp(mode, "wb") == 0 || std::strcmp(mode, "w") == 0) {
        access = GENERIC_WRITE;
        disposition = OPEN_ALWAYS;  // truncated below, once it is known to be a file
        crt_flags = 0;
    } else if (std::strcmp(mode, "ab") == 0 || std::strcmp(mode, "a") == 0) {
        access = FILE_APPEND_DATA;
        disposition = OPEN_ALWAYS;
        crt_flags = _O_APPEND;
    } else {
        return nullptr;
    }
    if (path == nullptr || path[0] == '\0') return nullptr;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *problem = regular_file_not_regular;
        return nullptr;
    }
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // Only a file on disk is taken: a pipe, a console or a device is left alone.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        *problem = regular_file_not_regular;
        return nullptr;
    }
    if (mode[0] == 'w' && !SetEndOfFile(file)) {
        CloseHandle(file);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), crt_flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode[0] == 'r' ? "rb" : mode[0] == 'w' ? "wb" : "ab");
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    *problem = regular_file_ok;
    return stream;
}

}  // namespace platform
