// The front end's state of the game on the machine beside the unit's game record: the FEN
// text the record starts from, the ready and in-step flags, the power-on count, the
// power-on instantane and the instantane store.
#pragma once

#include "machines/common/snapshot_store.h"
#include "machines/mm4/instantane.h"
#include "machines/mm4/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::mm4 {

inline constexpr int kRomPathRoom = 1100;

struct Mm4Front {
    char rom_path[kRomPathRoom];            // MM4_ROM; empty = the built-in image
    char game_fen[machines::kFenTextRoom];  // FEN text the record starts from; empty = start
    int ready;                              // 1 after a successful power-on
    int in_step;                            // 1 while the machine holds exactly the record's game
    int power_on_count;                     // calls of mm4_start, failed ones included
    Mm4Instantane power_on_instantane;      // valid once a power-on succeeded
    machines::SnapshotStore<Mm4Instantane> store;
};

Mm4Front& mm4_front();
inline toolkit::GameRecord& mm4_game() { return mm4_io().record; }

// Back to the state of process start (the store keeps its allocation, emptied).
void mm4_front_reset();

}  // namespace brisel::mm4
