// The Modena's bus: 8 KB of RAM, the device area 0x2000-0x7FFF (three write ports at their
// exact addresses, the key and sensor read at 0x7000-0x7EFF, 0xFF everywhere else) and the
// 32 KB ROM at 0x8000, around one 64 KB memory array and one ModIoState.
//
//   0x0000-0x1FFF  RAM                 read and written in memory
//   0x4000         write: LCD register shift (the newest byte in bits 24-31)
//   0x5000         write: column byte, stored complemented (bit i set selects sensor row i)
//   0x6000         write: control latch (bit 0 hides the keys, bit 4 the LCD polarity)
//   0x7000-0x7EFF  read: the key byte (0 while control bit 0 is set) ORed with the selected rows
//   0x8000-0xFFFF  ROM, never written
//
// A template over a binding type, so that the interpreter's accesses inline to plain loads
// and stores of the unit's globals:
//   struct Binding {
//     static uint8_t* memory();   // the unit's 64 KB memory array
//     static ModIoState& io();    // the unit's devices
//   };
#pragma once

#include <cstdint>
#include <cstring>

namespace brisel::modena {

// Keys and sensors are active high: a held key or a pressed square reads as a 1 bit.
struct ModIoState {
    uint32_t lcd_register;  // four character bytes, the leftmost in bits 24-31
    uint8_t lcd_polarity;   // bit 4 of the last control byte: the segments are driven inverted
    uint8_t control_latch;
    uint8_t column_byte;  // complement of the last byte written to 0x5000
    uint8_t key_byte;     // one bit per held key
    uint8_t sensors[8];   // index rank (rank 1 first), bit file (a = bit 0): pressed squares
};

inline constexpr uint16_t kDeviceFirst = 0x2000;
inline constexpr uint16_t kRomBase = 0x8000;
inline constexpr uint16_t kLcdPort = 0x4000;
inline constexpr uint16_t kColumnPort = 0x5000;
inline constexpr uint16_t kControlPort = 0x6000;
inline constexpr uint16_t kInputFirst = 0x7000;
inline constexpr uint16_t kInputLast = 0x7EFF;

inline void mod_io_power_on(ModIoState& io) { std::memset(&io, 0, sizeof io); }

template <class Binding>
struct ModBoardBus {
    static int read(uint16_t address) {
        // RAM and ROM, nearly every read, in one unsigned comparison.
        if (static_cast<uint16_t>(address - kDeviceFirst) >= kRomBase - kDeviceFirst)
            return Binding::memory()[address];
        if (address < kInputFirst || address > kInputLast) return 0xFF;
        const ModIoState& io = Binding::io();
        uint8_t v = (io.control_latch & 1) != 0 ? 0 : io.key_byte;
        for (int i = 0; i < 8; ++i)
            if (((io.column_byte >> i) & 1) != 0) v = static_cast<uint8_t>(v | io.sensors[i]);
        return v;
    }

    static void write(uint16_t address, uint8_t value) {
        if (address < kDeviceFirst) {
            Binding::memory()[address] = value;
            return;
        }
        ModIoState& io = Binding::io();
        switch (address) {
            case kLcdPort:
                io.lcd_register = (io.lcd_register >> 8) | (static_cast<uint32_t>(value) << 24);
                break;
            case kColumnPort:
                io.column_byte = static_cast<uint8_t>(~value);
                break;
            case kControlPort:
                io.control_latch = value;
                io.lcd_polarity = static_cast<uint8_t>((value >> 4) & 1);
                break;
            default:
                break;  // ROM and the rest of the device area ignore writes
        }
    }
};

}  // namespace brisel::modena
