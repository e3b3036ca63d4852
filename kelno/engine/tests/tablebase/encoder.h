// Writes tablebase files in the format the engine reads, for the tests: it places each
// position's value at the index the engine's own index code gives, fills the indices no
// position reaches, and compresses the values with pair symbols and a canonical code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kelno/engine/tablebase_table.h"
#include "kelno/search/types.h"

namespace tbtest {

// One position handed to the encoder: its pieces as on the board (White is the side
// written first in the code), the side to move and its result.
struct EncodedPosition {
    int count = 0;
    kelno::Piece pieces[7];
    kelno::Square squares[7];
    int side_to_move = 0;
    int wdl = 0;  // WdlScore
    int dtz = 0;  // signed plies as the DTZ lookup answers (magnitude above 100 for cursed results)
};

struct SubtableLayout {
    // Piece codes in encoding order: type in bits 0-2, bit 3 for the side written second.
    std::vector<std::uint8_t> pieces;
    int leading_order = 0;
    int remaining_order = 0;  // read only when both colours have pawns
};

struct TableLayout {
    std::string code;
    kelno::Tablebases::TableKind kind = kelno::Tablebases::TableKind::WDL;
    // [file][side]; files beyond the first only with pawns, side 1 only for unsymmetric WDL.
    std::vector<std::vector<SubtableLayout>> subtables;
    int block_size_log2 = 6;
    int span_log2 = 4;
    int padding = 0;       // extra block-length entries after the real ones
    int pair_rounds = 24;  // pairing rounds of the compressor (0: leaves and nothing else)
    // DTZ: the side to move each file stores (0 the side written first), and the value map.
    std::vector<int> dtz_side;
    bool value_map = false;
    bool wide_map = false;
};

// The default layout of a material: every sub-table with the same piece order (single
// pieces first, then the leading pawns' colour first) and orders 0 and 1.
TableLayout default_layout(const std::string& code, kelno::Tablebases::TableKind kind);

// Builds the file's bytes; throws std::runtime_error when two positions with different
// values meet at one index (or a value cannot be stored).
std::vector<std::uint8_t> encode_table(
    const TableLayout& layout,
    const std::function<void(const std::function<void(const EncodedPosition&)>&)>& for_each_position);

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tbtest
