/*
 * Turns the coverage of an image into a numbered layout. make_plan picks the performed
 * instructions, gathers the hot set by a breadth-first walk, deals the rest out to the other
 * chunks, and only then fills the reverse maps and marks the leaders. check_image and region_of
 * read the finished plan: one refuses an image whose idle loops do not fit, the other follows a
 * leader through the instructions that can be fused with it.
 */
#include "tools/chunk65/chunk_plan.h"

#include <algorithm>
#include <deque>

#include "tools/translate65/emit_text.h"

namespace chunk65 {
namespace {

using translate65::Flow;
using translate65::Instruction;

// A conditional branch is not among these: when it is not taken, control falls through and the
// region goes on.
bool ends_region(const Instruction& in) {
    switch (in.flow) {
        case Flow::Jump:
        case Flow::Call:
        case Flow::Return:
        case Flow::ReturnInterrupt:
        case Flow::JumpIndirect:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Expects d.chunks to be at least 1, as the parser ensures, because the counts of chunk 0 are
// written in any case.
ChunkPlan make_plan(const ChunkDescription& d, const translate65::Coverage& c) {
    ChunkPlan plan;
    plan.block_of.assign(0x10000, kNoBlock);
    plan.chunk_of.assign(0x10000, kNoChunk);
    std::bitset<0x10000> in_set;
    std::vector<uint16_t> all;
    // The order of c.pcs carries over to all and from there to the block numbers.
    for (uint16_t pc : c.pcs)
        if (c.performed(pc)) {
            in_set[pc] = true;
            all.push_back(pc);
        }
    plan.irq_target = static_cast<uint16_t>(c.memory[0xFFFE] | (c.memory[0xFFFF] << 8));

    // The hot set: breadth first from the seeds over the static successors.
    std::bitset<0x10000> hot;
    // Counts instructions really taken; duplicates and untranslated addresses in the queue do not
    // use up the cap.
    int hot_count = 0;
    std::deque<uint16_t> work;
    work.push_back(plan.irq_target);
    for (uint16_t s : d.hot_seeds) work.push_back(s);
    // Breadth first means that, when the cap strikes, the instructions fewest steps from the seeds
    // are the ones kept.
    while (!work.empty() && hot_count < d.hot_cap) {
        const uint16_t pc = work.front();
        work.pop_front();
        if (!in_set[pc] || hot[pc]) continue;
        hot[pc] = true;
        ++hot_count;
        const Instruction in = c.at(pc);
        switch (in.flow) {
            case Flow::Next:
                work.push_back(in.next_pc());
                break;
            case Flow::Branch:
            case Flow::Call:
                work.push_back(in.next_pc());
                work.push_back(in.target());
                break;
            case Flow::Jump:
                work.push_back(in.target());
                break;
            // Returns and indirect jumps have no target known here, so the walk ends at them.
            default:
                break;
        }
    }

    // Chunk 0 the hot set, the rest cut evenly in address order.
    std::vector<uint16_t> rest;
    for (uint16_t pc : all) (hot[pc] ? plan.pcs : rest).push_back(pc);
    plan.first_block.push_back(0);
    plan.block_count.push_back(static_cast<int>(plan.pcs.size()));
    const int others = d.chunks - 1;
    // Rounded up so that nothing is left over: 10 instructions for 3 chunks give 4 each, cut as 4,
    // 4 and 2.
    const size_t per =
        others > 0 ? (rest.size() + static_cast<size_t>(others) - 1) / static_cast<size_t>(others) : 0;
    size_t k = 0;
    for (int chunk = 1; chunk < d.chunks; ++chunk) {
        plan.first_block.push_back(static_cast<int>(plan.pcs.size()));
        // The minimum stops at the end of rest; with 5 instructions for 4 chunks the sizes are 2,
        // 2, 1 and 0, so a chunk may be empty.
        const size_t n = std::min(per, rest.size() - k);
        plan.pcs.insert(plan.pcs.end(), rest.begin() + static_cast<long>(k),
                        rest.begin() + static_cast<long>(k + n));
        plan.block_count.push_back(static_cast<int>(n));
        k += n;
    }
    if (others == 0) plan.pcs.insert(plan.pcs.end(), rest.begin(), rest.end());  // one chunk: all of it
    // The count taken above covered the hot set only and must include the rest before the maps are
    // filled from it.
    if (others == 0) plan.block_count[0] = static_cast<int>(plan.pcs.size());
    for (int chunk = 0; chunk < d.chunks; ++chunk)
        for (int b = plan.first_block[static_cast<size_t>(chunk)];
             b < plan.first_block[static_cast<size_t>(chunk)] + plan.block_count[static_cast<size_t>(chunk)];
             ++b) {
            plan.block_of[plan.pcs[static_cast<size_t>(b)]] = static_cast<uint16_t>(b);
            plan.chunk_of[plan.pcs[static_cast<size_t>(b)]] = static_cast<uint8_t>(chunk);
        }

    // Leaders: targets, return addresses, entries, what follows an unconditional transfer,
    // and the first instruction after an untranslated gap.
    std::bitset<0x10000> ends_before;
    // Marks each address where a translated instruction ends; a translated address without this
    // mark follows a gap.
    for (uint16_t pc : all) ends_before[c.at(pc).next_pc()] = true;
    auto mark = [&](uint16_t pc) {
        // Targets outside the translated set are dropped, so a leader always has a block.
        if (in_set[pc]) plan.leader[pc] = true;
    };
    for (uint16_t e : d.base.banks[0].entries) mark(e);
    mark(plan.irq_target);
    for (uint16_t pc : all) {
        const Instruction in = c.at(pc);
        if (!ends_before[pc]) mark(pc);
        switch (in.flow) {
            case Flow::Branch:
                // The fall-through gets no mark from the branch, which lets a region run on past
                // it.
                mark(in.target());
                break;
            case Flow::Jump:
                mark(in.target());
                mark(in.next_pc());
                break;
            case Flow::Call:
                mark(in.target());
                mark(in.next_pc());
                break;
            case Flow::Return:
            case Flow::ReturnInterrupt:
            case Flow::JumpIndirect:
                // Control does not fall into this address, so no region could reach it from above.
                mark(in.next_pc());
                break;
            default:
                break;
        }
    }
    return plan;
}

std::string check_image(const ChunkDescription& d, const translate65::Coverage& c, const ChunkPlan& plan) {
    const std::string who = d.machine.empty() ? d.base.prefix : d.machine;
    for (uint16_t loop : d.idle_loops) {
        const Instruction in = c.at(loop);
        // 0x80 is the opcode of BRA; with the offset byte 0xFE, which is -2, the two-byte
        // instruction jumps to its own start.
        if (!plan.translated(loop) || in.opcode != 0x80 || in.target() != loop)
            return who + ": idle loop " + translate65::emit::h4(loop) +
                   " is not a translated BRA to itself: not the image this translation is described for";
    }
    return std::string();
}

// The head is taken without a check, so callers pass a translated address. With leaders at 0x5000
// and 0x5005 and plain instructions of two and three bytes from 0x5000, the region is 0x5000,
// 0x5002.
std::vector<uint16_t> region_of(const ChunkPlan& plan, const translate65::Coverage& c, uint16_t head) {
    std::vector<uint16_t> region{head};
    const uint8_t chunk = plan.chunk_of[head];
    uint16_t pc = head;
    for (;;) {
        const Instruction in = c.at(pc);
        if (ends_region(in)) break;
        const uint16_t next = in.next_pc();
        // The first test stops a wrap past 0xFFFF, which would otherwise continue at the bottom of
        // memory; it also makes the addresses rise strictly, so the loop ends.
        if (next <= pc || !plan.translated(next) || plan.chunk_of[next] != chunk || plan.leader[next]) break;
        region.push_back(next);
        pc = next;
    }
    return region;
}

}  // namespace chunk65
