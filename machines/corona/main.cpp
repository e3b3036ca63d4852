#include "machines/corona/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/corona/firmware.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/play.h"
#include "machines/corona/power_on.h"
#include "machines/corona/unit_io.h"

namespace brisel::corona {
namespace {

int powered_on() { return cor_front().powered_on; }

void new_game() {
    if (cor_game().count >= 1) cor_front().in_step = 0;
}

void clear_in_step() { cor_front().in_step = 0; }

int play(machines::GoContext& go, toolkit::RulesMove* move) {
    return cor_play(go.move_count, go.budget, go.go_time, move);
}

void before_answer() {
    const CorMachine& m = cor_machine();
    machines::journal_interpreter_use(cor_io(), m.passage_counter, m.instruction_counter);
}

const machines::UnitDescription& description() {
    static const machines::UnitDescription unit{
        .io = &cor_io(),
        .id_name = "id name Saitek Corona QZ UCI",
        .id_author = "id author premier auteur du programme, second auteur du programme / Saitek (1990)",
        .option_line =
            "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 "
            "var x5 var x10 var x20 var x50",
        .journal_variable = "COR_JOURNAL",
        .speed_variable = "COR_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &cor_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = "Vitesse : %s",
        .speed_max_word = "max",
        .speed_clamp_journal = "Vitesse %s hors bornes : ramenee a %.4f",
        .position = cor_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = cor_front_reset,
        .start = cor_start,
        .powered_on = powered_on,
        .new_game = new_game,
        .play = play,
        .retry = nullptr,
        .clear_in_step = clear_in_step,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = "info string position FEN illisible",
        .journal_unreadable_answer = false,
        .firmware = &cor_firmware_slot(),
        .absent_info = "info string image du micrologiciel absente (%s attendu : %s)",
    };
    return unit;
}

}  // namespace

int cor_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::corona
