/*
 * Reads a compressed endgame table in two stages. decode_table_header walks the file data once,
 * filling each sub-table with sizes and with pointers into that data, and refuses a layout that
 * runs past the end. decode_table_value later uses a filled sub-table to turn a position index
 * into its stored value. The data must stay mapped as long as the record is used, because the
 * pointers are not copies.
 */
#include "kelno/engine/tablebase_decode.h"

#include <array>
#include <vector>

#include "kelno/engine/tablebase_index.h"
#include "kelno/search/position.h"

namespace kelno::Tablebases {

namespace {

// Assembled byte by byte, low byte first, so the address needs no alignment: 0x34 0x12 gives
// 0x1234.
std::uint16_t read16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
// High byte first, because the compressed codes are read from the top bit down.
std::uint32_t read32_big(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
std::uint64_t read64_big(const std::uint8_t* p) {
    return std::uint64_t(read32_big(p)) << 32 | read32_big(p + 4);
}

// A shift whose amount is taken modulo 64, so that no shift reaches the word's width.
std::uint64_t shift_left_mod64(std::uint64_t v, unsigned amount) { return v << (amount & 63); }

// Compares against the bytes left instead of advancing the pointer, so a huge count cannot
// overflow it. The order matters: past the end, the difference would turn into a huge unsigned
// number.
bool fits(const std::uint8_t* p, std::uint64_t bytes, const std::uint8_t* end) {
    return p <= end && bytes <= std::uint64_t(end - p);
}

// A tree entry packs two 12-bit numbers into three bytes: 0x34 0x12 0xAB gives left 0x234 and
// right 0xAB1.
int tree_left(const SubtableInfo& d, int s) {
    const std::uint8_t* e = d.pair_tree + 3 * s;
    return e[0] | (e[1] & 15) << 8;
}
int tree_right(const SubtableInfo& d, int s) {
    const std::uint8_t* e = d.pair_tree + 3 * s;
    return e[1] >> 4 | e[2] << 4;
}
// As a right child this marks a leaf, whose left field then holds the value itself.
constexpr int leaf_mark = 4095;

// The pieces of every sub-table must be the record's material (the side written first as
// colour 0), or the index walk could not find them.
bool pieces_fit(const TablebaseTable& record, const SubtableInfo& d) {
    std::array<std::int32_t, 16> counts{};
    for (int i = 0; i < record.piece_count; ++i) {
        const int p = d.pieces[i];
        // The low three bits are the piece type; 0 and 7 name no piece.
        if ((p & 7) == 0 || (p & 7) == 7) return false;
        ++counts[std::size_t(p)];
    }
    return Position::material_key_of_counts(counts) == record.key;
}

}  // namespace

// A symbol's size is the number of values it expands to, minus one: a leaf has 0, a pair of leaves
// 1, and that pair joined with another leaf 2. The symbol is marked visited before the descent, so
// a cyclic tree cannot recurse forever. Children must already be known to lie inside the tree; the
// caller checks afterwards for sums that do not fit a byte.
std::uint8_t compute_symbol_sizes(SubtableInfo& d, int symbol, std::uint8_t* visited) {
    visited[symbol] = 1;
    if (tree_right(d, symbol) == leaf_mark) {
        d.symbol_sizes[symbol] = 0;
        return 0;
    }
    const int left = tree_left(d, symbol);
    const int right = tree_right(d, symbol);
    if (!visited[left]) compute_symbol_sizes(d, left, visited);
    if (!visited[right]) compute_symbol_sizes(d, right, visited);
    d.symbol_sizes[symbol] = std::uint8_t(d.symbol_sizes[left] + d.symbol_sizes[right] + 1);
    return d.symbol_sizes[symbol];
}

// Reads one sub-table's header and returns the position just after it, or null when it is
// malformed. compute_groups must have run on the sub-table before, since the group lengths and
// factors are used here.
const std::uint8_t* read_subtable_header(SubtableInfo& d, const std::uint8_t* data, const std::uint8_t* end) {
    if (!fits(data, 10, end)) return nullptr;
    if (data[1] >= 32 || data[2] >= 32) return nullptr;
    d.block_size = std::uint64_t(1) << data[1];
    d.span = std::uint64_t(1) << data[2];
    const int padding = data[3];
    d.block_count = read32(data + 4);
    d.block_length_count = d.block_count + std::uint32_t(padding);
    // A sum below the block count means the 32-bit addition wrapped. Blocks need 8 bytes because
    // decoding starts by loading 64 bits.
    if (d.block_length_count < d.block_count || d.block_size < 8 || d.span < 2) return nullptr;
    d.max_symbol_length = data[8];
    d.min_symbol_length = data[9];
    // Codes must be 1 to 32 bits long: the bit reader keeps more than 32 bits in hand.
    if (d.min_symbol_length < 1 || d.max_symbol_length > 32 || d.min_symbol_length > d.max_symbol_length)
        return nullptr;
    const int lengths = d.max_symbol_length - d.min_symbol_length + 1;
    d.lowest_symbols = data + 10;
    const std::uint8_t* p = d.lowest_symbols + 2 * lengths;
    if (!fits(p, 2, end)) return nullptr;
    const int symbols = read16(p);
    d.pair_tree = p + 2;
    // Entries take three bytes, plus one padding byte when their number is odd: 5 symbols occupy
    // 16 bytes.
    if (symbols == 0 || !fits(d.pair_tree, 3 * std::uint64_t(symbols) + (symbols & 1), end)) return nullptr;
    p = d.pair_tree + 3 * symbols + (symbols & 1);

    int g = 0;
    while (g < 7 && d.group_length[g] != 0) ++g;
    // The factor after the last group serves as the size of the index range, divided by the span
    // and rounded up: 1000 with span 64 gives 16 entries.
    d.sparse_index_count = (d.group_factor[g] + d.span - 1) / d.span;

    d.symbol_bases.assign(std::size_t(lengths), 0);
    // Finds the first code of each length, from the longest back. With lengths 1 and 2 and lowest
    // symbols 2 and 0, the bases are 1 and 0: code "1" is symbol 2, while "00" and "01" are
    // symbols 0 and 1.
    for (int i = lengths - 2; i >= 0; --i)
        d.symbol_bases[std::size_t(i)] =
            (d.symbol_bases[std::size_t(i) + 1] + read16(d.lowest_symbols + 2 * i) -
             read16(d.lowest_symbols + 2 * (i + 1))) /
            2;
    // Moves the bases to the top of the word, so that decoding can compare them directly with its
    // bit buffer.
    for (int i = 0; i < lengths; ++i)
        d.symbol_bases[std::size_t(i)] =
            shift_left_mod64(d.symbol_bases[std::size_t(i)], unsigned(64 - d.min_symbol_length - i));
    for (int i = 0; i < lengths; ++i)
        if (read16(d.lowest_symbols + 2 * i) >= symbols) return nullptr;

    // Every pair must name existing symbols, and every pair's size must be the sum of its
    // children's without overflow: then no cycle exists and every descent ends.
    for (int s = 0; s < symbols; ++s)
        if (tree_right(d, s) != leaf_mark && (tree_left(d, s) >= symbols || tree_right(d, s) >= symbols))
            return nullptr;
    d.symbol_sizes.assign(std::size_t(symbols), 0);
    std::vector<std::uint8_t> visited(std::size_t(symbols), 0);
    for (int s = 0; s < symbols; ++s)
        if (!visited[std::size_t(s)]) compute_symbol_sizes(d, s, visited.data());
    for (int s = 0; s < symbols; ++s)
        if (tree_right(d, s) != leaf_mark &&
            int(d.symbol_sizes[std::size_t(s)]) != d.symbol_sizes[std::size_t(tree_left(d, s))] +
                                                       d.symbol_sizes[std::size_t(tree_right(d, s))] + 1)
            return nullptr;
    return p;
}

// Fills the record from data, which points 4 bytes into the file. The sections follow one another
// without stored positions, so their order here is the file's order and a wrong size in one would
// shift the rest. On false the record may be partly filled.
bool decode_table_header(TablebaseTable& record, const std::uint8_t* data) {
    const std::uint8_t* const file_start = data - 4;
    const std::uint8_t* const end = record.view_end();
    const int sides = record.side_count();
    const int files = record.file_count();
    const bool both_pawns = record.has_pawns && record.pawn_count[1] > 0;
    // Alignment counts from the file's start, not from data: offset 70 aligned to 64 becomes 128,
    // and 128 stays.
    auto align = [&](const std::uint8_t* p, std::uint64_t to) {
        const std::uint64_t offset = std::uint64_t(p - file_start);
        return p + (to - offset % to) % to;
    };
    if (record.piece_count < 2 || record.piece_count > 7) return false;

    const std::uint8_t* p = data + 1;
    for (int f = 0; f < files; ++f) {
        for (int s = 0; s < 2; ++s) record.subtables[f][s] = SubtableInfo{};
        if (!fits(p, std::uint64_t(both_pawns ? 2 : 1) + std::uint64_t(record.piece_count), end))
            return false;
        // Low four bits serve side 0, high four bits side 1, in the order bytes and in the piece
        // bytes. The second order byte exists only when both colours have pawns.
        const int o1 = *p++;
        const int o2 = both_pawns ? *p++ : 0xFF;
        for (int k = 0; k < record.piece_count; ++k, ++p)
            for (int s = 0; s < sides; ++s)
                record.subtables[f][s].pieces[k] = std::uint8_t(s == 0 ? *p & 15 : *p >> 4);
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            const int leading_order = s == 0 ? o1 & 15 : o1 >> 4;
            const int remaining_order = both_pawns ? (s == 0 ? o2 & 15 : o2 >> 4) : 15;
            if (!pieces_fit(record, d)) return false;
            if (record.has_pawns) {
                // The leading group is the leading colour's pawns, the same in every sub-table.
                for (int k = 0; k < record.pawn_count[0]; ++k)
                    if (d.pieces[k] != record.subtables[0][0].pieces[0] || (d.pieces[k] & 7) != 1)
                        return false;
            }
            if (!compute_groups(record, d, leading_order, remaining_order, f)) return false;
        }
    }
    p = align(p, 2);

    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            if (!fits(p, 2, end)) return false;
            d.flags = *p;
            // A sub-table with one value keeps it in min_symbol_length. The zero counts make it
            // take no room in the index, length and data sections below.
            if (d.flags & SINGLE_VALUE) {
                d.min_symbol_length = p[1];
                d.block_count = 0;
                d.span = 0;
                d.block_length_count = 0;
                d.sparse_index_count = 0;
                p += 2;
            } else {
                p = read_subtable_header(d, p, end);
                if (!p) return false;
            }
        }

