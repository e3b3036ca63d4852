// Large zero-filled blocks for the search's big tables (transposition table, searchers,
// node statistics), in large pages where the system allows.
#pragma once

#include <cstddef>

namespace kelno {

// Zero-filled, 64-byte aligned; null when the memory cannot be had.
void* search_memory_alloc(std::size_t bytes);
void search_memory_free(void* block);

}  // namespace kelno
