#include "machines/mm4/power_on.h"

#include <cstdio>
#include <cstring>

#include "machines/mm4/display.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/run_loop.h"

namespace brisel::mm4 {
namespace {

uint8_t g_rom_file_bytes[kRomSize];  // the image read from MM4_ROM's file

// The image of this power-on: the file's first 32 KB, or the built-in (or stand-in) image.
// Null with the reason sent or journalled.
const uint8_t* power_on_image() {
    Mm4Front& f = mm4_front();
    const machines::FirmwareImage& built_in = mm4_firmware();
    if (!built_in.present()) {
        // Without a built-in image there is no digest to compare a ROM file with.
        if (f.rom_path[0] != '\0')
            mm4_io().journal_write(
                "demarrage %d : ROM %s refusee, pas d'image integree (%s) pour la verifier", f.power_on_count,
                f.rom_path, built_in.file_name);
        else
            mm4_io().journal_write(
                "demarrage %d : image du micrologiciel absente (%s attendu a la construction)",
                f.power_on_count, built_in.file_name);
        return nullptr;
    }
    if (f.rom_path[0] == '\0') return built_in.bytes;
    std::FILE* file = std::fopen(f.rom_path, "rb");
    size_t got = 0;
    if (file != nullptr) {
        got = std::fread(g_rom_file_bytes, 1, kRomSize, file);
        std::fclose(file);
    }
    if (got < kRomSize) {
        mm4_io().uci_send("info string ROM illisible : %s", f.rom_path);
        return nullptr;
    }
    return g_rom_file_bytes;
}

}  // namespace

int mm4_start() {
    Mm4Front& f = mm4_front();
    ++f.power_on_count;
    f.ready = 0;
    const uint8_t* image = power_on_image();
    if (image == nullptr) {
        f.in_step = 0;
        return 0;
    }
    mm4_hardware_reset(image);
    uint64_t finished = 0;
    const uint64_t h = mm4_identity_hash(mm4_machine().block.memory + kRomBase, &finished);
    if (h != mm4_firmware().digest) {
        f.in_step = 0;
        mm4_io().uci_send(
            "info string ROM differente de celle qui a ete traduite (mm4.bin attendu : MM IV v7.10)");
        mm4_io().journal_write("ROM differente %016llx", static_cast<unsigned long long>(finished));
        return 0;
    }
    // The image matched the digest: it is the built-in image, translated, unless a stand-in
    // took the built-in's place.
    mm4_select_table(mm4_firmware().bytes == brisel::firmware::mm4().bytes);
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    mm4_set_sensors(start);
    mm4_run_for(kBootRun);

    mm4_press_key(kKeyLevel);
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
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
    f.game_fen[0] = '\0';
    toolkit::RulesBoard machine{};
    if (!mm4_read_machine_board(&machine) || !mm4_same_squares(machine, start)) {
        f.in_step = 0;
        mm4_status_dump("demarrage");
        return 0;
    }
    f.in_step = 1;
    mm4_snapshot_take(&f.power_on_instantane);
    mm4_io().journal_write("demarrage %d : MM IV v7.10, niveau 9 (analyse), instantane garde",
                           f.power_on_count);
    f.ready = 1;
    return 1;
}

}  // namespace brisel::mm4
