// The front end's state of the game on a machine, beside the unit's game record: the FEN
// text the record starts from, the powered-on and in-step flags, the power-on instantane
// and the instantane store. One per unit, over the unit's instantane type; FenRoom is the
// unit's FEN room (100 bytes, 128 for the machine that keeps longer FEN texts).
//
// Snapshot needs a `valid` member (0 = never taken).
#pragma once

#include <cstddef>

#include "machines/common/snapshot_store.h"
#include "toolkit/game_record.h"

namespace brisel::machines {

template <class Snapshot, size_t FenRoom = kFenTextRoom>
struct FrontState {
    static constexpr size_t kFenRoom = FenRoom;
    char record_fen[FenRoom];  // FEN text the record starts from; empty = start position
    int powered_on;            // 0 until the unit's power-on succeeds
    int in_step;               // 1 while the machine holds exactly the record's game
    int power_on_count;
    int moves_entered;  // moves played on the sensor board and confirmed, since start
    Snapshot power_on_snapshot;
    SnapshotStore<Snapshot, FenRoom> store;

    // Back to the state of process start, the record at the start position (the store
    // keeps its allocation, emptied).
    void reset(toolkit::GameRecord* record) {
        toolkit::RulesBoard start{};
        toolkit::rules_init(&start);
        toolkit::game_record_reset(record, &start);
        record_fen[0] = '\0';
        powered_on = 0;
        in_step = 0;
        power_on_count = 0;
        moves_entered = 0;
        power_on_snapshot.valid = 0;
        store.count = 0;
        store.set_fen("");
    }
};

}  // namespace brisel::machines
