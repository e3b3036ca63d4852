/*
 * Builds the bytes of tablebase files from positions with given results, so that the decoder can
 * be tested against known values. encode_table asks the index code where each position is stored,
 * collects one number per index and passes each sub-table to compress, which joins frequent
 * neighbours into pairs, gives the symbols Huffman codes and cuts the bit stream into blocks. The
 * parts are then laid out as headers, DTZ value maps, sparse entries, block lengths and blocks. A
 * caller can adjust the result of default_layout before encoding. DTZ flags must be settled before
 * compress runs, because they go into its header.
 */
#include "kelno/engine/tests/tablebase/encoder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <queue>
#include <stdexcept>
#include <unordered_map>

#include "kelno/engine/tablebase_index.h"
#include "kelno/search/position.h"

namespace tbtest {

using namespace kelno;
using namespace kelno::Tablebases;

namespace {

// Growing buffer whose multi-byte numbers are written low byte first, whatever the byte order of
// the machine.
struct Bytes {
    std::vector<std::uint8_t> b;
    void u8(int v) { b.push_back(std::uint8_t(v)); }
    void u16(int v) {
        u8(v & 255);
        u8((v >> 8) & 255);
    }
    void u32(std::uint32_t v) {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    // The distance counts from the start of this buffer, so it gives alignment in the file only
    // for a buffer that begins where the file does.
    void align(std::size_t to) {
        while (b.size() % to) u8(0);
    }
    void append(const std::vector<std::uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }
};

// A leaf stands for one value, a pair for the values of its two children in order. Children are
// indices into the symbol list and become final symbol numbers only when the header is written.
struct Symbol {
    int left = 0, right = 0;  // children (pairs) or value (leaves: left)
    bool leaf = true;
    // Joining symbols of 3 and 2 values gives 2 + 1 + 1 = 4, which means 5 values.
    int size = 0;  // values minus one
};

// One compressed sub-table: its header bytes and its three data parts.
struct CompressedSubtable {
    std::vector<std::uint8_t> header, sparse, lengths, blocks;
    std::uint64_t block_bytes = 0;
};

// Code length of each symbol, at most limit bits. The two lightest nodes are joined until one is
// left, and a symbol's length is its number of steps to the root: frequencies 1, 1, 2 give lengths
// 2, 2, 1.
std::vector<int> huffman_lengths(const std::vector<std::uint64_t>& freq, int limit) {
    std::vector<std::uint64_t> f = freq;
    for (;;) {
        const std::size_t n = f.size();
        std::vector<int> parent(2 * n, -1);
        using Item = std::pair<std::uint64_t, int>;
        // Items of equal weight come out by lower node number, so the same input gives the same
        // lengths everywhere.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (std::size_t i = 0; i < n; ++i) heap.push({f[i], int(i)});
        int next = int(n);
        while (heap.size() > 1) {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            parent[std::size_t(a.second)] = parent[std::size_t(b.second)] = next;
            heap.push({a.first + b.first, next++});
        }
        std::vector<int> lengths(n, 0);
        int longest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (int p = parent[i]; p != -1; p = parent[std::size_t(p)]) ++lengths[i];
            longest = std::max(longest, lengths[i]);
        }
        if (longest <= limit) return lengths;
        // Flattens the weights and tries again. No weight reaches zero, and repeated passes bring
        // them all down to 1 or 2, where the tree is nearly balanced and its codes are short.
        for (auto& x : f) x = x / 2 + 1;
    }
}

// Compresses the values of one sub-table, which must not be empty. The flags are copied to the
// first header byte, so the units and map of a DTZ table are already decided here.
CompressedSubtable compress(const std::vector<int>& values, std::uint8_t flags, const TableLayout& layout) {
    CompressedSubtable out;
    const bool single = std::all_of(values.begin(), values.end(), [&](int v) { return v == values[0]; });
    if (single) {
        if (values[0] > 255) throw std::runtime_error("single value too large");
        // A constant sub-table is just these two bytes; its sparse, length and block parts stay
        // empty.
        out.header = {std::uint8_t(flags | SINGLE_VALUE), std::uint8_t(values[0])};
        return out;
    }
    // Leaves, then pairs found by repeatedly joining the most frequent neighbours.
    std::vector<Symbol> symbols;
    std::map<int, int> leaf_of;
    for (int v : values) leaf_of.emplace(v, 0);
    for (auto& [v, id] : leaf_of) {
        // A symbol has two 12-bit fields: a leaf keeps its value in the left one and is marked by
        // 4095 in the right one.
        if (v > 4094 || v < 0) throw std::runtime_error("value too large for a leaf");
        id = int(symbols.size());
        symbols.push_back(Symbol{v, 4095, true, 0});
    }
    std::vector<int> seq;
    seq.reserve(values.size());
    for (int v : values) seq.push_back(leaf_of[v]);
    // The cap on symbols keeps the numbers of pairs below 4095, so a right child cannot look like
    // the mark of a leaf.
    for (int round = 0; round < layout.pair_rounds && symbols.size() < 4000; ++round) {
        std::unordered_map<std::uint64_t, int> counts;
        for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
            // Keeps size within one byte: a symbol stands for at most 256 values.
            if (symbols[std::size_t(seq[i])].size + symbols[std::size_t(seq[i + 1])].size + 1 > 255) continue;
            ++counts[std::uint64_t(seq[i]) << 32 | std::uint32_t(seq[i + 1])];
        }
        std::uint64_t best = 0;
        // A pair must occur at least three times to be joined. Ties go to the smaller key, so the
        // result does not depend on the iteration order of the hash map.
        int best_count = 2;
        bool found = false;
        for (const auto& [pair, count] : counts)
            if (count > best_count || (count == best_count && found && pair < best)) {
                best = pair;
                best_count = count;
                found = true;
            }
        if (!found) break;
        const int a = int(best >> 32), b = int(best & 0xFFFFFFFF);
        const int id = int(symbols.size());
        symbols.push_back(
            Symbol{a, b, false, symbols[std::size_t(a)].size + symbols[std::size_t(b)].size + 1});
        std::vector<int> joined;
        joined.reserve(seq.size());
        for (std::size_t i = 0; i < seq.size(); ++i) {
            // Joins from left to right without overlap: a, a, a becomes the pair (a, a) followed
            // by a, although the count above saw two pairs.
            if (i + 1 < seq.size() && seq[i] == a && seq[i + 1] == b) {
                joined.push_back(id);
                ++i;
            } else {
                joined.push_back(seq[i]);
            }
        }
        seq.swap(joined);
    }

