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
                // The interpreter performs it; translated code can take over after it (RTR
                // excepted, whose return address is not known here).
                if (in.opcode() != 0x4E77) root(in.next());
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

// A covered PC begins a block unless a covered instruction before it falls through to it:
// the map then adds the targets of jumps through registers, not every instruction.
std::vector<uint32_t> coverage_entries(const uint8_t* image, const uint8_t* map) {
    std::vector<bool> reached(0x10000, false);
    for (uint32_t i = 0; i < 32768; ++i) {
        if (!map[i]) continue;
        Instruction in = decode(image, 2 * i);
        if (in.valid && !in.ends_block() && in.flow != Flow::kException && in.next() < 0x10000)
            reached[in.next()] = true;
    }
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < 32768; ++i)
        if (map[i] && !reached[2 * i]) entries.push_back(2 * i);
    return entries;
}

// The hot set, from a map that says only whether each instruction ran: the covered entries
// (those whose first instruction ran), in stretches of entries that are covered one after
// the other in PC order. The stretch holding the node PC comes first, then the longest,
// as long as they fit in `room` entries (a longer run of covered entries is code that the
// machine runs through, the search's rather than a one-off path).
std::set<uint32_t> hot_set(const std::vector<uint32_t>& sorted, const uint8_t* map, uint32_t node_pc,
                           size_t room) {
    std::vector<std::vector<uint32_t>> stretches;
    bool open = false;
    for (uint32_t pc : sorted) {
        if (!map[pc / 2]) {
            open = false;
            continue;
        }
        if (!open) stretches.emplace_back();
        stretches.back().push_back(pc);
        open = true;
    }
    auto holds_node = [&](const std::vector<uint32_t>& s) {
        return std::find(s.begin(), s.end(), node_pc) != s.end();
    };
    std::stable_sort(stretches.begin(), stretches.end(), [&](const auto& a, const auto& b) {
        if (holds_node(a) != holds_node(b)) return holds_node(a);
        return a.size() > b.size();
    });
    std::set<uint32_t> hot;
    for (const auto& s : stretches)
        if (hot.size() + s.size() <= room) hot.insert(s.begin(), s.end());
    return hot;
}

// `entries` split into `count` groups of about equal size, in PC order.
void split_evenly(const std::vector<uint32_t>& entries, int count,
                  std::vector<std::vector<uint32_t>>* groups) {
    size_t per_group = (entries.size() + count - 1) / count;
    for (int g = 0; g < count; ++g) {
        size_t first = std::min(entries.size(), g * per_group),
               last = std::min(entries.size(), first + per_group);
        groups->emplace_back(entries.begin() + first, entries.begin() + last);
    }
}

}  // namespace

Translation translate(const TranslationRequest& request) {
    TranslationRequest r = request;
    if (r.coverage) {
        std::vector<uint32_t> covered = coverage_entries(r.image, r.coverage);
        r.extra_entries.insert(r.extra_entries.end(), covered.begin(), covered.end());
    }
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
    std::vector<std::vector<uint32_t>> groups;
    if (r.coverage && count > 1) {
        // The hot chunk takes at most half of the entries, so that the code it leaves out
        // still has chunks of its own.
        std::set<uint32_t> hot = hot_set(sorted, r.coverage, r.node_pc, (sorted.size() + 1) / 2);
        groups.emplace_back(hot.begin(), hot.end());
        std::vector<uint32_t> rest;
        for (uint32_t pc : sorted)
            if (!hot.count(pc)) rest.push_back(pc);
        split_evenly(rest, count - 1, &groups);
    } else {
        split_evenly(sorted, count, &groups);
    }
    for (int c = 0; c < count; ++c) {
        Chunk chunk;
        chunk.number = c + 1;
        for (uint32_t pc : groups[c]) {
            Block b = make_block(r.image, pc, entries);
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
