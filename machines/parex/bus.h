// The Par Excellence's bus: 8 KB of RAM seen twice over 0x0000-0x3FFF, the I/O block at
// 0x4000-0x7FFF (an addressable output latch on writes, the selected input line on reads,
// both repeated every 8 bytes), the ROM image at 0x8000-0xFFFF.
//
// Latch bits 0-3 select a board line (0-7), the function keys (8) or nothing (9-15); bit 4
// lights the selected row LED and bit 5 the selected column LED (both active low). A read
// gives 0x7F when the key on input line addr & 7 under the select is closed, else 0xFF
// (under select 0 bit 7 is latch bit 7 instead of 1).
#pragma once

#include <cstdint>

namespace brisel::parex {

inline constexpr uint16_t kRamMask = 0x1FFF;
inline constexpr uint16_t kIoFirst = 0x4000;
inline constexpr uint16_t kRomFirst = 0x8000;

struct ParexIo {
    uint8_t out_latch;
    uint8_t fkeys;             // bit k: function key k held
    int32_t pressed_square;    // 8 x rank + file, -1 none
    uint64_t led_on_time[16];  // rows 0-7, then columns 8-15
    uint64_t led_last_change;
};

// The input byte of a read at 0x4000-0x7FFF.
inline uint8_t parex_input(const ParexIo& io, uint16_t address) {
    const int k = address & 7;
    const int select = io.out_latch & 0x0F;
    if (select == 8) return (io.fkeys >> k) & 1 ? 0x7F : 0xFF;
    if (select > 8) return 0xFF;
    const int sq = io.pressed_square;
    if (sq >= 0 && (sq & 7) == select && (sq >> 3) == k) return 0x7F;
    return select == 0 ? static_cast<uint8_t>(0x7F | (io.out_latch & 0x80)) : 0xFF;
}

// A latch write stamped `now`: the interval since the last change goes to the LEDs the old
// latch lit, then bit address & 7 takes bit 0 of the data.
inline void parex_latch_write(ParexIo& io, uint16_t address, uint8_t data, uint64_t now) {
    const uint8_t l = io.out_latch;
    if ((l & 0x08) == 0) {
        const uint64_t d = now - io.led_last_change;
        const int s = l & 7;
        if ((l & 0x10) == 0) io.led_on_time[s] += d;
        if ((l & 0x20) == 0) io.led_on_time[8 + s] += d;
    }
    io.led_last_change = now;
    const uint8_t bit = static_cast<uint8_t>(1u << (address & 7));
    io.out_latch = static_cast<uint8_t>((data & 1) ? (l | bit) : (l & ~bit));
}

// Bound to the machine's memory, I/O state and cycle counter; inline for the interpreter.
struct ParexBus {
    uint8_t* memory = nullptr;
    ParexIo* io = nullptr;
    const uint64_t* cycles = nullptr;

    int read(uint16_t a) const {
        if (a < kIoFirst) return memory[a & kRamMask];
        if (a >= kRomFirst) return memory[a];
        return parex_input(*io, a);
    }
    void write(uint16_t a, uint8_t v) const {
        if (a < kIoFirst) {
            memory[a & kRamMask] = v;
        } else if (a < kRomFirst) {
            parex_latch_write(*io, a, v, *cycles);
        }
    }
};

}  // namespace brisel::parex