    // Counts start at one because a symbol that joining has removed from the sequence still needs
    // a place in the code: pairs may refer to it.
    std::vector<std::uint64_t> freq(symbols.size(), 1);
    for (int s : seq) ++freq[std::size_t(s)];
    const std::vector<int> length = huffman_lengths(freq, 32);
    const int S = int(symbols.size());
    std::vector<int> order(static_cast<std::size_t>(S));
    for (int i = 0; i < S; ++i) order[std::size_t(i)] = i;
    // Symbols are numbered from the longest code to the shortest, so those of one length have
    // consecutive numbers and a number follows from the code and the lowest number of its length.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return length[std::size_t(x)] > length[std::size_t(y)]; });
    std::vector<int> number(static_cast<std::size_t>(S));
    for (int i = 0; i < S; ++i) number[std::size_t(order[std::size_t(i)])] = i;
    const int max_len = length[std::size_t(order.front())];
    const int min_len = length[std::size_t(order.back())];
    const int L = max_len - min_len + 1;
    std::vector<int> count(std::size_t(max_len + 2), 0);
    for (int i = 0; i < S; ++i) ++count[std::size_t(length[std::size_t(i)])];
    std::vector<int> lowest(std::size_t(max_len + 2), 0);
    std::vector<std::uint64_t> base(std::size_t(max_len + 2), 0);
    lowest[std::size_t(max_len)] = 0;
    base[std::size_t(max_len)] = 0;
    // First code of each length, from the longest down. Lengths 2, 2, 1 give base[2] = 0 and
    // base[1] = (0 + 2) / 2 = 1, hence the codes 00, 01 and 1. An odd sum would leave a prefix of
    // the shorter length half used.
    for (int len = max_len - 1; len >= min_len; --len) {
        lowest[std::size_t(len)] = lowest[std::size_t(len + 1)] + count[std::size_t(len + 1)];
        const std::uint64_t sum = base[std::size_t(len + 1)] + std::uint64_t(count[std::size_t(len + 1)]);
        if (sum % 2) throw std::runtime_error("incomplete code");
        base[std::size_t(len)] = sum / 2;
    }
    std::vector<std::uint64_t> code(static_cast<std::size_t>(S));
    for (int i = 0; i < S; ++i) {
        const int len = length[std::size_t(i)];
        code[std::size_t(i)] =
            base[std::size_t(len)] + std::uint64_t(number[std::size_t(i)] - lowest[std::size_t(len)]);
    }

