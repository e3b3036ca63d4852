/*
 * Brings the emulated machine to its ready state and resets the game record to match. ams_start
 * puts the ROM into ams_memory, then either restores the kept snapshot or has boot make one from a
 * cold start. The ROM must be in place before boot, whose processor reset and translation choice
 * both depend on it. g_power_on owns the snapshot until ams_power_on_forget, which also drops the
 * cached games because they were played on the old image.
 */
#include "machines/amsterdam/power_on.h"

#include <cstring>
#include <new>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/dispatch.h"
#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/operation.h"
#include "machines/amsterdam/pace.h"
#include "machines/amsterdam/run_time.h"
#include "platform/process.h"

namespace brisel::amsterdam {

namespace {

AmsInstantane* g_power_on = nullptr;
bool g_rom_copied = false;

// Only the variable's presence counts, not its text: AMS_DET=0 turns the flag on just as AMS_DET=1
// does.
bool env_is_set(const char* name) {
    char value[8];
    return platform::env_get(name, value, sizeof value) >= 0;
}

// Cold start: power-on values, reset, the start-up and the three keys of the sequence.
int boot(AmsInstantane* snapshot) {
    // Clears RAM only; the ROM that ams_start copied to kRomOffset has to survive.
    std::memset(ams_memory, 0, kRamSize);
    ams_devices_power_on();
    ams_processor_power_on();
    // Comes after ams_processor_power_on, which settles the instruction costs this choice depends
    // on. A refusal is journalled and the boot goes on.
    int chosen = ams_choose_translation(ams_memory + kRomOffset);
    if (chosen == kTranslationOtherRom)
        ams_unit().journal_write(
            "traduction refusee : ROM differente de celle qui a ete traduite ; tout est "
            "interprete");
    else if (chosen == kTranslationOtherCosts)
        ams_unit().journal_write(
            "traduction refusee : couts des instructions differents de ceux qu'elle "
            "suppose ; tout est interprete");
    ams_pace(3000);
    ams_press_key(2);
    ams_press_key(14);
    ams_press_key(kKeyEnt);
    char lcd[5];
    ams_lcd_text(lcd);
    ams_unit().journal_write("machine prete [%s], niveau %d", lcd, ams_memory[ams_offset(kLevelAddress)]);
    if (std::strcmp(lcd, "PLAY") != 0) {
        ams_unit().journal_write("la machine n'est pas prete");
        return 0;
    }
    ams_snapshot_take(snapshot);
    return 1;
}

}  // namespace

const AmsInstantane* ams_power_on_snapshot() { return g_power_on; }

void ams_power_on_forget() {
    delete g_power_on;
    g_power_on = nullptr;
    g_rom_copied = false;
    ams_cache_clear();
    ams_fe.started = 0;
    ams_fe.game_synced = 0;
}

int ams_start() {
    if (!ams_firmware_present()) {
        const machines::FirmwareImage& image = ams_firmware();
        ams_unit().journal_write("mise en marche impossible : image %s absente (%s)", image.file_name,
                                 image.machine_name);
        return 0;
    }
    if (!g_rom_copied) {
        ams_rom_copy(ams_memory + kRomOffset);
        g_rom_copied = true;
    }
    ams_fe.pacing = 0;
    ams_fe.tracing = env_is_set("AMS_TRACE") ? 1 : 0;
    ams_fe.deterministic = env_is_set("AMS_DET") ? 1 : 0;
    // Restoring skips ams_processor_power_on: the bus callbacks and cost table set up by the
    // earlier boot are still in force.
    if (g_power_on != nullptr) {
        ams_snapshot_restore(*g_power_on);
    } else {
        AmsInstantane* snapshot = new (std::nothrow) AmsInstantane;
        if (snapshot == nullptr) {
            ams_unit().journal_write("mise en marche : pas de memoire pour l'instantane (%u octets)",
                                     static_cast<unsigned>(sizeof(AmsInstantane)));
            return 0;
        }
        // Until boot succeeds the snapshot belongs to this function, so a failed boot leaves
        // g_power_on null and the next call boots cold again.
        if (!boot(snapshot)) {
            delete snapshot;
            return 0;
        }
        g_power_on = snapshot;
    }
    toolkit::GameRecord& record = ams_unit().record;
    toolkit::rules_init(&record.board);
    record.count = 0;
    ams_fe.game_key[0] = '\0';
    ams_fe.game_synced = 1;
    ams_fe.started = 1;
    ams_fe.ent_pending = 1;
    return 1;
}

}  // namespace brisel::amsterdam
