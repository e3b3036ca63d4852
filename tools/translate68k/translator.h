// From a ROM image to chunks: the entry PCs (vectors, static targets, return addresses, the
// PCs after instructions that return to the dispatcher or that only the interpreter runs,
// the node PC, PCs given by the caller and by a coverage map), the blocks that begin at them
// with their budget thresholds, and the chunks: with a coverage map the hot chunk first,
// chunk 1, holding the covered code, then the other entries in PC order; without one, all
// entries in PC order.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "tools/translate68k/decoder.h"

namespace translate68k {

struct Block {
    uint32_t head = 0;
    std::vector<Instruction> instructions;
    uint32_t threshold = 0;  // the worst case of all instructions but the last
    // After the last instruction, when it does not end the block by itself: continue at
    // fall_through (an entry) or leave with PC = fall_through.
    uint32_t fall_through = 0;
    bool leaves_after = false;
};

struct Chunk {
    int number = 0;
    std::vector<Block> blocks;  // in PC order
    uint32_t base = 0;
    uint32_t slots = 0;  // (highest entry - base) / 2 + 1
};

struct Translation {
    std::vector<Chunk> chunks;
    std::set<uint32_t> entries;  // every block head
    uint32_t instructions = 0;
};

struct TranslationRequest {
    const uint8_t* image = nullptr;  // 65,536 bytes at 0x000000
    int chunk_count = 1;
    uint32_t node_pc = 0x3F02;
    std::vector<uint32_t> extra_entries;
    // A coverage map of a run of the image (65,536 bytes, byte pc / 2 set when the
    // instruction at pc ran) or null. It adds the covered PCs that no covered instruction
    // falls through to (targets of jumps through registers, mostly), and with two chunks or
    // more it chooses the hot chunk.
    const uint8_t* coverage = nullptr;
};

Translation translate(const TranslationRequest& request);

}  // namespace translate68k
