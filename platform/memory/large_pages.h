// Large, long-lived blocks in large pages when the process may use them, in ordinary pages
// otherwise; and a pair of aligned heap helpers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform::Memory {

// A read-write, zero-filled block of at least `size` bytes, or null when both the large-page
// and the ordinary attempt fail.
void* large_page_alloc(std::size_t size);

// Releases a block from large_page_alloc; null does nothing. A release that the system refuses
// ends the process (report_large_page_free_failure).
void large_page_free(void* block);

// Whether a 2 MiB large-page block can be had and given back.
bool large_pages_usable();

// Writes "Failed to free large page memory. Error code: 0x<hex>" to standard error and ends the
// process with exit status 1.
[[noreturn]] void report_large_page_free_failure(unsigned long error_code);

// A heap block whose address is a multiple of `alignment` (a power of two, or 0; raised to at
// least 16), or null: null with errno EINVAL for an alignment that is not a power of two,
// null for a size of 0.
void* aligned_block_alloc(std::size_t alignment, std::size_t size);
void aligned_block_free(void* block);

// Drops from the process's resident set the whole pages within [start, start + size) of a
// read-only region that the program file backs (built-in data once it has been copied): the
// system reads them back from the file if they are touched again. A hint; the bytes seen
// never change.
void release_file_backed_pages(const void* start, std::size_t size);

// The machine's physical memory in bytes, or 0 when the system does not say.
std::uint64_t physical_memory_bytes();

// Size rounded up to a multiple of a power-of-two large-page minimum.
constexpr std::size_t round_up_to_large_page(std::size_t size, std::size_t minimum) {
    return (size + minimum - 1) & ~(minimum - 1);
}

}  // namespace Platform::Memory
