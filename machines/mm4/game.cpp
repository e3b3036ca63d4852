#include "machines/mm4/game.h"

namespace brisel::mm4 {
namespace {

Mm4Front g_front{};  // 8 KB per instantane slot: the store's slots are on the heap

}  // namespace

Mm4Front& mm4_front() { return g_front; }

void mm4_front_reset() {
    Mm4Front& f = g_front;
    f.rom_path[0] = '\0';
    f.game_fen[0] = '\0';
    f.ready = 0;
    f.in_step = 0;
    f.power_on_count = 0;
    f.power_on_instantane.valid = 0;
    f.store.count = 0;
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&mm4_game(), &start);
}

}  // namespace brisel::mm4
