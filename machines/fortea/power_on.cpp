#include "machines/fortea/power_on.h"

#include <cstdint>
#include <cstring>

#include "machines/fortea/firmware.h"
#include "machines/fortea/game.h"
#include "machines/fortea/machine.h"
#include "machines/fortea/panel.h"
#include "machines/fortea/run_until.h"

namespace brisel::fortea {
namespace {

constexpr machines::RomDigestRule kDigestRule{kDigestBasis, romingest::DigestForm::kFinal, 0, kDigestFirst,
                                              0xFFFF};
constexpr const char* kDiffersInfo =
    "info string ROM differente de celle qui a ete traduite (cfortea.bin attendu : a_903_l + a_903_h)";
constexpr const char* kDiffersJournal = "ROM differente %016llx";
constexpr machines::RomFileTexts kRomTexts{"info string ROM illisible : %s", kDiffersInfo, kDiffersJournal};

uint8_t g_rom_image[kImageSize];

// The ROM image into g_rom_image: 1 when there is one to boot.
int load_rom(bool* built_in) {
    toolkit::FrontEndUnit& io = fa_unit();
    uint64_t digest = 0;
    const machines::RomLoad r = machines::rom_load_from(io, fa_firmware_slot(), fa_rom_path(), kDigestRule,
                                                        kRomTexts, g_rom_image, &digest);
    switch (r) {
        case machines::RomLoad::kBuiltIn:
            *built_in = fa_firmware_slot().image().bytes == fa_firmware_slot().built_in().bytes;
            return 1;
        case machines::RomLoad::kFile:
            // The built-in image's identity: its translation fits (not so a stand-in's).
            *built_in = fa_firmware_slot().reference().bytes == fa_firmware_slot().built_in().bytes;
            return 1;
        case machines::RomLoad::kNoBuiltIn:
            // No translated image to compare with: every file differs from it.
            io.uci_send("%s", kDiffersInfo);
            io.journal_write(kDiffersJournal, 0ULL);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int fa_start() {
    FaFront& f = fa_front();
    toolkit::FrontEndUnit& io = fa_unit();
    ++f.power_on_count;
    f.powered_on = 0;
    bool built_in = false;
    if (!load_rom(&built_in)) return 0;
    fa_hardware_reset(g_rom_image, built_in);
    FaMachine& m = fa_machine();

    // Identity: the image in memory must be the one the translation was made from.
    const uint64_t hash = fa_image_digest(m.mem);
    if (hash != fa_expected_digest()) {
        io.uci_send("%s", kDiffersInfo);
        io.journal_write(kDiffersJournal, static_cast<unsigned long long>(hash));
        return 0;
    }

    // Boot and level.
    fa_run_until(kBootEnd);
    fa_press_key(kKeyBoot);
    fa_run_for(kAfterFirstKey);
    fa_press_key(kKeyLevelMenu);
    fa_press_key(kKeyLevel);
    char text[11];
    fa_read_ecran(text);
    const bool level_taken = std::strncmp(text, "infini on", 9) == 0;
    fa_press_key(kKeyGo);
    fa_run_for(kAfterGo);
    if (!level_taken) {
        io.journal_write("niveau infini non pris (ecran [%s])", text);
        fa_status_dump("niveau");
        return 0;
    }

    // The record empty at the start position; the firmware's board must show it.
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&io.record, &start);
    f.record_fen[0] = '\0';
    int8_t squares[64];
    if (!fa_read_machine_board(squares) || !fa_same_squares(squares, start)) {
        f.in_step = 0;
        fa_status_dump("demarrage");
        return 0;
    }
    fa_snapshot_take(&f.power_on_snapshot);
    f.in_step = 1;
    io.journal_write("demarrage %d : Constellation Forte A, niveau infini, instantane garde",
                     f.power_on_count);
    f.powered_on = 1;
    return 1;
}

}  // namespace brisel::fortea
