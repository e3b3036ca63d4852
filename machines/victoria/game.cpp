#include "machines/victoria/game.h"

namespace brisel::victoria {
namespace {

VicFront g_front{};

}  // namespace

VicFront& vic_front() { return g_front; }

void vic_front_reset() {
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&vic_game(), &start);
    g_front.record_fen[0] = '\0';
    g_front.powered_on = 0;
    g_front.in_step = 0;
    g_front.power_on_count = 0;
    g_front.moves_entered = 0;
    g_front.power_on_snapshot.valid = 0;
    g_front.store.count = 0;
    g_front.store.set_fen("");
}

}  // namespace brisel::victoria
