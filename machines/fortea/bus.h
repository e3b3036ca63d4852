// The Forte A's bus: 4 KB of RAM at 0x0000, two write latches at 0x1E00 and 0x1F00, the ROM
// image at 0x2000-0xFFFF. Through the latches the firmware selects a key column and a sensor
// rank (0x1E00) and lights the LED groups it enables (0x1F00); reading the same addresses
// gives the selected keys and sensors, active low. Nothing else of 0x1000-0x1FFF answers.
//
// Only the 65C02 interpreter goes through here for RAM and ROM; translated code reaches
// the bus only for 0x1000-0x1FFF. The front end sets keys and sensors and reads and clears
// the LED accumulators in FaIo directly.
#pragma once

#include <cstdint>

namespace brisel::fortea {

inline constexpr uint16_t kIoFirst = 0x1000;
inline constexpr uint16_t kRomFirst = 0x2000;
inline constexpr uint16_t kKeyLatch = 0x1E00;  // key column and sensor rank select
inline constexpr uint16_t kLedLatch = 0x1F00;  // bits 4-6 enable LED groups 0-2
inline constexpr int kLedGroups = 3;

struct FaIo {
    uint8_t led_acc[kLedGroups];  // OR of every pattern latched into each group since cleared
    uint8_t sensors[8];           // bit f of byte r: square of rank r (0 = rank 1), file f
    uint8_t keys[8];              // bit b of byte c: key code 2c + b held
    uint8_t latch_1f00;
    uint8_t latch_1e00;
};

// ORs the select latch into every LED accumulator that the LED latch enables.
inline void fa_latch_leds(FaIo& io) {
    for (int g = 0; g < kLedGroups; ++g)
        if (io.latch_1f00 & (0x10 << g)) io.led_acc[g] = static_cast<uint8_t>(io.led_acc[g] | io.latch_1e00);
}

// Bound to the machine's memory and I/O state; inline so that the interpreter's accesses
// cost no call.
struct FaBus {
    uint8_t* memory = nullptr;
    FaIo* io = nullptr;

    // Selected key columns: even codes pull bit 6 low, odd codes bit 7.
    uint8_t key_input() const {
        unsigned v = 0;
        for (int c = 0; c < 8; ++c)
            if (io->latch_1e00 & (1u << c)) v |= static_cast<unsigned>(io->keys[c]) << 6;
        return static_cast<uint8_t>(~v);
    }

    // Selected ranks (select bit c = rank 8 - c), file a on bit 7.
    uint8_t sensor_input() const {
        unsigned v = 0;
        for (int c = 0; c < 8; ++c) {
            if ((io->latch_1e00 & (1u << c)) == 0) continue;
            const unsigned rank = io->sensors[7 - c];
            unsigned reversed = 0;
            for (int j = 0; j < 8; ++j)
                if (rank & (1u << j)) reversed |= 0x80u >> j;
            v |= reversed;
        }
        return static_cast<uint8_t>(~v);
    }

    int read(uint16_t address) const {
        // RAM and ROM, nearly every read, in one unsigned comparison.
        if (static_cast<uint16_t>(address - kIoFirst) >= 0x1000) return memory[address];
        if (address == kKeyLatch) return key_input();
        if (address == kLedLatch) return sensor_input();
        return 0;
    }

    void write(uint16_t address, uint8_t value) const {
        if (address < kIoFirst) {
            memory[address] = value;
            return;
        }
        if (address == kKeyLatch) {
            io->latch_1e00 = value;
        } else if (address == kLedLatch) {
            io->latch_1f00 = value;
        } else {
            return;  // other I/O addresses and the ROM: nothing changes
        }
        fa_latch_leds(*io);
    }
};

}  // namespace brisel::fortea
