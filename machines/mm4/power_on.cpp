/*
 * Switches the machine on in a fixed order: an image goes into a static buffer, the machine is
 * reset on it, the digest of the memory it then holds is checked, and the handler table is chosen
 * before mm4_run_for first runs it. Keys then choose the level, with the display read back as
 * proof, and the firmware's own board is compared with the start position. The shared front state
 * records the outcome, and the snapshot is taken only after these checks pass.
 */
#include "machines/mm4/power_on.h"

#include <cstring>

#include "machines/mm4/display.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/run_loop.h"

namespace brisel::mm4 {
namespace {

uint8_t g_image[kRomSize];  // the image of this power-on, from the file or the slot

constexpr machines::RomDigestRule kDigestRule{kDigestBasis, romingest::DigestForm::kBeforeLastMultiply,
                                              kRomBase, kRomBase, 0xFFFF};
constexpr machines::RomFileTexts kRomTexts{
    "info string ROM illisible : %s",
    "info string ROM differente de celle qui a ete traduite (mm4.bin attendu : MM IV v7.10)",
    "ROM differente %016llx"};

}  // namespace

int mm4_start() {
    Mm4Front& f = mm4_front();
    // Counted before the first possible failure, so a failed attempt uses up a number too.
    ++f.power_on_count;
    f.powered_on = 0;
    uint64_t file_digest = 0;
    const machines::FirmwareSlot& slot = mm4_firmware_slot();
    const machines::RomLoad loaded = machines::rom_load_from(mm4_io(), slot, mm4_rom_path(), kDigestRule,
                                                             kRomTexts, g_image, &file_digest);
    if (loaded != machines::RomLoad::kBuiltIn && loaded != machines::RomLoad::kFile) {
        if (loaded == machines::RomLoad::kAbsent)
            mm4_io().journal_write(
                "demarrage %d : image du micrologiciel absente (%s attendu a la construction)",
                f.power_on_count, slot.image().file_name);
        f.in_step = 0;
        return 0;
    }
    mm4_hardware_reset(g_image);
    // The identity check of what is in memory now, file or built-in image alike.
    uint64_t finished = 0;
    if (mm4_identity_hash(mm4_machine().block.memory + kRomBase, &finished) != slot.image().digest) {
        f.in_step = 0;
        mm4_io().uci_send("%s", kRomTexts.differs_info);
        mm4_io().journal_write(kRomTexts.differs_journal, static_cast<unsigned long long>(finished));
        return 0;
    }
    // The image is the built-in one, translated, unless a stand-in took its place.
    mm4_select_table(slot.image().bytes == slot.built_in().bytes);
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    mm4_set_sensors(start);
    mm4_run_for(kBootRun);

    mm4_press_key(kKeyLevel);
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
    // Read here because the next two keys replace the display. Only the letters are compared, so
    // "LE 1" passes as well as "LE 9".
    const bool level_shown = text[0] == 'L' && text[1] == 'E';
    mm4_press_key(kKeyBlack);
    mm4_press_key(kKeyEnt);
    mm4_run_for(kLevelSettle);
    mm4_read_afficheur(text, nullptr);
    if (!level_shown || std::strcmp(text, "PLAy") != 0) {
        f.in_step = 0;
        mm4_io().journal_write("niveau 9 non pris (afficheur [%s])", text);
        mm4_status_dump("niveau");
        return 0;
    }
    toolkit::game_record_reset(&mm4_game(), &start);
    f.record_fen[0] = '\0';
    toolkit::RulesBoard machine{};
    // The comparison runs only when the read succeeded; a square byte above 12 makes the read
    // return 0.
    if (!mm4_read_machine_board(&machine) || !mm4_same_squares(machine, start)) {
        f.in_step = 0;
        mm4_status_dump("demarrage");
        return 0;
    }
    f.in_step = 1;
    mm4_snapshot_take(&f.power_on_snapshot);
    mm4_io().journal_write("demarrage %d : MM IV v7.10, niveau 9 (analyse), instantane garde",
                           f.power_on_count);
    // Set last, after being cleared at the top, so an early return leaves it at 0.
    f.powered_on = 1;
    return 1;
}

}  // namespace brisel::mm4