    const std::uint64_t block_size = std::uint64_t(1) << layout.block_size_log2;
    const std::uint64_t span = std::uint64_t(1) << layout.span_log2;
    std::vector<std::uint64_t> block_first;  // first value of each block
    std::vector<std::uint64_t> block_values;
    std::vector<std::uint8_t> block(block_size, 0);
    std::uint64_t bits = 0, in_block = 0, value_pos = 0;
    // Closes the current block at its full size. The buffer must be cleared, since the loop below
    // only sets bits.
    auto flush = [&] {
        out.blocks.insert(out.blocks.end(), block.begin(), block.end());
        std::fill(block.begin(), block.end(), 0);
        block_first.push_back(value_pos - in_block);
        block_values.push_back(in_block);
        bits = 0;
        in_block = 0;
    };
    for (int s : seq) {
        const int len = length[std::size_t(s)];
        const std::uint64_t n = std::uint64_t(symbols[std::size_t(s)].size) + 1;
        // A code is not split between blocks, so each block can be decoded alone. The limit on
        // values keeps the block length and the sparse offsets, which can point up to half a span
        // past the last value, within 16 bits.
        if (bits + std::uint64_t(len) > block_size * 8 || in_block + n > 65536 - span) flush();
        for (int k = len - 1; k >= 0; --k, ++bits)
            if ((code[std::size_t(s)] >> k) & 1) block[bits / 8] |= std::uint8_t(0x80 >> (bits % 8));
        in_block += n;
        value_pos += n;
    }
    // The loop flushes only before it adds a symbol, so the last block is still open here and
    // holds at least one value.
    flush();
    out.block_bytes = block_size;

    Bytes h;
    h.u8(flags);
    h.u8(layout.block_size_log2);
    h.u8(layout.span_log2);
    h.u8(layout.padding);
    h.u32(std::uint32_t(block_values.size()));
    h.u8(max_len);
    h.u8(min_len);
    // Lowest symbol number of each length, from the shortest length to the longest.
    for (int l = 0; l < L; ++l) h.u16(lowest[std::size_t(min_len + l)]);
    h.u16(S);
    for (int i = 0; i < S; ++i) {
        const Symbol& sym = symbols[std::size_t(order[std::size_t(i)])];
        // Pairs were built with creation indices; the file needs the numbers given by code length.
        const int left = sym.leaf ? sym.left : number[std::size_t(sym.left)];
        const int right = sym.leaf ? 4095 : number[std::size_t(sym.right)];
        h.u8(left & 255);
        // The middle byte holds the top four bits of left and the low four of right. A leaf of
        // value 2 becomes 02 F0 FF.
        h.u8(((left >> 8) & 15) | (right & 15) << 4);
        h.u8(right >> 4);
    }
    // Three bytes per symbol make an odd total when S is odd; the extra byte keeps the 16-bit
    // fields of the next header at even offsets.
    if (S & 1) h.u8(0);
    out.header = h.b;

    Bytes sparse;
    const std::uint64_t total = values.size();
    const std::uint64_t entries = (total + span - 1) / span;
    std::size_t b = 0;
    for (std::uint64_t k = 0; k < entries; ++k) {
        // Entry k describes the middle of its span: with a span of 8 the entries point at values
        // 4, 12, 20 and so on.
        const std::uint64_t t = k * span + span / 2;
        // The last middle can lie beyond the data. With 10 values and a span of 8, entry 1 aims at
        // 12: the block is the one holding value 9, but the offset still counts to 12.
        const std::uint64_t target = std::min(t, total - 1);
        while (b + 1 < block_first.size() && block_first[b + 1] <= target) ++b;
        const std::uint64_t offset = t - block_first[b];
        if (offset > 0xFFFF) throw std::runtime_error("sparse offset too large");
        sparse.u32(std::uint32_t(b));
        sparse.u16(int(offset));
    }
    out.sparse = sparse.b;
    Bytes lengths;
    // Stored minus one, so that a block of 65536 values would still fit in 16 bits.
    for (std::uint64_t v : block_values) lengths.u16(int(v - 1));
    for (int i = 0; i < layout.padding; ++i) lengths.u16(0);
    out.lengths = lengths.b;
    return out;
}

std::uint64_t material_key_of(const EncodedPosition& p) {
    std::array<std::int32_t, 16> counts{};
    for (int i = 0; i < p.count; ++i) ++counts[p.pieces[i]];
    return Position::material_key_of_counts(counts);
}

}  // namespace

