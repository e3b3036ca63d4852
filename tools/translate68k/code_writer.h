// Writes a translation as C++: one file per chunk, and a table file with the chunk index,
// the chunk table, the image and its digests.
#pragma once

#include <cstdint>
#include <string>

#include "tools/translate68k/translator.h"

namespace translate68k {

struct Output {
    std::string prefix;  // names: <prefix>_chunk_<n>, <prefix>_translation()
    std::string directory;
    uint64_t digest_basis = 0;
};

// The C++ of one chunk.
std::string chunk_source(const Translation& t, const Chunk& chunk, const Output& out);

// Writes <prefix>_chunk_<n>.cpp for every chunk, <prefix>_table.cpp and <prefix>_translation.h.
// Returns false when a file cannot be written.
bool write_translation(const Translation& t, const uint8_t* image, const Output& out);

// FNV-1a 64 from a basis, as the unit computes its digests.
uint64_t fnv1a(uint64_t basis, const uint8_t* bytes, uint32_t size);

}  // namespace translate68k
