/*
 * Powers the machine on: the ROM goes into cleared memory, its digest is compared with the
 * expected one, a run function is selected, and the firmware boots. The level key is then pressed
 * until the LEDs show the wanted rows, and a snapshot of that state is kept for later restores.
 * Counters that outlast a single power-on let parex_image_doubt give its warning.
 */
#include "machines/parex/power_on.h"

#include <cstdio>
#include <cstring>

#include "machines/common/fallback.h"

#include "machines/parex/firmware.h"
#include "machines/parex/game.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"

namespace brisel::parex {
namespace {

constexpr machines::RomDigestRule kDigestRule{kDigestBasis, romingest::DigestForm::kFinal, kRomFirst,
                                              kRomFirst, 0xFFFF};
constexpr const char* kDiffersInfo =
    "info string ROM differente de celle qui a ete traduite (par_ex.bin attendu)";
constexpr const char* kDiffersJournal = "ROM differente %016llx";
constexpr machines::RomFileTexts kRomTexts{"info string ROM illisible : %s", kDiffersInfo, kDiffersJournal};

ParexRunFn g_other_run = nullptr;

}  // namespace

void parex_set_other_image_run(ParexRunFn run) { g_other_run = run; }

ParexPowerOns& parex_power_ons() {
    static ParexPowerOns record{};
    return record;
}

// A power-on that stops at the ROM load or the digest raises power_on_count but not level_missing.
// Two tries with one missing level therefore give null, as does a single success. The returned
// line lies in a static buffer.
const char* parex_image_doubt() {
    ParexPowerOns& r = parex_power_ons();
    const int tries = parex_front().power_on_count;
    if (r.doubt_said || r.started > 0 || tries == 0 || r.level_missing != tries) return nullptr;
    r.doubt_said = 1;
    static char line[256];
    const machines::FirmwareImage& image = parex_firmware_slot().image();
    std::snprintf(line, sizeof line, machines::kImageDoubtInfo, image.file_name, image.machine_name,
                  "niveau 12 (analyse) introuvable");
    return line;
}

int parex_start() {
    ParexFront& f = parex_front();
    toolkit::FrontEndUnit& io = parex_unit();
    ParexMachine& m = parex_machine();
    const machines::FirmwareSlot& slot = parex_firmware_slot();
    std::memset(m.mem, 0, sizeof m.mem);
    // The old state is invalidated before the first step that can fail, so an early return leaves
    // no usable snapshot from the previous power-on.
    ++f.power_on_count;
    f.powered_on = 0;
    f.power_on_snapshot.valid = 0;
    f.store.count = 0;
    uint64_t digest = 0;
    const machines::RomLoad r = machines::rom_load_from(io, slot, parex_rom_path(), kDigestRule, kRomTexts,
                                                        m.mem + kRomFirst, &digest);
    if (r == machines::RomLoad::kNoBuiltIn) {
        io.uci_send("%s", kDiffersInfo);
        io.journal_write(kDiffersJournal, 0ULL);
        return 0;
    }
    if (r != machines::RomLoad::kBuiltIn && r != machines::RomLoad::kFile) return 0;
    parex_hardware_reset();

    // Identity: the image in memory must be the one the translation was made from (a
    // stand-in image stands for it while installed).
    const uint64_t hash = parex_image_digest(m.mem + kRomFirst);
    const machines::FirmwareImage& image = slot.image();
    const bool built_in = slot.is_built_in(image.bytes);
    // The built-in image is held to its recorded digest, another installed image to one computed
    // from its bytes. A ROM file with different contents is refused either way.
    const uint64_t expected = built_in ? image.digest : parex_image_digest(image.bytes);
    if (hash != expected) {
        io.uci_send("%s", kDiffersInfo);
        io.journal_write(kDiffersJournal, static_cast<unsigned long long>(hash));
        return 0;
    }
    // Selected before the boot, since the boot already executes firmware through it.
    parex_select_run(built_in ? parex_builtin_translation() : g_other_run);

    parex_run_for(kBoot);
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&io.record, &start);
    f.record_fen[0] = '\0';

    bool found = false;
    for (int t = 0; t < kLevelTries && !found; ++t) {
        parex_press_key(kKeyLevel);
        // Tested after each press, and the loop stops at the first match because a further press
        // would change the level. The whole row byte must equal 0x18, bits 3 and 4 and no others.
        found = scan_byte(parex_scan_leds(2, 200.0), 0) == kLevelRows;
    }
    parex_press_key(kKeyClear);
    f.in_step = found ? 1 : 0;
    io.journal_write("demarrage %d : niveau 12 (analyse) %s", f.power_on_count,
                     found ? "regle, instantane garde" : "INTROUVABLE");
    if (!found) {
        ++parex_power_ons().level_missing;
        return 0;
    }
    // Taken after CLEAR, so a restore comes back with the level chosen and its key sequence
    // closed.
    parex_snapshot_take(&f.power_on_snapshot);
    f.powered_on = 1;
    ++parex_power_ons().started;
    return 1;
}

}  // namespace brisel::parex