// Layout with a piece order that suits the material, the same for every file and side. Callers may
// change any part of it before encoding.
TableLayout default_layout(const std::string& code, TableKind kind) {
    TableLayout layout;
    layout.code = code;
    layout.kind = kind;
    TablebaseTable record(kind);
    build_index_tables();
    record.build_from_code(code);
    std::vector<std::uint8_t> pieces;
    {
        int colour = 0;
        for (char c : code) {
            if (c == 'v') {
                colour = 8;
                continue;
            }
            // The position in the string is the piece type and 8 is added for the side after the
            // v, so KRvK gives 6, 4, 14.
            const int type = int(std::string(" PNBRQK").find(c));
            pieces.push_back(std::uint8_t(type | colour));
        }
    }
    auto count_of = [&](std::uint8_t p) { return std::count(pieces.begin(), pieces.end(), p); };
    std::vector<std::uint8_t> order;
    if (record.has_pawns) {
        // The leading colour's pawns, then the other colour's, then the rest.
        const int white_pawns = int(count_of(1)), black_pawns = int(count_of(9));
        // The colour with fewer pawns leads, and White leads when the counts are equal. A colour
        // without pawns never leads: KPvKP is led by White, KPPvKP by Black.
        const bool white_leads = black_pawns == 0 || (white_pawns > 0 && black_pawns >= white_pawns);
        const std::uint8_t lead = white_leads ? 1 : 9;
        for (int i = 0; i < int(count_of(lead)); ++i) order.push_back(lead);
        for (int i = 0; i < int(count_of(std::uint8_t(lead ^ 8))); ++i)
            order.push_back(std::uint8_t(lead ^ 8));
        for (std::uint8_t p : pieces)
            if ((p & 7) != 1) order.push_back(p);
    } else if (record.has_unique_pieces) {
        // Single pieces come first, then the kings, then the repeated pieces: 6, 4, 14 becomes 4,
        // 6, 14.
        for (std::uint8_t p : pieces)
            if ((p & 7) != 6 && count_of(p) == 1) order.push_back(p);
        for (std::uint8_t p : pieces)
            if ((p & 7) == 6) order.push_back(p);
        for (std::uint8_t p : pieces)
            if ((p & 7) != 6 && count_of(p) > 1) order.push_back(p);
    } else {
        order = {6, 14};
        for (std::uint8_t p : pieces)
            if ((p & 7) != 6) order.push_back(p);
    }
    const int files = record.file_count();
    const int sides = record.side_count();
    layout.subtables.assign(std::size_t(files), std::vector<SubtableLayout>(std::size_t(sides)));
    for (auto& file : layout.subtables)
        for (auto& side : file) side = SubtableLayout{order, 0, 1};
    layout.dtz_side.assign(std::size_t(files), 0);
    return layout;
}

