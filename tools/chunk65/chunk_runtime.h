// What translated chunk code and the unit that runs it share: the machine state the chunks
// work on (reached through pointers the unit fixes once), the form of a chunk translation
// (block and chunk index tables, the chunk functions) and the periodic interrupt's timing.
// Included by generated sources and by the units that run them.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"

namespace chunk65 {

// The state a chunk loads at entry and writes back at every exit.
struct ChunkMachine {
    cpu65::Cpu65Block* cpu;
    uint8_t* memory;  // the 64 KB address space
    uint64_t* irq_tick;
    uint64_t* nodes;
};

// A chunk function: runs until `limit` (0) or until a PC another chunk holds (1).
using ChunkFn = int (*)(uint64_t limit);

inline constexpr uint16_t kNoBlock = 0xFFFF;
inline constexpr uint8_t kNoChunk = 0xFF;

struct ChunkTranslation {
    const uint16_t* block_index;  // 65,536 block numbers, kNoBlock where none starts
    const uint8_t* chunk_index;   // 65,536 chunk numbers, kNoChunk where none
    const ChunkFn* chunks;
    int chunk_count;
};

// Periodic interrupt: tick n is due at ceil(n * period_num / period_den) and its line is
// held for `window` cycles.
struct TickRule {
    uint64_t period_num;
    uint64_t period_den;
    uint64_t window;
    constexpr uint64_t due(uint64_t n) const { return (n * period_num + period_den - 1) / period_den; }
};

}  // namespace chunk65
