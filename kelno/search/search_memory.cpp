#include "kelno/search/search_memory.h"

#include "platform/memory/large_pages.h"

namespace kelno {

// Large pages when the process may use them, ordinary pages otherwise; zero-filled either way.
void* search_memory_alloc(std::size_t bytes) { return Platform::Memory::large_page_alloc(bytes); }

void search_memory_free(void* block) { Platform::Memory::large_page_free(block); }

}  // namespace kelno
