// Large zero-filled blocks for the search's big tables (transposition table, searchers,
// node statistics). Kept behind one seam so that the platform's large-page allocation
// can take its place; for now plain aligned heap memory.
#pragma once

#include <cstddef>

namespace kelno {

// Zero-filled, 64-byte aligned; null when the memory cannot be had.
void* search_memory_alloc(std::size_t bytes);
void search_memory_free(void* block);

}  // namespace kelno
