// Win32 back end of the read-only file view: CreateFileA, GetFileSizeEx,
// CreateFileMappingA and MapViewOfFile.
#include "platform/file_view.h"

#include <windows.h>

namespace platform {

// Opening and mapping are separate steps on one FileView: file_view_open stores the file handle
// and size, file_view_map trades that handle for a mapping and its address, and file_view_close
// releases whatever the view still holds. file_view_map needs a view that was opened successfully.
int file_view_open(const char* path, FileView* view) {
    *view = FileView{};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return 0;
    }
    view->file = reinterpret_cast<std::intptr_t>(file);
    view->size = static_cast<std::uint64_t>(size.QuadPart);
    return 1;
}

int file_view_map(FileView* view) {
    HANDLE file = reinterpret_cast<HANDLE>(view->file);
    // The size goes in as two 32-bit halves: 0x140000000 bytes become 1 and 0x40000000. An empty
    // file cannot be mapped, so size 0 ends in file_view_mapping_failed.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, static_cast<DWORD>(view->size >> 32),
                                        static_cast<DWORD>(view->size), nullptr);
    const DWORD saved = GetLastError();
    // The mapping keeps the file open by itself. Setting -1 stops file_view_close from closing
    // this handle again.
    CloseHandle(file);
    view->file = -1;
    if (!mapping) {
        SetLastError(saved);
        return file_view_mapping_failed;
    }
    void* p = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!p) {
        const DWORD failed = GetLastError();
        CloseHandle(mapping);
        SetLastError(failed);
        return file_view_view_failed;
    }
    view->mapping = mapping;
    view->data = static_cast<const unsigned char*>(p);
    return file_view_ok;
}

void file_view_close(FileView* view) {
    if (view->data) UnmapViewOfFile(view->data);
    if (view->mapping) CloseHandle(view->mapping);
    if (view->file != -1) CloseHandle(reinterpret_cast<HANDLE>(view->file));
    *view = FileView{};
}

unsigned long file_view_last_error() { return static_cast<unsigned long>(GetLastError()); }

}  // namespace platform
