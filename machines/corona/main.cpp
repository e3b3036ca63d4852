/*
 * Describes the Corona to the shared UCI loop and runs that loop on it. The description joins
 * settings and texts common to several units with hooks bound to this unit's front state, game
 * record and play function. The loop and the play code therefore work on the same streams and
 * speed variable, reached here by address.
 */
#include "machines/corona/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/corona/firmware.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/play.h"
#include "machines/corona/power_on.h"
#include "machines/corona/unit_io.h"

namespace brisel::corona {
namespace {

// Neither counter is reset by a power-on, so the values passed are running totals since process
// start, not one move's share.
void before_answer() {
    const CorMachine& m = cor_machine();
    machines::journal_interpreter_use(cor_io(), m.passage_counter, m.instruction_counter);
}

const machines::UnitDescription& description() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The designated initializers must keep the order in which UnitDescription
    // declares its members. Both ROM fields are null because the image is built in or installed,
    // not read from a file.
    static const machines::UnitDescription unit{
        .io = &cor_io(),
        .id_name = "id name Saitek Corona QZ UCI",
        .id_author = "id author premier auteur du programme, second auteur du programme / Saitek (1990)",
        .option_line = machines::kComboSpeedOption,
        .journal_variable = "COR_JOURNAL",
        .speed_variable = "COR_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &cor_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = machines::kComboSpeedJournal,
        .speed_max_word = machines::kComboSpeedMaxWord,
        .speed_clamp_journal = machines::kComboSpeedClampJournal,
        .position = cor_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = cor_front_reset,
        .start = cor_start,
        .powered_on = machines::front_powered_on<cor_front>,
        .new_game = machines::front_new_game<cor_front, cor_game>,
        .play = machines::play_received_moves<cor_play>,
        .retry = nullptr,
        .clear_in_step = machines::front_clear_in_step<cor_front>,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &cor_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

int cor_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::corona
