/*
 * Describes this unit to the shared main as one table of texts, state addresses and callbacks,
 * then hands control over. The shared code comes back through that table, to mm4_start for
 * powering on and to mm4_play for the received moves.
 */
#include "machines/mm4/main.h"

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/play.h"
#include "machines/mm4/power_on.h"
#include "machines/mm4/unit_io.h"

namespace brisel::mm4 {
namespace {

void before_answer() {
    // mm4_hardware_reset does not clear these two counters, so a power-on does not start the
    // figures again.
    const machines::PeriodicNmiState& n = mm4_machine().nmi;
    machines::journal_interpreter_use(mm4_io(), n.interp_passages, n.interp_instructions);
}

const machines::UnitDescription& description() {
    // Built on the first call, so the accessors it uses run after main has begun and not during
    // static initialisation. It keeps addresses of the speed and the ROM path, so values written
    // through them are what mm4_speed and mm4_rom_path return. Designated initialisers must stay
    // in the order in which the structure declares its members.
    static const machines::UnitDescription unit{
        .io = &mm4_io(),
        .id_name = "id name Mephisto MM IV QZ UCI",
        .id_author = "id author auteur du programme de la machine / Hegener + Glaser (1987)",
        .option_line = machines::kSpinSpeedOption,
        .journal_variable = "MM4_JOURNAL",
        .speed_variable = "MM4_VITESSE",
        .rom_variable = "MM4_ROM",
        .rom_path = &mm4_rom_path(),
        .speed = &mm4_speed(),
        .read_speed_option = machines::speed_from_number_text,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = machines::kSpinSpeedJournal,
        .speed_max_word = machines::kSpinSpeedMaxWord,
        .speed_clamp_journal = machines::kSpinSpeedClampJournal,
        .position = mm4_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = mm4_front_reset,
        .start = mm4_start,
        .powered_on = machines::front_powered_on<mm4_front>,
        .new_game = machines::front_new_game<mm4_front, mm4_game>,
        .play = machines::play_received_moves<mm4_play>,
        .retry = nullptr,
        .clear_in_step = machines::front_clear_in_step<mm4_front>,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &mm4_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

// The arguments are ignored.
int mm4_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::mm4
