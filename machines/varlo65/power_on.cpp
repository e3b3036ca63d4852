/*
 * Takes the machine from cleared memory to a checked, idle firmware, or returns 0 on the way. The
 * ROM and the module go into g_varlo.memory, the I/O and processor are reset, and the ROM's hash
 * must match before a single cycle is run. The record and the sensors then receive the same start
 * position, which the firmware must show on its own board after the boot run. The outcome is left
 * in the VarloFront flags; a missing module is noted there but does not stop the power-on.
 */
#include "machines/varlo65/power_on.h"

#include <cstdio>
#include <cstring>

#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/unit_io.h"
#include "platform/files.h"

namespace brisel::varlo65 {
namespace {

constexpr machines::RomDigestRule kDigestRule{kDigestBasis, romingest::DigestForm::kFinal, kRomBase, kRomBase,
                                              0xFFFF};
// The two texts about a differing ROM serve again in varlo_start, when the hash of the loaded
// bytes is not the expected one.
constexpr machines::RomFileTexts kRomTexts{
    "info string ROM illisible : %s",
    "info string ROM differente de celle qui a ete traduite (varlo65c.bin attendu)",
    "ROM differente %016llx"};

// The module area: the file's first 16 KB when it has that many, the built-in image when no
// file is named, otherwise (or without a built-in image) all 0xFF. 1 when a module is there.
int load_module() {
    uint8_t* area = g_varlo.memory + kModuleBase;
    // Filled first, so that each early return below leaves an area that reads as no module.
    std::memset(area, 0xFF, kModuleSize);
    const machines::RomPath& path = varlo_module_path();
    if (path.text[0] == '\0' && !path.refused) {
        const machines::FirmwareImage& image = varlo_module_slot().image();
        if (!image.present()) return 0;
        std::memcpy(area, image.bytes, kModuleSize);
        return 1;
    }
    // A refused path does not fall back to the built-in image: the machine plays without a module.
    if (path.refused) return 0;
    // Only a regular file: a FIFO named here would hold the power-on for ever.
    platform::RegularFileProblem problem = platform::regular_file_ok;
    std::FILE* file = platform::open_regular_file(path.text, "rb", &problem);
    if (file == nullptr) {
        if (problem == platform::regular_file_not_regular)
            varlo_io().journal_write("fichier de module VARLO_MODULE refuse : ce n'est pas un fichier ordinaire");
        return 0;
    }
    // Bytes past kModuleSize in a longer file are ignored.
    const size_t got = std::fread(area, 1, kModuleSize, file);
    std::fclose(file);
    if (got == kModuleSize) return 1;
    // The partial read has already overwritten the start of the area, so it is filled again.
    std::memset(area, 0xFF, kModuleSize);  // a short file is no module
    return 0;
}

void journal_module_line() {
    VarloFront& f = varlo_front();
    if (f.module_missing) {
        varlo_io().journal_write("module hg440.bin absent ou illisible : machine sans livre");
        varlo_io().uci_send("info string module hg440.bin absent : Varlo joue sans livre d'ouvertures");
        return;
    }
    const uint8_t* tag = g_varlo.memory + kModuleBase;
    varlo_io().journal_write("module HG440 : %c%c%c%c format %d", tag[0], tag[1], tag[2], tag[3], tag[4]);
}

}  // namespace

int varlo_start() {
    VarloFront& f = varlo_front();
    // Counted before anything can fail, so failed attempts count as well.
    ++f.power_on_count;
    // Set again only at the very end: every return 0 below leaves the machine marked as not
    // started.
    f.started = 0;
    // Must come before the loads, because the ROM and module areas lie in this same memory.
    std::memset(g_varlo.memory, 0, sizeof g_varlo.memory);
    const machines::FirmwareSlot& slot = varlo_firmware_slot();
    uint64_t file_digest = 0;
    const machines::RomLoad loaded = machines::rom_load_from(
        varlo_io(), slot, varlo_rom_path(), kDigestRule, kRomTexts, g_varlo.memory + kRomBase, &file_digest);
    if (loaded == machines::RomLoad::kAbsent) {
        varlo_io().journal_write(
            "demarrage %d : image du micrologiciel absente (%s attendu a la construction)", f.power_on_count,
            slot.image().file_name);
        varlo_io().uci_send("info string image du micrologiciel absente (%s attendu : %s)",
                            slot.image().file_name, slot.image().machine_name);
        return 0;
    }
    // Any other result ends the power-on here, with no further message from this function.
    if (loaded != machines::RomLoad::kBuiltIn && loaded != machines::RomLoad::kFile) return 0;

    f.module_missing = load_module() ? 0 : 1;
    machines::mm4_io_power_on(g_varlo.io);
    varlo_processor_reset();

    // The identity of what is in memory now, file or built-in image alike.
    const uint64_t h = varlo_identity_hash(g_varlo.memory + kRomBase);
    // Checked before the boot run, so no instruction of a differing ROM is executed by this
    // function.
    if (h != slot.image().digest) {
        varlo_io().uci_send("%s", kRomTexts.differs_info);
        varlo_io().journal_write(kRomTexts.differs_journal, static_cast<unsigned long long>(h));
        return 0;
    }
    // The translation belongs to the built-in image; a stand-in runs on the interpreter.
    varlo_select_translation(slot.image().bytes == slot.built_in().bytes);

    toolkit::GameRecord& record = varlo_game();
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&record, &start);
    f.setup_text[0] = '\0';
    // The sensors must show the start position before the boot run, during which the firmware sets
    // up its own state.
    varlo_set_sensors(record.board.squares);
    varlo_run_for(kBootRun);

    // Memory was zeroed above, so the signature and level can't be left from an earlier run. They
    // matter most here: the idle state is 0, which cleared memory would show even if the firmware
    // had done nothing.
    const bool ready = varlo_ram(kRamSignature) == 'V' && varlo_ram(kRamSignature + 1) == '6' &&
                       varlo_ram(kRamSignature + 2) == '5' && varlo_ram(kRamLevel) == 9 &&
                       varlo_state() == kStateIdle && varlo_board_matches(record.board);
    // The module and version lines are written on the first power-on only; later ones stay silent
    // unless the checks below fail.
    if (f.power_on_count == 1) {
        journal_module_line();
        varlo_io().journal_write("demarrage : ROM Varlo65 v%d, niveau %d (analyse), %s",
                                 varlo_ram(kRamVersion), varlo_ram(kRamLevel),
                                 ready ? "prete" : "ETAT INATTENDU");
    }
    if (!ready) {
        varlo_io().journal_write("demarrage : etat inattendu (signature %02x %02x %02x, niveau %d, etat %d)",
                                 varlo_ram(kRamSignature), varlo_ram(kRamSignature + 1),
                                 varlo_ram(kRamSignature + 2), varlo_ram(kRamLevel), varlo_state());
        return 0;
    }
    f.game_in_place = 1;
    f.started = 1;
    return 1;
}

}  // namespace brisel::varlo65
