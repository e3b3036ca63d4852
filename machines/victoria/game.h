// The front end's state of the game on the machine beside the unit's game record: the
// FEN text the record starts from, the powered-on and in-step flags, the power-on instantane and the
// instantane store.
#pragma once

#include "machines/common/snapshot_store.h"
#include "machines/victoria/instantane.h"
#include "machines/victoria/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::victoria {

struct VicFront {
    char record_fen[machines::kFenTextRoom];  // FEN text the record starts from; empty = start
    int powered_on;                           // 0 until vic_start succeeds
    int in_step;                              // 1 while the machine holds exactly the record's game
    int power_on_count;
    int moves_entered;  // moves played on the sensor board and confirmed, since start
    VicInstantane power_on_snapshot;
    machines::SnapshotStore<VicInstantane> store;
};

VicFront& vic_front();
inline toolkit::GameRecord& vic_game() { return vic_unit().record; }

// Back to the state of process start (the store keeps its allocation, emptied).
void vic_front_reset();

}  // namespace brisel::victoria