    if (record.kind == TableKind::DTZ) {
        record.value_map = p;
        for (int f = 0; f < files; ++f) {
            // Maps are read for side 0 alone, four per file.
            SubtableInfo& d = record.subtables[f][0];
            if (!(d.flags & MAPPED)) continue;
            if (d.flags & WIDE_MAP) {
                p = align(p, 2);
                for (int i = 0; i < 4; ++i) {
                    if (!fits(p, 2, end)) return false;
                    // Offsets are relative to value_map and skip the count in front of the
                    // entries. Wide maps count in 16-bit units, narrow ones in bytes: a narrow
                    // first map of 3 entries has offset 1, the next one 5.
                    const std::uint64_t offset = std::uint64_t(p - record.value_map) / 2 + 1;
                    if (offset > 0xFFFF) return false;
                    d.value_map_offsets[i] = std::uint16_t(offset);
                    d.value_map_counts[i] = read16(p);
                    if (!fits(p, 2 + 2 * std::uint64_t(d.value_map_counts[i]), end)) return false;
                    p += 2 + 2 * d.value_map_counts[i];
                }
            } else {
                for (int i = 0; i < 4; ++i) {
                    if (!fits(p, 1, end)) return false;
                    const std::uint64_t offset = std::uint64_t(p - record.value_map) + 1;
                    if (offset > 0xFFFF) return false;
                    d.value_map_offsets[i] = std::uint16_t(offset);
                    d.value_map_counts[i] = *p;
                    if (!fits(p, 1 + std::uint64_t(d.value_map_counts[i]), end)) return false;
                    p += 1 + d.value_map_counts[i];
                }
            }
        }
        p = align(p, 2);
    }

    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            d.sparse_index = p;
            // Six bytes per entry: a 32-bit block number and a 16-bit offset within it.
            if (!fits(p, d.sparse_index_count * 6, end)) return false;
            p += d.sparse_index_count * 6;
        }
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            d.block_lengths = p;
            if (!fits(p, std::uint64_t(d.block_length_count) * 2, end)) return false;
            p += std::uint64_t(d.block_length_count) * 2;
        }
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            SubtableInfo& d = record.subtables[f][s];
            p = align(p, 64);
            d.compressed_data = p;
            // Alignment may have stepped past the end, so that is tested first. Dividing the room
            // left avoids a product that could overflow.
            if (p > end || (d.block_count && d.block_size > std::uint64_t(end - p) / d.block_count))
                return false;
            p += std::uint64_t(d.block_count) * d.block_size;
        }
    return true;
}

