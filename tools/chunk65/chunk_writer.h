// Writes the C++ of a chunk translation: one function per chunk (a switch over the chunk's
// block numbers into goto labels, a step form for every instruction, a fused form for every
// region with a margin, the budget handler with the inline interrupt entry, the exits to
// other chunks and to the interpreter loop), the index tables and the chunk table.
#pragma once

#include <string>
#include <vector>

#include "tools/chunk65/chunk_description.h"
#include "tools/chunk65/chunk_plan.h"
#include "tools/translate65/coverage.h"

namespace chunk65 {

struct ChunkSources {
    std::string header;               // <prefix>_chunks.h
    std::vector<std::string> chunks;  // <prefix>_chunk_<k>.cpp
    std::string tables;               // <prefix>_chunk_tables.cpp
    std::string summary;
    // Figures for the summary and the tests.
    int translated = 0, leaders = 0, regions = 0, max_margin = 0, largest_chunk = 0;
};

ChunkSources write_chunks(const ChunkDescription& d, const translate65::Coverage& c, const ChunkPlan& plan);

// The file names written for a description, in a fixed order.
std::vector<std::string> chunk_file_names(const std::string& prefix, int chunks);

}  // namespace chunk65
