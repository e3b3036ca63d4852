#include "tools/translate68k/translator.h"

#include <algorithm>
#include <map>

namespace translate68k {

namespace {

uint32_t long_at(const uint8_t* image, uint32_t a) {
    return (static_cast<uint32_t>(image[a]) << 24) | (image[a + 1] << 16) | (image[a + 2] << 8) |
           image[a + 3];
}

bool in_rom(uint32_t pc) { return pc < 0x10000 && !(pc & 1); }

// Walks the code reachable from the roots, collecting the entry PCs.
std::set<uint32_t> find_entries(const TranslationRequest& r) {
    std::set<uint32_t> entries, walked;
    std::vector<uint32_t> work;
    auto root = [&](uint32_t pc) {
        if (!in_rom(pc)) return;
        entries.insert(pc);
        work.push_back(pc);
    };
    for (int v = 1; v < 48; ++v) {
        uint32_t pc = long_at(r.image, 4 * v) & 0xFFFFFF;
        if (pc != 0) root(pc);
    }
    for (uint32_t pc : r.extra_entries) root(pc);
    while (!work.empty()) {
        uint32_t pc = work.back();
        work.pop_back();
        Instruction previous;
        while (in_rom(pc) && walked.insert(pc).second) {
            Instruction in = decode(r.image, pc);
            if (!in.valid || in.next() > 0x10000) break;
            // LEA of a constant address into An, then JMP or JSR (An): that address is a target.
            if ((in.flow == Flow::kDynamicJump || in.flow == Flow::kDynamicCall) &&
                (in.opcode() & 0x38) == 0x10) {
                uint32_t p = previous.opcode();
                int m = ea_mode_index((p >> 3) & 7, p & 7);
                if (previous.valid && (p & 0xF1C0) == 0x41C0 && ((p >> 9) & 7) == (in.opcode() & 7)) {
                    if (m == 7)
                        root(static_cast<uint32_t>(static_cast<int16_t>(previous.words[1])) & 0xFFFFFF);
                    if (m == 8)
                        root(((static_cast<uint32_t>(previous.words[1]) << 16) | previous.words[2]) &
                             0xFFFFFF);
                    if (m == 9)
                        root((previous.pc + 2 +
                              static_cast<uint32_t>(static_cast<int16_t>(previous.words[1]))) &
                             0xFFFFFF);
                }
            }
            previous = in;
            if (in.emit == Emit::kNone) {
                if (in.flow == Flow::kException && in.opcode() != 0x4E77)
                    root(in.next());  // after a trap, STOP, ...
                break;
            }
            bool stop = false;
            switch (in.flow) {
                case Flow::kSequential:
                    if (in.emit == Emit::kRouteReturn) root(in.next());
                    break;
                case Flow::kBranch:
                    root(in.target);
                    break;
                case Flow::kJump:
                    root(in.target);
                    stop = true;
                    break;
                case Flow::kCall:
                    root(in.target);
                    root(in.next());
                    stop = true;
                    break;
                case Flow::kDynamicCall:
                    root(in.next());
                    stop = true;
                    break;
                case Flow::kDynamicJump:
                case Flow::kReturn:
                    stop = true;
                    break;
                case Flow::kException:
                    if (in.opcode() != 0x4E73) root(in.next());  // after a status-register write
                    stop = true;
                    break;
            }
            if (stop) break;
            pc = in.next();
        }
    }
    if (walked.count(r.node_pc)) entries.insert(r.node_pc);
    return entries;
}

Block make_block(const uint8_t* image, uint32_t head, const std::set<uint32_t>& entries) {
    Block b;
    b.head = head;
    uint32_t pc = head;
    for (;;) {
        Instruction in = decode(image, pc);
        bool translatable = in.valid && in.emit != Emit::kNone && in.next() <= 0x10000;
        if (!translatable || (pc != head && entries.count(pc))) {
            b.fall_through = pc;
            b.leaves_after = !translatable || !entries.count(pc);
            break;
        }
        b.instructions.push_back(in);
        if (in.ends_block()) break;
        pc = in.next();
        if (pc >= 0x10000) {
            b.fall_through = pc;
            b.leaves_after = true;
            break;
        }
    }
    for (size_t i = 0; i + 1 < b.instructions.size(); ++i) b.threshold += b.instructions[i].worst_cost;
    return b;
}

}  // namespace

Translation translate(const TranslationRequest& r) {
    std::set<uint32_t> candidates = find_entries(r);
    // An entry whose first instruction the translation cannot perform begins no block.
    std::set<uint32_t> entries;
    for (uint32_t pc : candidates) {
        Instruction in = decode(r.image, pc);
        if (in.valid && in.emit != Emit::kNone && in.next() <= 0x10000) entries.insert(pc);
    }
    Translation t;
    t.entries = entries;
    std::vector<uint32_t> sorted(entries.begin(), entries.end());
    int count = std::max(1, r.chunk_count);
    size_t per_chunk = (sorted.size() + count - 1) / count;
    for (int c = 0; c < count; ++c) {
        Chunk chunk;
        chunk.number = c + 1;
        size_t first = c * per_chunk, last = std::min(sorted.size(), first + per_chunk);
        for (size_t i = first; i < last; ++i) {
            Block b = make_block(r.image, sorted[i], entries);
            t.instructions += static_cast<uint32_t>(b.instructions.size());
            chunk.blocks.push_back(std::move(b));
        }
        if (!chunk.blocks.empty()) {
            chunk.base = chunk.blocks.front().head;
            chunk.slots = (chunk.blocks.back().head - chunk.base) / 2 + 1;
        }
        t.chunks.push_back(std::move(chunk));
    }
    return t;
}

}  // namespace translate68k
