// How a position becomes an index into a tablebase sub-table: the index tables, the
// grouping of pieces with their factors, and the mirrors and transposition that bring a
// placement to its canonical form.
#pragma once

#include <cstdint>

#include "kelno/engine/tablebase_table.h"
#include "kelno/search/types.h"

namespace kelno::Tablebases {

extern std::int32_t BelowDiagonalIndex[64];
extern std::int32_t TriangleIndex[64];
extern std::int32_t KingPairIndex[10][64];
extern std::int32_t BinomialTable[6][64];
extern std::int32_t PawnSquareOrder[64];
extern std::int32_t LeadPawnIndex[6][64];
extern std::int32_t LeadPawnGroupSize[6][4];

// Fills the index tables (always to the same contents).
void build_index_tables();

inline bool lead_pawn_precedes(Square a, Square b) { return PawnSquareOrder[a] < PawnSquareOrder[b]; }

// Groups the sub-table's pieces and computes their factors. Returns false when the orders
// read from the file do not fit the groups (a damaged header).
bool compute_groups(const TablebaseTable& record, SubtableInfo& d, int leading_order, int remaining_order,
                    int file);

// A position given by its pieces in increasing square order (piece codes as on the board).
struct Placement {
    int count = 0;
    Piece pieces[7];
    Square squares[7];
};

// Where a placement is stored: the sub-table (stored side to move, leading file) and the
// index inside it.
struct TableLocation {
    int side = 0;
    int file = 0;
    std::uint64_t index = 0;
};

// The stored side to move of a placement: flip says whether colours are exchanged (the
// position's material key differs from the record's key, or the material is symmetric and
// Black is to move). For DTZ the side-0 sub-table is used whatever the stored side;
// the caller compares that side with the sub-table's SIDE_TO_MOVE flag.
// Returns false when the placement does not fit the record's pieces.
bool locate_placement(const TablebaseTable& record, const Placement& placement, bool flip, int side_to_move,
                      TableLocation* out);

}  // namespace kelno::Tablebases
