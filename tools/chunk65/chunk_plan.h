// The layout of a chunk translation: which instructions are translated, how they are cut
// into chunks and numbered, which of them lead a fused region.
//
// Translated are the instructions the shared coverage reaches and performs (an
// always-interpreted one, BRK among them, is left untranslated and runs on the
// interpreter). Chunk 0 holds the hot set: the static closure (fall-through, branches,
// jumps and calls) of the interrupt routine and of the hot seeds, up to the cap; the other
// chunks share the rest in address order. Block numbers follow chunk by chunk, in address
// order within each, so that every chunk owns one contiguous range.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunk65/chunk_description.h"
#include "tools/translate65/coverage.h"

namespace chunk65 {

struct ChunkPlan {
    std::vector<uint16_t> pcs;       // by block number
    std::vector<uint16_t> block_of;  // 65,536 entries, kNoBlock where none
    std::vector<uint8_t> chunk_of;   // 65,536 entries, kNoChunk where none
    std::vector<int> first_block;    // per chunk
    std::vector<int> block_count;    // per chunk
    std::bitset<0x10000> leader;
    uint16_t irq_target = 0;

    bool translated(uint32_t pc) const { return pc < 0x10000 && block_of[pc] != kNoBlock; }
};

ChunkPlan make_plan(const ChunkDescription& d, const translate65::Coverage& c);

// The checks of the image the description is made for: each idle loop is a translated BRA
// to itself. Empty when they hold; otherwise the refusal, naming the machine (the prefix when
// the description names none) and saying the image is not the one described.
std::string check_image(const ChunkDescription& d, const translate65::Coverage& c, const ChunkPlan& plan);

// The fused region that a leader heads: the leader, then each following instruction while
// it is translated in the same chunk and is no leader; it ends after JMP, BRA, RTS, RTI,
// JMP (ind) and JSR.
std::vector<uint16_t> region_of(const ChunkPlan& plan, const translate65::Coverage& c, uint16_t head);

}  // namespace chunk65
