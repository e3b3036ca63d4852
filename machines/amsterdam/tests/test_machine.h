// A powered-on Amsterdam with a ROM made by the test: words placed at addresses, everything
// else zero. The machine's globals are reset, so each test starts from power-on.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/dispatch.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam::test {

inline void rom_words(uint32_t address, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        ams_store16(kRomOffset + address, w);
        address += 2;
    }
}
inline void rom_long(uint32_t address, uint32_t value) { ams_store32(kRomOffset + address, value); }

inline uint32_t ram16(uint32_t address) { return ams_load16(ams_offset(address)); }
inline uint32_t ram32(uint32_t address) { return ams_load32(ams_offset(address)); }

// Zeroes RAM and ROM, sets SSP 0xFFFFFE, reset PC `pc`, all autovectors to `handler`, then
// powers the devices and the processor on; no translation.
inline void power_on(uint32_t pc = 0x1000, uint32_t handler = 0x0800) {
    std::memset(ams_memory, 0, sizeof ams_memory);
    rom_long(0, 0x00FFFFFE);
    rom_long(4, pc);
    for (int v = 24; v < 32; ++v) rom_long(4 * v, handler);
    ams_devices_power_on();
    ams_run = AmsRunState{};
    ams_offer_translation(nullptr);
    ams_processor_power_on();
    ams_choose_translation(ams_memory + kRomOffset);
}

// Runs one instruction with ams_step and returns the cycles it charged.
inline int32_t step_cost() {
    int32_t before = ams_cpu.cycles_remaining;
    ams_step();
    return before - ams_cpu.cycles_remaining;
}

}  // namespace brisel::amsterdam::test
