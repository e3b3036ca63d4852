/*
 * Takes the machine from switched off to ready for a game: reset with the slot's image, table
 * choice, boot, level a8, board check and snapshot. The order matters, since each step relies on
 * the state left by the one before. A failed display or board check writes a status dump and
 * returns 0.
 */
#include "machines/modena/power_on.h"

#include <cstring>

#include "machines/modena/display.h"
#include "machines/modena/firmware.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/run_loop.h"

namespace brisel::modena {

int mod_start() {
    ModFront& f = mod_front();
    ++f.power_on_count;
    // Cleared first and set only at the very end, so every early return leaves the machine marked
    // as off.
    f.powered_on = 0;
    const machines::FirmwareSlot& slot = mod_firmware_slot();
    if (!slot.present()) {
        mod_io().journal_write("demarrage %d : image du micrologiciel absente (%s attendu a la construction)",
                               f.power_on_count, slot.image().file_name);
        f.in_step = 0;
        return 0;
    }
    mod_hardware_reset(slot.image().bytes);
    // The translation runs only on the built-in image it was made from.
    mod_select_table(slot.is_built_in(slot.image().bytes));
    mod_run_until(kBootEnd);
    if (!mod_wait_afficheur("PLAy", 2000)) {
        mod_status_dump("allumage");
        return 0;
    }
    mod_press_key(kKeyLevel);
    mod_press_square(56);  // a8
    mod_wait_afficheur("LE 8", 1000);
    char text[kDisplayRoom];
    mod_read_afficheur(text, nullptr);
    if (std::strcmp(text, "LE 8") != 0) {
        mod_io().journal_write("niveau a8 non pris (afficheur [%s])", text);
        mod_status_dump("niveau");
        return 0;
    }
    mod_press_key(kKeyConfirm);
    if (!mod_wait_afficheur("PLAy", 1000)) {
        mod_status_dump("niveau");
        return 0;
    }
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&mod_game(), &start);
    f.record_fen[0] = '\0';
    if (!mod_board_is(start)) {
        f.in_step = 0;
        mod_status_dump("demarrage");
        return 0;
    }
    // Taken after the board check, with the game record already at the start position, so the
    // snapshot holds a machine whose board is known to agree with it.
    mod_snapshot_take(&f.power_on_snapshot);
    f.in_step = 1;
    mod_io().journal_write("demarrage %d : Mephisto Modena, niveau a8 (analyse), instantane garde",
                           f.power_on_count);
    f.powered_on = 1;
    return 1;
}

}  // namespace brisel::modena
