// The records of the endgame tablebases: one TablebaseTable per material combination and
// kind, holding the mapped file and the SubtableInfo of each of its sub-tables, and the
// value scales the probes answer in.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_view.h"

namespace kelno {

class Position;

namespace Tablebases {

// Win/draw/loss from the side to move's view; the middle values are results that the
// 50-move rule turns into draws.
enum WdlScore : int {
    WDL_LOSS = -2,
    WDL_BLESSED_LOSS = -1,
    WDL_DRAW = 0,
    WDL_CURSED_WIN = 1,
    WDL_WIN = 2,
};

enum ProbeStatus : int {
    PROBE_FAIL = 0,
    PROBE_OK = 1,
    PROBE_CHANGE_SIDE = -1,
    PROBE_ZEROING_BEST = 2,
};

enum class TableKind { WDL, DTZ };

enum SubtableFlag : std::uint8_t {
    SIDE_TO_MOVE = 1,
    MAPPED = 2,
    WIN_IN_PLIES = 4,
    LOSS_IN_PLIES = 8,
    WIDE_MAP = 16,
    SINGLE_VALUE = 128,
};

// One sub-table: one side to move and, with pawns, one file of the leading pawn. The
// pointers point into the mapped view.
struct SubtableInfo {
    std::uint8_t flags = 0;
    std::uint8_t max_symbol_length = 0;
    std::uint8_t min_symbol_length = 0;  // the value itself with SINGLE_VALUE
    std::uint32_t block_count = 0;
    std::uint64_t block_size = 0;
    std::uint64_t span = 0;
    const std::uint8_t* lowest_symbols = nullptr;
    const std::uint8_t* pair_tree = nullptr;
    const std::uint8_t* block_lengths = nullptr;
    std::uint32_t block_length_count = 0;
    const std::uint8_t* sparse_index = nullptr;
    std::uint64_t sparse_index_count = 0;
    const std::uint8_t* compressed_data = nullptr;
    std::vector<std::uint64_t> symbol_bases;
    std::vector<std::uint8_t> symbol_sizes;
    std::uint8_t pieces[7] = {};
    std::uint64_t group_factor[8] = {};
    std::int32_t group_length[8] = {};
    std::uint16_t value_map_offsets[4] = {};
    // Not read from the file: the value-map section sizes, so that no probe reads past one.
    std::uint16_t value_map_counts[4] = {};
};

class TablebaseTable {
  public:
    explicit TablebaseTable(TableKind kind) : kind(kind) {}
    ~TablebaseTable();
    TablebaseTable(const TablebaseTable&) = delete;
    TablebaseTable& operator=(const TablebaseTable&) = delete;

    // Sets the material fields from a code such as KRvK (the view stays unmapped).
    void build_from_code(const std::string& code);
    // Copies the material fields of a WDL record into this DTZ record.
    void copy_material_from(const TablebaseTable& wdl);
    // The view's base address, mapping and decoding the file on first use; null when the
    // file is absent or was rejected. pos holds the record's material in either colour.
    const std::uint8_t* ensure_mapped(const Position& pos);

    // Number of sides stored: 2 for an unsymmetric WDL table, else 1.
    int side_count() const { return kind == TableKind::WDL && key != key2 ? 2 : 1; }
    int file_count() const { return has_pawns ? 4 : 1; }
    const std::uint8_t* view_end() const { return view.data + view.size; }

    const TableKind kind;
    std::atomic<bool> ready{false};
    const std::uint8_t* base_address = nullptr;
    const std::uint8_t* value_map = nullptr;
    platform::FileView view;  // the mapping that backs base_address
    std::uint64_t key = 0;
    std::uint64_t key2 = 0;
    int piece_count = 0;
    bool has_pawns = false;
    bool has_unique_pieces = false;
    std::uint8_t pawn_count[2] = {};
    SubtableInfo subtables[4][2];  // [leading file][side]
};

}  // namespace Tablebases
}  // namespace kelno
