/*
 * Allocates aligned blocks without throwing and zeroes them; search_memory_free must release them,
 * as it passes the same alignment to delete.
 */
#include "kelno/search/search_memory.h"

#include <cstring>
#include <new>

namespace kelno {

void* search_memory_alloc(std::size_t bytes) {
    void* block = ::operator new(bytes, std::align_val_t(64), std::nothrow);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void search_memory_free(void* block) {
    if (block) ::operator delete(block, std::align_val_t(64));
}

}  // namespace kelno
