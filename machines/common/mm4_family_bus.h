// The MM IV board's bus, shared by every unit built on that board (the MM IV itself and the
// Varlo65 C): the memory map around one 64 KB memory array and the devices of the I/O block
// at 0x2000-0x3FFF, kept in one Mm4IoState.
//
//   0x0000-0x1FFF  RAM                       read and written in memory
//   0x2000-0x3FFF  I/O block, eight 1 KB blocks selected by address & 0x3C00
//   0x4000-0xFFFF  memory as loaded (the MM IV fills 0x4000-0x7FFF with 0xFF); never written
//
// The bus is a template over a binding type, so that the interpreter's accesses inline to
// plain loads and stores of the unit's globals:
//   struct Binding {
//     static uint8_t* memory();     // the unit's 64 KB memory array
//     static Mm4IoState& io();      // the unit's devices
//   };
//   using Bus = machines::Mm4BoardBus<Binding>;   // cpu65::Cpu65Core<Bus>
#pragma once

#include <cstdint>
#include <cstring>

namespace brisel::machines {

// Devices of the I/O block. The firmware drives them through the bus; the front end sets
// key_rows and sensors and reads led_seen, control_latch and lcd_shown between runs.
struct Mm4IoState {
    uint8_t led_seen[8];    // column i (rank i + 1), bit f = file f: lit at some time since cleared
    uint8_t lcd_phase;      // control-latch bit 7 as last taken over by the LCD
    uint8_t lcd_index;      // 0-3: where the next LCD data byte goes
    uint8_t lcd_buffer[4];  // bytes shifted in since the last latch
    uint8_t lcd_shown[4];   // bytes on display; [3] is the leftmost digit, [0] the rightmost
    uint8_t control_latch;  // bits 0-1 side-to-move LEDs, bit 7 LCD phase and key row select
    uint8_t led_data;       // last byte written to the LED data block
    uint8_t key_rows[2];    // held keys: bit b of row r is key code r * 8 + b
    uint8_t sensors[8];     // byte r = rank r + 1, bit f = file f: a piece stands there
    uint8_t column_select;  // active low: bit i = 0 selects LED column i and sensor byte i
};

// I/O blocks (address & 0x3C00).
inline constexpr uint16_t kMm4IoFirst = 0x2000;
inline constexpr uint16_t kMm4IoLast = 0x3FFF;
inline constexpr uint16_t kMm4LcdBlock = 0x2000;
inline constexpr uint16_t kMm4LedBlock = 0x2400;
inline constexpr uint16_t kMm4ColumnBlock = 0x2800;
inline constexpr uint16_t kMm4KeyBlock = 0x2C00;
inline constexpr uint16_t kMm4SensorBlock = 0x3000;
inline constexpr uint16_t kMm4ControlBlock = 0x3400;

// Power-on values: keys released, no column selected, latches and display cleared, no
// LED seen, no piece sensed. The LCD shift buffer keeps what it held.
inline void mm4_io_power_on(Mm4IoState& io) {
    const uint8_t kept[4] = {io.lcd_buffer[0], io.lcd_buffer[1], io.lcd_buffer[2], io.lcd_buffer[3]};
    std::memset(&io, 0, sizeof io);
    std::memcpy(io.lcd_buffer, kept, sizeof kept);
    io.column_select = 0xFF;
}

template <class Binding>
struct Mm4BoardBus {
    static int read(uint16_t address) {
        // Everything outside the I/O block, nearly every read, in one unsigned comparison.
        if (static_cast<uint16_t>(address - kMm4IoFirst) > kMm4IoLast - kMm4IoFirst)
            return Binding::memory()[address];
        const Mm4IoState& io = Binding::io();
        switch (address & 0x3C00) {
            case kMm4KeyBlock: {
                const uint8_t row = io.key_rows[io.control_latch >> 7];
                const bool held = ((row >> (address & 7)) & 1) != 0;
                return held ? 0x7F : 0xFF;
            }
            case kMm4SensorBlock: {
                uint8_t v = 0xFF;
                for (int i = 0; i < 8; ++i)
                    if (((io.column_select >> i) & 1) == 0) v &= static_cast<uint8_t>(~io.sensors[i]);
                return v;
            }
            default:
                return 0xFF;
        }
    }

    static void write(uint16_t address, uint8_t value) {
        if (address < kMm4IoFirst) {
            Binding::memory()[address] = value;
            return;
        }
        if (address > kMm4IoLast) return;  // ROM and the area above the I/O block never change
        Mm4IoState& io = Binding::io();
        switch (address & 0x3C00) {
            case kMm4LcdBlock:
                io.lcd_buffer[io.lcd_index] = io.lcd_phase != 0 ? static_cast<uint8_t>(value ^ 0xFF) : value;
                io.lcd_index = static_cast<uint8_t>((io.lcd_index + 1) & 3);
                break;
            case kMm4LedBlock:
                io.led_data = value;
                for (int i = 0; i < 8; ++i)
                    if (((io.column_select >> i) & 1) == 0) io.led_seen[i] |= value;
                break;
            case kMm4ColumnBlock:
                // The data byte already on the lines lights the newly selected columns.
                io.column_select = value;
                for (int i = 0; i < 8; ++i)
                    if (((value >> i) & 1) == 0) io.led_seen[i] |= io.led_data;
                break;
            case kMm4ControlBlock: {
                const int n = address & 7;
                const uint8_t bit = static_cast<uint8_t>(value >> 7);
                io.control_latch = static_cast<uint8_t>((io.control_latch & ~(1u << n)) | (bit << n));
                if (n == 7) {
                    // The LCD shows the shifted-in bytes together at each change of phase.
                    if (bit != io.lcd_phase) std::memcpy(io.lcd_shown, io.lcd_buffer, sizeof io.lcd_shown);
                    io.lcd_phase = bit;
                }
                break;
            }
            default:
                break;  // keys, sensors and the two blocks above ignore writes
        }
    }
};

}  // namespace brisel::machines
