/*
 * Copies the machine's state out and back, and keeps a small cache of games built on those copies.
 * ams_cache_store saves the current machine together with its key, moves and board; ams_cache_find
 * puts all of them back at once, so that the machine and the game record stay in step. Both stamp
 * the slot from ams_cache_clock, and the lowest stamp is the next to be overwritten.
 */
#include "machines/amsterdam/snapshot.h"

#include <cstring>
#include <new>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam {

AmsCacheSlot ams_game_cache[kCacheSlots];
uint32_t ams_cache_clock = 0;

void ams_snapshot_take(AmsInstantane* s) {
    std::memcpy(s->ram, ams_memory, sizeof s->ram);
    s->core = ams_cpu.state;
    s->cycles_granted = ams_run.cycles_granted;
    s->irq5_raised = ams_run.irq5_raised;
    const AmsDeviceState& d = ams_devices;
    s->column_select = d.column_select;
    s->led_data = d.led_data;
    s->inversion_latch = d.inversion_latch;
    std::memcpy(s->keys, d.keys, sizeof s->keys);
    std::memcpy(s->sensors, d.sensors, sizeof s->sensors);
    s->lcd_register = d.lcd_register;
}

// Must mirror ams_snapshot_take field by field. led_accumulator is not part of the snapshot, so it
// is cleared rather than left with light gathered before the restore.
void ams_snapshot_restore(const AmsInstantane& s) {
    std::memcpy(ams_memory, s.ram, sizeof s.ram);
    ams_cpu.state = s.core;
    ams_run.cycles_granted = s.cycles_granted;
    ams_run.irq5_raised = s.irq5_raised;
    AmsDeviceState& d = ams_devices;
    d.column_select = s.column_select;
    d.led_data = s.led_data;
    d.inversion_latch = s.inversion_latch;
    std::memcpy(d.keys, s.keys, sizeof d.keys);
    std::memcpy(d.sensors, s.sensors, sizeof d.sensors);
    d.lcd_register = s.lcd_register;
    std::memset(d.led_accumulator, 0, sizeof d.led_accumulator);
}

// A slot fits when its key is equal and its moves begin the requested list, at most one move
// short: for 5 moves, slots holding 5 or 4 qualify and 5 wins. On a hit the machine is already
// restored on return; on -1 nothing has changed.
int ams_cache_find(int count, const AmsMoveText* moves, const char* key) {
    int best = -1;
    for (int i = 0; i < kCacheSlots; ++i) {
        const AmsCacheSlot& slot = ams_game_cache[i];
        if (slot.snapshot == nullptr || std::strcmp(slot.key, key) != 0) continue;
        if (slot.count > count || count - slot.count > 1) continue;
        bool same = true;
        for (int k = 0; k < slot.count && same; ++k) same = std::strcmp(slot.moves[k], moves[k]) == 0;
        if (!same) continue;
        if (best < 0 || slot.count > ams_game_cache[best].count) best = i;
    }
    if (best < 0) return -1;
    AmsCacheSlot& slot = ams_game_cache[best];
    ams_snapshot_restore(*slot.snapshot);
    std::memcpy(ams_fe.game_key, slot.key, sizeof ams_fe.game_key);
    toolkit::GameRecord& record = ams_unit().record;
    record.count = slot.count;
    std::memcpy(record.moves, slot.moves, sizeof(AmsMoveText) * static_cast<size_t>(slot.count));
    record.board = slot.board;
    ams_fe.game_synced = 1;
    ams_fe.ent_pending = 0;
    ams_fe.pacing = 0;
    slot.stamp = ++ams_cache_clock;
    return best;
}

void ams_cache_clear() {
    for (AmsCacheSlot& slot : ams_game_cache) {
        delete slot.snapshot;
        delete[] slot.moves;
        slot = AmsCacheSlot{};
    }
    // Restarts together with the stamps, which would otherwise outrank the new ones.
    ams_cache_clock = 0;
}

int ams_cache_store() {
    int chosen = 0;
    for (int i = 1; i < kCacheSlots; ++i)
        if (ams_game_cache[i].stamp < ams_game_cache[chosen].stamp) chosen = i;
    AmsCacheSlot& slot = ams_game_cache[chosen];
    if (slot.snapshot == nullptr) {
        AmsInstantane* snapshot = new (std::nothrow) AmsInstantane;
        // Full record room from the start, so the slot can be reused for a longer game without
        // allocating again.
        AmsMoveText* moves = new (std::nothrow) AmsMoveText[toolkit::game_record_room];
        // Either both allocations enter the slot or neither does.
        if (snapshot == nullptr || moves == nullptr) {
            delete snapshot;
            delete[] moves;
            return 0;
        }
        slot.snapshot = snapshot;
        slot.moves = moves;
    }
    ams_snapshot_take(slot.snapshot);
    std::memcpy(slot.key, ams_fe.game_key, sizeof slot.key);
    const toolkit::GameRecord& record = ams_unit().record;
    slot.count = record.count;
    std::memcpy(slot.moves, record.moves, sizeof(AmsMoveText) * static_cast<size_t>(record.count));
    slot.board = record.board;
    slot.stamp = ++ams_cache_clock;
    return 1;
}

}  // namespace brisel::amsterdam
