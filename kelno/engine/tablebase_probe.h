// Answers about positions from the tablebases: win/draw/loss with the captures the tables
// do not store resolved by a small search, and the distance to the next capture or pawn
// move (DTZ).
#pragma once

#include "kelno/engine/tablebase_table.h"

namespace kelno {
class Position;
}

namespace kelno::Tablebases {

// The value of a position read from a mapped record: for WDL the WdlScore; for DTZ the
// distance (value map and unit applied, plus one), or PROBE_CHANGE_SIDE in *status when
// the table stores the other side to move. PROBE_FAIL in *status for a damaged table.
int table_value_of_position(const Position& pos, const TablebaseTable& record, WdlScore wdl,
                            ProbeStatus* status);

WdlScore wdl_capture_search(Position& pos, ProbeStatus* status);
WdlScore tablebase_wdl_lookup(Position& pos, ProbeStatus* status);
int tablebase_dtz_lookup(Position& pos, ProbeStatus* status);

// Indexed by a WdlScore + 2: the DTZ of a position whose best move zeroes.
inline constexpr int ZeroingDtz[5] = {-1, -101, 0, 101, 1};

}  // namespace kelno::Tablebases
