/*
 * Implements named shared memory and named mutexes on Windows file mappings and kernel mutexes,
 * with two helpers for error texts and the executable's path. A SharedMemory goes through
 * create_or_open(), then map(), then release(), which the destructor also calls. Handles are
 * stored as integers with -1 for "none", and the system's null handle is translated on the way in.
 * A step that fails stores GetLastError() in error_ and returns false.
 */
#include <windows.h>

#include "platform/memory/large_pages.h"
#include "platform/memory/shared_memory.h"
#include "platform/memory/win32_privilege.h"

namespace Platform::Memory {
namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t from_handle(HANDLE h) { return h == nullptr ? -1 : reinterpret_cast<std::intptr_t>(h); }

// Returns null both where large pages are not supported and where the mapping fails, so the caller
// can fall back to ordinary pages. The size has to be a multiple of the minimum: with 2 MiB pages,
// 3 MiB becomes 4 MiB.
HANDLE create_large_page_mapping(const std::string& name, std::size_t size) {
    const std::size_t minimum = GetLargePageMinimum();
    if (minimum == 0) return nullptr;
    const std::uint64_t rounded = round_up_to_large_page(size, minimum);
    HANDLE mapping = nullptr;
    // The mapping is created inside the callback because SEC_LARGE_PAGES needs the lock-memory
    // privilege at that moment.
    with_lock_memory_privilege([&] {
        mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_LARGE_PAGES | SEC_COMMIT | PAGE_READWRITE,
                               static_cast<DWORD>(rounded >> 32), static_cast<DWORD>(rounded), name.c_str());
    });
    return mapping;
}

}  // namespace

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    // Without this test a self-move would release the very mapping it is meant to keep. Clearing
    // the source afterwards leaves a single owner to unmap and close.
    if (this != &other) {
        release();
        handle_ = other.handle_;
        view_ = other.view_;
        size_ = other.size_;
        name_ = std::move(other.name_);
        error_ = other.error_;
        other.handle_ = kNoHandle;
        other.view_ = nullptr;
    }
    return *this;
}

bool SharedMemory::create_or_open(const std::string& name, std::size_t size, bool try_large_pages) {
    release();
    HANDLE mapping = try_large_pages ? create_large_page_mapping(name, size) : nullptr;
    if (mapping == nullptr) {
        // The size is passed as two 32-bit halves. Widening it first keeps the shift by 32 defined
        // where std::size_t has only 32 bits.
        const std::uint64_t s = size;
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                     static_cast<DWORD>(s >> 32), static_cast<DWORD>(s), name.c_str());
    }
    if (mapping == nullptr) {
        error_ = GetLastError();
        return false;
    }
    handle_ = from_handle(mapping);
    // Keeps the size asked for, not the one rounded up for large pages; map() maps this many
    // bytes.
    size_ = size;
    name_ = name;
    return true;
}

bool SharedMemory::map() {
    view_ = MapViewOfFile(as_handle(handle_), FILE_MAP_ALL_ACCESS, 0, 0, size_);
    if (view_ == nullptr) {
        error_ = GetLastError();
        return false;
    }
    return true;
}

void SharedMemory::release() {
    // Both members are reset below, so a second call finds nothing to do. No name has to be
    // removed, as Windows drops the mapping with its last handle and view.
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (handle_ != kNoHandle) CloseHandle(as_handle(handle_));
    view_ = nullptr;
    handle_ = kNoHandle;
}

bool NamedMutex::create(const std::string& name) {
    close();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        error_ = GetLastError();
        return false;
    }
    handle_ = from_handle(mutex);
    return true;
}

bool NamedMutex::lock(bool* abandoned) {
    if (abandoned != nullptr) *abandoned = false;
    const DWORD result = WaitForSingleObject(as_handle(handle_), INFINITE);
    if (result == WAIT_ABANDONED) {
        // Its holder ended without releasing it: it is this thread's now, and must be released
        // as any other hold, or every later start would wait for it.
        if (abandoned != nullptr) *abandoned = true;
        return true;
    }
    if (result != WAIT_OBJECT_0) {
        error_ = GetLastError();
        return false;
    }
    return true;
}

// Windows lets only the owning thread release a mutex, so unlock() must run on the thread that
// called lock().
bool NamedMutex::unlock() {
    if (!ReleaseMutex(as_handle(handle_))) {
        error_ = GetLastError();
        return false;
    }
    return true;
}

// Closing the handle does not give up ownership, so a held mutex has to be unlocked first.
void NamedMutex::close() {
    if (handle_ != kNoHandle) CloseHandle(as_handle(handle_));
    handle_ = kNoHandle;
}

std::string system_error_text(std::uint32_t code) {
    if (code == 0) return {};
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, 0x400, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    // The system allocated the buffer, so the text is copied before LocalFree. If no message is
    // found, the result is empty.
    std::string text = n > 0 && buffer != nullptr ? std::string(buffer, n) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

std::string executable_path() {
    char buffer[4096] = {};
    // A failed call returns 0, which makes the result an empty string.
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, n);
}

}  // namespace Platform::Memory
