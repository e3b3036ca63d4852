// Large pages on Linux: anonymous mappings, aligned to 2 MiB and offered to transparent huge
// pages, for blocks of 2 MiB and more; ordinary pages otherwise. The mapping's start and length
// sit in front of the block, so the release needs nothing but the address.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/memory/large_pages.h"

namespace Platform::Memory {
namespace {

constexpr std::size_t kHugePage = 2097152;

struct MappingHeader {
    void* base;
    std::size_t length;
};

std::size_t page_size() {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::size_t>(p) : 4096;
}

bool transparent_huge_pages_enabled() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(in, text);
    return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}

}  // namespace

void* large_page_alloc(std::size_t size) {
    const std::size_t page = page_size();
    const bool large = size >= kHugePage;
    const std::size_t alignment = large ? kHugePage : page;
    if (size > SIZE_MAX - 2 * kHugePage - page) return nullptr;
    const std::size_t body = round_up_to_large_page(size == 0 ? 1 : size, large ? kHugePage : page);
    const std::size_t length = body + alignment + page;  // a header page and room to align
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(base) + page + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    auto* header = reinterpret_cast<MappingHeader*>(start) - 1;
    header->base = base;
    header->length = length;
#if defined(MADV_HUGEPAGE)
    if (large) madvise(reinterpret_cast<void*>(start), body, MADV_HUGEPAGE);  // a hint only
#endif
    return reinterpret_cast<void*>(start);
}

void large_page_free(void* block) {
    if (block == nullptr) return;
    const MappingHeader header = static_cast<MappingHeader*>(block)[-1];
    if (munmap(header.base, header.length) != 0)
        report_large_page_free_failure(static_cast<unsigned long>(errno));
}

bool large_pages_usable() {
    if (transparent_huge_pages_enabled()) return true;
#if defined(MAP_HUGETLB)
    void* probe =
        mmap(nullptr, kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB, -1, 0);
    if (probe == MAP_FAILED) return false;
    if (munmap(probe, kHugePage) != 0) report_large_page_free_failure(static_cast<unsigned long>(errno));
    return true;
#else
    return false;
#endif
}

void release_file_backed_pages(const void* start, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(page - 1);
    // Unwritten pages of a file mapping: dropping them loses nothing.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

std::uint64_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(page);
}

}  // namespace Platform::Memory
