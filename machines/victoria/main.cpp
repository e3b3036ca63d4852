/*
 * Describes the Victoria to the shared UCI main loop, which does the protocol work and reaches
 * this machine through the pointers and functions in one table. Playing goes to vic_play, power-on
 * to vic_start, and the front-state helpers are instantiated over this unit's accessors.
 */
#include "machines/victoria/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/game.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/play.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/unit_io.h"

namespace brisel::victoria {
namespace {

// Both counters run on through resets and restores, so the journal helper receives totals since
// process start, not figures for one answer.
void before_answer() {
    const VicMachine& m = vic_machine();
    machines::journal_interpreter_use(vic_unit(), m.passage_counter, m.instruction_counter);
}

// Built at the first call and then reused: the accessors run once, so the objects whose addresses
// are stored must stay in place for the whole process.
const machines::UnitDescription& description() {
    static const machines::UnitDescription unit{
        .io = &vic_unit(),
        .id_name = "id name Conchess Plymate Victoria QZ UCI",
        .id_author = "id author auteur du programme de la machine / Dizododuv AB (1990)",
        .option_line = machines::kComboSpeedOption,
        .journal_variable = "VIC_JOURNAL",
        .speed_variable = "VIC_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &vic_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = machines::kComboSpeedJournal,
        .speed_max_word = machines::kComboSpeedMaxWord,
        .speed_clamp_journal = machines::kComboSpeedClampJournal,
        .position = vic_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = vic_front_reset,
        .start = vic_start,
        .powered_on = machines::front_powered_on<vic_front>,
        .new_game = machines::front_new_game<vic_front, vic_game>,
        .play = machines::play_received_moves<vic_play>,
        .retry = nullptr,
        .clear_in_step = machines::front_clear_in_step<vic_front>,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &vic_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

int vic_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::victoria
