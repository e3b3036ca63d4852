// Large pages on Windows: the lock-memory privilege is enabled on the process token only around
// the one allocation, then returned to its previous state.
#include <windows.h>

#include "platform/memory/large_pages.h"
#include "platform/memory/win32_privilege.h"

namespace Platform::Memory {
namespace {

void* ordinary_pages(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace

void* large_page_alloc(std::size_t size) {
    const std::size_t minimum = GetLargePageMinimum();
    if (minimum != 0) {
        void* block = nullptr;
        if (with_lock_memory_privilege([&] {
                block = VirtualAlloc(nullptr, round_up_to_large_page(size, minimum),
                                     MEM_LARGE_PAGES | MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            }) &&
            block != nullptr)
            return block;
    }
    return ordinary_pages(size);
}

void large_page_free(void* block) {
    if (block == nullptr) return;
    if (!VirtualFree(block, 0, MEM_RELEASE)) report_large_page_free_failure(GetLastError());
}

bool large_pages_usable() {
    const std::size_t minimum = GetLargePageMinimum();
    if (minimum == 0) return false;
    void* block = nullptr;
    if (!with_lock_memory_privilege([&] {
            block = VirtualAlloc(nullptr, round_up_to_large_page(2097152, minimum),
                                 MEM_LARGE_PAGES | MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        }))
        return false;
    if (block == nullptr) return false;
    if (!VirtualFree(block, 0, MEM_RELEASE)) report_large_page_free_failure(GetLastError());
    return true;
}

void release_file_backed_pages(const void* start, std::size_t size) {
    // On pages that are not locked, the unlock takes them out of the working set (and reports
    // that they were not locked, which is expected here).
    if (size > 0) VirtualUnlock(const_cast<void*>(start), size);
}

std::uint64_t physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return std::uint64_t(status.ullTotalPhys);
}

}  // namespace Platform::Memory
