// The Victoria's bus: 4 KB of RAM at 0x0000, one I/O port at 0x1000-0x17FF, the 32 KB ROM at
// 0x8000. Through the port the firmware fills ten LED bytes (one per column) and reads the
// two key lines and the eight files of the sensor board; any port access acknowledges the
// periodic interrupt. Only the emulated processor goes through here; the front end sets the
// key lines and sensors and reads the LEDs in VicIo directly.
#pragma once

#include <cstdint>

namespace brisel::victoria {

inline constexpr int kLedColumns = 10;

struct VicIo {
    uint8_t column_latch;       // 0-9: selects the LED byte written and the input read
    uint8_t leds[kLedColumns];  // last byte written while each column was selected
    uint8_t key_lines[2];       // set bit = key held
    uint8_t sensors[8];         // file a..h; bit r = a piece on rank r + 1
};

// Bound to one machine's memory image, IRQ-pending slot and I/O state. Both operations are
// inline so that the interpreter's accesses cost no call.
struct VicBus {
    uint8_t* memory = nullptr;
    uint64_t* irq_pending = nullptr;
    VicIo* io = nullptr;

    // The selected input, complemented: a held key and an occupied square read as 0 bits.
    uint8_t port_input() const {
        const uint8_t latch = io->column_latch;
        if (latch == 0) return static_cast<uint8_t>(~io->key_lines[0]);
        if (latch == 9) return static_cast<uint8_t>(~io->key_lines[1]);
        return static_cast<uint8_t>(~io->sensors[(latch - 1) ^ 7]);
    }

    int read(uint16_t address) const {
        // RAM and ROM, nearly every read, in one unsigned comparison.
        if (static_cast<uint16_t>(address - 0x1000) > 0x6FFF) return memory[address];
        if (address < 0x1800) {
            *irq_pending = 0;
            return port_input();
        }
        return address < 0x4000 ? 0x00 : 0xFF;
    }

    void write(uint16_t address, uint8_t value) const {
        if (address < 0x1000) {
            memory[address] = value;
            return;
        }
        if (address >= 0x1800) return;  // unmapped or ROM: nothing changes
        *irq_pending = 0;
        const uint8_t latch =
            (address & 0x08) ? static_cast<uint8_t>(8 + (address & 1)) : static_cast<uint8_t>(address & 7);
        io->column_latch = latch;
        io->leds[latch] = value;
    }
};

}  // namespace brisel::victoria
