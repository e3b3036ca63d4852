/*
 * Describes the unit to the shared UCI main, which works through this table of texts, state and
 * functions. The functions are thin adapters: they pass a search on to parex_play, decline a retry
 * so that the safety rule takes over, and journal the interpreter's use.
 */
#include "machines/parex/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/parex/firmware.h"
#include "machines/parex/game.h"
#include "machines/parex/machine.h"
#include "machines/parex/play.h"
#include "machines/parex/power_on.h"
#include "machines/parex/unit_io.h"

namespace brisel::parex {
namespace {

void new_game() {
    // Once the record holds something, a new game clears in_step, so the machine is no longer
    // taken to hold the game; with an empty record the flag stays as it is.
    if (parex_unit().record.count >= 1) parex_front().in_step = 0;
}

// Unpacks the shared context for parex_play and returns its result unchanged; the move comes back
// through the pointer.
int play(machines::GoContext& go, toolkit::RulesMove* move) {
    return parex_play(go.move_count, go.budget, go.go_time, go.legal, go.legal_count, move);
}

// No second attempt: a road without a move goes to the one-ply safety rule at once.
int no_retry(machines::GoContext&, int result, toolkit::RulesMove*) { return result; }

void before_answer() {
    const ParexMachine& m = parex_machine();
    // These counters are never reset, so the figures are running totals, not those of one search.
    machines::journal_interpreter_use(parex_unit(), m.interp_passages, m.interp_instructions);
}

const machines::UnitDescription& description() {
    // Built once, at the first call. Designated initialisers must follow the order of the struct's
    // fields, so a new entry has to go in its proper place.
    static const machines::UnitDescription unit{
        .io = &parex_unit(),
        .id_name = "id name Fidelity Par Excellence QZ UCI",
        .id_author = "id author auteurs du programme de la machine / Fidelity Electronics (1986)",
        .option_line = machines::kSpinSpeedOption,
        .journal_variable = "PAREX_JOURNAL",
        .speed_variable = nullptr,
        .rom_variable = "PAREX_ROM",
        .rom_path = &parex_rom_path(),
        .speed = &parex_speed(),
        .read_speed_option = machines::speed_from_number_text,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = nullptr,
        .speed_max_word = "maximum",
        .speed_clamp_journal = "Vitesse %s hors bornes : ramenee a %.4f",
        .position = parex_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = parex_front_reset,
        .start = parex_start,
        .powered_on = machines::front_powered_on<parex_front>,
        .new_game = new_game,
        .play = play,
        .retry = no_retry,
        .clear_in_step = machines::front_clear_in_step<parex_front>,
        .fallback = machines::FallbackRule::kSafety,
        .fallback_info =
            "info string coup de secours : la machine ne donne pas de coup (partie qu'elle declare "
            "terminee, ou panne ; voir le journal)",
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &parex_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
        .unstarted_info = parex_image_doubt,
    };
    return unit;
}

}  // namespace

int parex_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::parex
