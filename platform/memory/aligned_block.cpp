/*
 * Over-allocates with malloc and keeps the heap pointer in the word just below the aligned
 * address, where aligned_block_free finds it.
 */
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/memory/large_pages.h"

namespace Platform::Memory {

void* aligned_block_alloc(std::size_t alignment, std::size_t size) {
    // An alignment of 0 passes this test and becomes 16 below.
    if ((alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (size == 0) return nullptr;
    const std::size_t a = alignment < 16 ? 16 : alignment;
    // Keeps size + a from wrapping round to a small allocation.
    if (size > SIZE_MAX - a) return nullptr;
    void* heap = std::malloc(size + a);
    if (heap == nullptr) return nullptr;
    // At least one machine word lies between the heap block and the aligned address.
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(heap) + a) & ~(std::uintptr_t{a} - 1);
    // With a = 64, heap 0x1010 gives aligned 0x1040.
    reinterpret_cast<void**>(aligned)[-1] = heap;
    return reinterpret_cast<void*>(aligned);
}

void aligned_block_free(void* block) {
    if (block == nullptr) return;
    std::free(static_cast<void**>(block)[-1]);
}

}  // namespace Platform::Memory