// Encodes a whole table in memory. for_each_position is called once with a visitor and may deliver
// positions in any order; results that do not fit the layout or the format throw
// std::runtime_error.
std::vector<std::uint8_t> encode_table(
    const TableLayout& layout,
    const std::function<void(const std::function<void(const EncodedPosition&)>&)>& for_each_position) {
    build_index_tables();
    TablebaseTable record(layout.kind);
    record.build_from_code(layout.code);
    const bool dtz = layout.kind == TableKind::DTZ;
    const int files = record.file_count();
    const int sides = record.side_count();
    const bool both_pawns = record.has_pawns && record.pawn_count[1] > 0;
    std::vector<std::vector<std::vector<int>>> values(
        static_cast<std::size_t>(files), std::vector<std::vector<int>>(static_cast<std::size_t>(sides)));
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            const SubtableLayout& sl = layout.subtables[std::size_t(f)][std::size_t(s)];
            std::copy(sl.pieces.begin(), sl.pieces.end(), d.pieces);
            // Sets the group lengths and factors that locate_placement relies on below, so it must
            // run for every sub-table first. The order 15 is passed when there is no second group
            // of pawns.
            if (!compute_groups(record, d, sl.leading_order, both_pawns ? sl.remaining_order : 15, f))
                throw std::runtime_error("orders do not fit the groups");
            int g = 0;
            while (g < 7 && d.group_length[g]) ++g;
            // The factor after the last group is the number of indices. -1 marks an index that no
            // position has reached.
            values[std::size_t(f)][std::size_t(s)].assign(std::size_t(d.group_factor[g]), -1);
        }

    // DTZ: results per file first, so that the units and the value map can be chosen.
    struct DtzEntry {
        std::uint64_t index;
        int wdl;
        int plies;
    };
    std::vector<std::vector<DtzEntry>> dtz_entries(static_cast<std::size_t>(files));
    auto put = [&](std::vector<int>& target, std::uint64_t index, int v) {
        if (index >= target.size()) throw std::runtime_error("index beyond the sub-table");
        int& slot = target[std::size_t(index)];
        // Symmetric positions may reach the same index repeatedly, but only with the same value.
        if (slot != -1 && slot != v)
            throw std::runtime_error("two positions with different values share an index");
        slot = v;
    };
    for_each_position([&](const EncodedPosition& p) {
        Placement placement;
        std::vector<int> by_square;
        for (int i = 0; i < p.count; ++i) by_square.push_back(i);
        // The index code is given the pieces in ascending order of square, whatever order the
        // caller used.
        std::sort(by_square.begin(), by_square.end(),
                  [&](int a, int b) { return p.squares[a] < p.squares[b]; });
        placement.count = p.count;
        for (int i = 0; i < p.count; ++i) {
            placement.pieces[i] = p.pieces[by_square[std::size_t(i)]];
            placement.squares[i] = p.squares[by_square[std::size_t(i)]];
        }
        // The table is stored from one colour's view: colours are swapped when the material is the
        // other way round, or when both sides have the same material and Black is to move.
        const bool flip =
            material_key_of(p) != record.key || (record.key == record.key2 && p.side_to_move == 1);
        TableLocation where;
        if (!locate_placement(record, placement, flip, p.side_to_move, &where))
            throw std::runtime_error("position does not fit the table");
        if (!dtz) {
            put(values[std::size_t(where.file)][std::size_t(where.side)], where.index, p.wdl + 2);
            return;
        }
        const bool any_side = record.key == record.key2 && !record.has_pawns;
        // A DTZ file keeps one side to move, so positions of the other side are dropped unless the
        // symmetry makes both sides equivalent.
        if (!any_side && where.side != layout.dtz_side[std::size_t(where.file)]) return;
        // Draws get no DTZ value; their indices are filled like unreached ones.
        if (p.wdl == 0) return;
        // Cursed wins and blessed losses arrive with 100 added: a dtz of -107 with wdl -1 is
        // stored as 7 plies.
        const int plies = std::abs(p.dtz) - (p.wdl == 1 || p.wdl == -1 ? 100 : 0);
        dtz_entries[std::size_t(where.file)].push_back({where.index, p.wdl, plies});
    });

    std::vector<std::uint8_t> flags(static_cast<std::size_t>(files * sides), 0);
    std::vector<std::array<std::vector<int>, 4>> maps(static_cast<std::size_t>(files));
    if (dtz) {
        for (int f = 0; f < files; ++f) {
            std::uint8_t fl = std::uint8_t(layout.dtz_side[std::size_t(f)] ? SIDE_TO_MOVE : 0);
            for (const DtzEntry& e : dtz_entries[std::size_t(f)]) {
                if (e.plies < 1) throw std::runtime_error("DTZ below one ply");
                // An even number of plies cannot be halved without loss, so one such win or loss
                // switches all wins or all losses of this file to plies. Cursed results have no
                // such switch and must be odd.
                if ((e.plies - 1) % 2) {
                    if (e.wdl == 2)
                        fl |= WIN_IN_PLIES;
                    else if (e.wdl == -2)
                        fl |= LOSS_IN_PLIES;
                    else
                        throw std::runtime_error("a cursed result needs an even count");
                }
            }
            if (layout.value_map) fl |= layout.wide_map ? (MAPPED | WIDE_MAP) : MAPPED;
            // Map section by wdl + 2: wins use 0, losses 1, cursed wins 2 and blessed losses 3.
            // The entry for draws is not used, as they were dropped above.
            static constexpr int sections[5] = {1, 3, 0, 2, 0};
            auto unit = [&](const DtzEntry& e) {
                const bool halved = (e.wdl == 2 && !(fl & WIN_IN_PLIES)) ||
                                    (e.wdl == -2 && !(fl & LOSS_IN_PLIES)) || e.wdl == 1 || e.wdl == -1;
                // 7 plies are stored as 3 in moves or as 6 in plies.
                return halved ? (e.plies - 1) / 2 : e.plies - 1;
            };
            if (fl & MAPPED) {
                for (const DtzEntry& e : dtz_entries[std::size_t(f)])
                    maps[std::size_t(f)][std::size_t(sections[e.wdl + 2])].push_back(unit(e));
                for (auto& m : maps[std::size_t(f)]) {
                    std::sort(m.begin(), m.end());
                    m.erase(std::unique(m.begin(), m.end()), m.end());
                    if (m.size() > (fl & WIDE_MAP ? 65535u : 255u))
                        throw std::runtime_error("value map too long");
                }
            }
            for (const DtzEntry& e : dtz_entries[std::size_t(f)]) {
                int v = unit(e);
                if (fl & MAPPED) {
                    const auto& m = maps[std::size_t(f)][std::size_t(sections[e.wdl + 2])];
                    // The table then holds positions in the map instead of units: units 3, 9, 9,
                    // 40 give the map 3, 9, 40, and 9 is stored as 1.
                    v = int(std::lower_bound(m.begin(), m.end(), v) - m.begin());
                }
                put(values[std::size_t(f)][0], e.index, v);
            }
            flags[std::size_t(f * sides)] = fl;
        }
    }

    // Indices no position reaches take the value before them, which keeps runs long.
    std::vector<CompressedSubtable> parts;
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            std::vector<int>& v = values[std::size_t(f)][std::size_t(s)];
            int last = -1;
            for (int x : v)
                if (x != -1) {
                    last = x;
                    break;
                }
            // A sub-table that no position reaches becomes a single value: 0 for DTZ, a draw for
            // WDL.
            if (last == -1) last = dtz ? 0 : 2;
            for (int& x : v) {
                if (x == -1) x = last;
                last = x;
            }
            parts.push_back(compress(v, flags[std::size_t(f * sides + s)], layout));
        }

    Bytes file;
    const std::uint8_t magic_wdl[4] = {0x71, 0xE8, 0x23, 0x5D}, magic_dtz[4] = {0xD7, 0x66, 0x0C, 0xA5};
    for (std::uint8_t m : dtz ? magic_dtz : magic_wdl) file.u8(m);
    file.u8((record.key != record.key2 ? 1 : 0) | (record.has_pawns ? 2 : 0));
    for (int f = 0; f < files; ++f) {
        const auto& side0 = layout.subtables[std::size_t(f)][0];
        // With one side this is side 0 again, and its half of each packed byte below stays zero.
        const auto& side1 = layout.subtables[std::size_t(f)][std::size_t(sides - 1)];
        file.u8((side0.leading_order & 15) | (sides > 1 ? (side1.leading_order & 15) << 4 : 0));
        if (both_pawns)
            file.u8((side0.remaining_order & 15) | (sides > 1 ? (side1.remaining_order & 15) << 4 : 0));
        // Piece codes fit in four bits, side 0 in the low half: a white rook for both sides is
        // 0x44.
        for (int k = 0; k < record.piece_count; ++k)
            file.u8(side0.pieces[std::size_t(k)] | (sides > 1 ? side1.pieces[std::size_t(k)] << 4 : 0));
    }
    file.align(2);
    for (const auto& p : parts) file.append(p.header);
    if (dtz) {
        for (int f = 0; f < files; ++f) {
            const std::uint8_t fl = flags[std::size_t(f * sides)];
            if (!(fl & MAPPED)) continue;
            if (fl & WIDE_MAP) {
                file.align(2);
                for (const auto& m : maps[std::size_t(f)]) {
                    file.u16(int(m.size()));
                    for (int v : m) file.u16(v);
                }
            } else {
                // All four sections are written, an empty one as a length of zero, so that the
                // next can be found.
                for (const auto& m : maps[std::size_t(f)]) {
                    file.u8(int(m.size()));
                    for (int v : m) {
                        if (v > 255) throw std::runtime_error("value too large for an 8-bit map");
                        file.u8(v);
                    }
                }
            }
        }
        file.align(2);
    }
    for (const auto& p : parts) file.append(p.sparse);
    for (const auto& p : parts) file.append(p.lengths);
    // Each sub-table's blocks start at a multiple of 64 bytes; the zeros after the last one bring
    // the file size to 16 more than such a multiple.
    for (const auto& p : parts) {
        file.align(64);
        file.append(p.blocks);
    }
    while (file.b.size() % 64 != 16) file.u8(0);
    return file.b;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that could not be opened fails this check too, so opening needs no test of its own.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tbtest
