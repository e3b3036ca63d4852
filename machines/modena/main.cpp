/*
 * Describes the Modena to the shared front end: one table gives machines::unit_main the unit's
 * I/O, texts, speed setting, received position, firmware slot and the callbacks that start, reset
 * and play the machine. mod_main hands the table over, and the callbacks then act on the
 * process-wide state behind the mod_ accessors.
 */
#include "machines/modena/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/modena/firmware.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/play.h"
#include "machines/modena/power_on.h"
#include "machines/modena/unit_io.h"

namespace brisel::modena {
namespace {

// mod_hardware_reset leaves both counters alone, so that reset does not bring the figures passed
// on here back to zero.
void before_answer() {
    const machines::PeriodicNmiState& n = mod_machine().nmi;
    machines::journal_interpreter_use(mod_io(), n.interp_passages, n.interp_instructions);
}

const machines::UnitDescription& description() {
    // Built on the first call and kept for the process: the pointers are fetched from the
    // accessors at run time, not during static initialisation, and the returned reference stays
    // valid.
    static const machines::UnitDescription unit{
        .io = &mod_io(),
        .id_name = "id name Mephisto Modena QZ UCI",
        .id_author = "id author auteur du programme de la machine / Hegener + Glaser (1992)",
        .option_line = machines::kComboSpeedOption,
        .journal_variable = "MOD_JOURNAL",
        .speed_variable = "MOD_VITESSE",
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &mod_speed(),
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = machines::kComboSpeedJournal,
        .speed_max_word = machines::kComboSpeedMaxWord,
        .speed_clamp_journal = machines::kComboSpeedClampJournal,
        .position = mod_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = mod_front_reset,
        .start = mod_start,
        .powered_on = machines::front_powered_on<mod_front>,
        .new_game = machines::front_new_game<mod_front, mod_game>,
        .play = machines::play_received_moves<mod_play>,
        .retry = nullptr,
        .clear_in_step = machines::front_clear_in_step<mod_front>,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &mod_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

int mod_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::modena