// Finds the value at index x in a sub-table that decode_table_header has accepted. It locates the
// block, skips whole symbols up to the wanted one, then descends that symbol's tree. On false,
// value is left unwritten.
bool decode_table_value(const SubtableInfo& d, std::uint64_t x, int* value) {
    if (d.flags & SINGLE_VALUE) {
        *value = d.min_symbol_length;
        return true;
    }
    const std::uint64_t k = x / d.span;
    if (k >= d.sparse_index_count) return false;
    const std::uint8_t* entry = d.sparse_index + 6 * k;
    std::int64_t block = std::int64_t(read32(entry));
    // An index entry describes the middle of its span, so the distance may be negative. With span
    // 64 and x 100, k is 1 and the offset is the stored one plus 36 - 32 = 4.
    std::int64_t offset =
        std::int64_t(read16(entry + 4)) + std::int64_t(x % d.span) - std::int64_t(d.span / 2);
    const std::int64_t blocks = std::int64_t(d.block_count);
    if (block >= blocks) return false;
    // Block lengths are stored minus one, hence the + 1. Going forward, offset 12 with a stored
    // length of 9 becomes offset 2 in the next block.
    while (offset < 0) {
        if (--block < 0) return false;
        offset += read16(d.block_lengths + 2 * block) + 1;
    }
    while (offset > read16(d.block_lengths + 2 * block)) {
        offset -= read16(d.block_lengths + 2 * block) + 1;
        if (++block >= blocks) return false;
    }

    const std::uint8_t* stream = d.compressed_data + std::uint64_t(block) * d.block_size;
    const std::uint8_t* const stream_end = stream + d.block_size;
    std::uint64_t buffer = read64_big(stream);
    stream += 8;
    int valid = 64;
    const int min_length = d.min_symbol_length;
    const int lengths = d.max_symbol_length - min_length + 1;
    const std::size_t symbols = d.symbol_sizes.size();
    int symbol;
    for (;;) {
        int l = 0;
        // Longer codes have lower bases, so the first base not above the buffer gives the code's
        // length.
        while (buffer < d.symbol_bases[std::size_t(l)]) {
            if (++l >= lengths) return false;
        }
        const int length = l + min_length;
        if (length > valid) return false;  // the code runs past the block's end
        // The distance from the base, in units of this length, is added to the length's lowest
        // symbol. In the two-length example, leading bits 01 give 1 + 0, symbol 1.
        symbol = int(((buffer - d.symbol_bases[std::size_t(l)]) >> (64 - length)) +
                     read16(d.lowest_symbols + 2 * l));
        if (std::size_t(symbol) >= symbols) return false;
        // A symbol covers its size plus one values; the wanted one is inside when the offset does
        // not exceed the size.
        if (offset <= d.symbol_sizes[std::size_t(symbol)]) break;
        offset -= d.symbol_sizes[std::size_t(symbol)] + 1;
        buffer = shift_left_mod64(buffer, unsigned(length));
        valid -= length;
        // Refilling at 32 bits or fewer keeps a whole code of up to 32 bits in hand while the
        // block has data. The new bits go right below the remaining ones: with 20 left, they are
        // shifted up by 12.
        if (valid <= 32) {
            if (stream + 4 <= stream_end) {
                buffer |= std::uint64_t(read32_big(stream)) << (64 - (valid + 32));
                stream += 4;
                valid += 32;
            }
        }
    }
    // Each step goes to the child that holds the offset: with a left size of 1 and offset 3, the
    // left covers 2 values, so the search goes right with offset 1. Size 0 marks the leaf, and
    // sizes shrink on the way down, so the loop ends.
    while (d.symbol_sizes[std::size_t(symbol)] != 0) {
        const int left = tree_left(d, symbol);
        if (offset <= d.symbol_sizes[std::size_t(left)]) {
            symbol = left;
        } else {
            offset -= d.symbol_sizes[std::size_t(left)] + 1;
            symbol = tree_right(d, symbol);
        }
    }
    *value = tree_left(d, symbol);
    return true;
}

}  // namespace kelno::Tablebases
