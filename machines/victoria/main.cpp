#include "machines/victoria/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/game.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/play.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/unit_io.h"

namespace brisel::victoria {
namespace {

int powered_on() { return vic_front().powered_on; }

void new_game() {
    if (vic_game().count >= 1) vic_front().in_step = 0;
}

void clear_in_step() { vic_front().in_step = 0; }

int play(machines::GoContext& go, toolkit::RulesMove* move) {
    return vic_play(go.move_count, go.budget, go.go_time, move);
}

void before_answer() {
    const VicMachine& m = vic_machine();
    machines::journal_interpreter_use(vic_unit(), m.passage_counter, m.instruction_counter);
}

const machines::UnitDescription& description() {
    static const machines::UnitDescription unit{
        .io = &vic_unit(),
        .id_name = "id name Conchess Plymate Victoria QZ UCI",
        .id_author = "id author auteur du programme de la machine / Dizododuv AB (1990)",
        .option_line =
            "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 "
            "var x5 var x10 var x20 var x50",
        .journal_variable = "VIC_JOURNAL",
        .speed_variable = "VIC_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &vic_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = "Vitesse : %s",
        .speed_max_word = "max",
        .speed_clamp_journal = "Vitesse %s hors bornes : ramenee a %.4f",
        .position = vic_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = vic_front_reset,
        .start = vic_start,
        .powered_on = powered_on,
        .new_game = new_game,
        .play = play,
        .retry = nullptr,
        .clear_in_step = clear_in_step,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = "info string position FEN illisible",
        .journal_unreadable_answer = true,
        .firmware = &vic_firmware_slot(),
        .absent_info = "info string image du micrologiciel absente (%s attendu : %s)",
    };
    return unit;
}

}  // namespace

int vic_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::victoria
