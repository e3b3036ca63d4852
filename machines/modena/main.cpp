#include "machines/modena/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/modena/firmware.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/play.h"
#include "machines/modena/power_on.h"
#include "machines/modena/unit_io.h"

namespace brisel::modena {
namespace {

int powered_on() { return mod_front().powered_on; }

void new_game() {
    if (mod_game().count >= 1) mod_front().in_step = 0;
}

void clear_in_step() { mod_front().in_step = 0; }

int play(machines::GoContext& go, toolkit::RulesMove* move) {
    return mod_play(go.move_count, go.budget, go.go_time, move);
}

void before_answer() {
    const machines::PeriodicNmiState& n = mod_machine().nmi;
    machines::journal_interpreter_use(mod_io(), n.interp_passages, n.interp_instructions);
}

const machines::UnitDescription& description() {
    static const machines::UnitDescription unit{
        .io = &mod_io(),
        .id_name = "id name Mephisto Modena QZ UCI",
        .id_author = "id author auteur du programme de la machine / Hegener + Glaser (1992)",
        .option_line =
            "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 "
            "var x5 var x10 var x20 var x50",
        .journal_variable = "MOD_JOURNAL",
        .speed_variable = "MOD_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &mod_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = "Vitesse : %s",
        .speed_max_word = "max",
        .speed_clamp_journal = "Vitesse %s hors bornes : ramenee a %.4f",
        .position = mod_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = mod_front_reset,
        .start = mod_start,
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
        .firmware = &mod_firmware_slot(),
        .absent_info = "info string image du micrologiciel absente (%s attendu : %s)",
    };
    return unit;
}

}  // namespace

int mod_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::modena
