// Snapshots ("instantane") of the whole emulated machine, and the game cache of 12 slots that
// keeps the machine's state after each search together with the game it belongs to.
#pragma once

#include <cstdint>

#include "cpu68k/state.h"
#include "machines/amsterdam/front_end.h"
#include "toolkit/game_record.h"

namespace brisel::amsterdam {

struct AmsInstantane {
    uint8_t ram[0x4000];
    cpu68k::M68kState core;
    uint64_t cycles_granted;
    uint32_t irq5_raised;
    uint8_t column_select;
    uint8_t led_data;
    uint8_t inversion_latch;
    uint8_t keys[2];
    uint8_t sensors[8];
    uint32_t lcd_register;
};

// cycles_remaining, led_accumulator, the node and interpreted counters and the coverage map
// are not part of a snapshot; a restore clears led_accumulator.
void ams_snapshot_take(AmsInstantane* snapshot);
void ams_snapshot_restore(const AmsInstantane& snapshot);

inline constexpr int kCacheSlots = 12;
using AmsMoveText = char[toolkit::rules_move_text_room];

struct AmsCacheSlot {
    AmsInstantane* snapshot;  // null while the slot is empty
    char key[kKeyRoom];
    int32_t count;
    AmsMoveText* moves;  // toolkit::game_record_room texts, allocated with the snapshot
    toolkit::RulesBoard board;
    uint32_t stamp;  // ams_cache_clock at the slot's last use; 0 never used
};

extern AmsCacheSlot ams_game_cache[kCacheSlots];
extern uint32_t ams_cache_clock;

// The slot holding the requested game, or all of it but its last move (the greatest count,
// the lowest index on equal counts), put in place; -1 when none.
int ams_cache_find(int count, const AmsMoveText* moves, const char* key);
// Stores the live machine and the game record in the least recently used slot. 0 when the
// slot's storage cannot be allocated (nothing stored).
int ams_cache_store();
// Empties every slot (their storage is kept).
void ams_cache_clear();

}  // namespace brisel::amsterdam
