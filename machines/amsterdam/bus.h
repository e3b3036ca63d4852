// The Amsterdam's bus: 16 KB of RAM at 0xFFC000, the 64 KB ROM at 0x000000 and five byte
// ports at 0x8000xx (LCD shift register, LEDs, line select, board sensors, keys).
//
// RAM and ROM live in one buffer: the offset of an address is (address + 0x4000) mod 2^24,
// so RAM takes offsets 0x0000-0x3FFF and the ROM 0x4000-0x13FFF, and the 24-bit wrap from
// 0xFFFFFF to 0x000000 is contiguous: a word that straddles it loads in one piece. Every
// wide access is, by definition, its bytes in ascending address order; the whole-word paths
// below give the same result where the access lies inside the buffer.
#pragma once

#include <cstdint>

namespace brisel::amsterdam {

inline constexpr uint32_t kAddressMask = 0xFFFFFF;
inline constexpr uint32_t kBufferSize = 0x14000;
inline constexpr uint32_t kRamSize = 0x4000;
inline constexpr uint32_t kRomOffset = 0x4000;  // buffer offset of address 0
inline constexpr uint32_t kRomSize = 0x10000;
inline constexpr uint32_t kRamBase = 0xFFC000;

inline constexpr uint32_t kLcdPort = 0x800002;
inline constexpr uint32_t kLedPort = 0x800008;  // also 0x800088: address bit 7 is latched
inline constexpr uint32_t kLinePort = 0x800010;
inline constexpr uint32_t kSensorPort = 0x800020;
inline constexpr uint32_t kKeyPort = 0x800040;

// The ports' state. The snapshot copies every field but led_accumulator.
struct AmsDeviceState {
    uint8_t column_select;       // line i (0-7) is selected while bit i is 0
    uint8_t led_data;            // last byte written to the LED port
    uint8_t inversion_latch;     // address bit 7 of the last LED write; picks the key byte
    uint8_t keys[2];             // set bit = key held
    uint8_t sensors[8];          // per rank, bit = file; set = a piece stands there
    uint32_t lcd_register;       // latest byte in bits 24-31
    uint8_t led_accumulator[8];  // per line, OR of the LED bytes written while selected
};

extern uint8_t ams_memory[kBufferSize];
extern AmsDeviceState ams_devices;

// Power-on values of the ports: no line selected, start position on the sensors.
void ams_devices_power_on();

inline uint32_t ams_offset(uint32_t address) { return (address + 0x4000) & kAddressMask; }

inline uint32_t ams_load16(uint32_t offset) {
    return (static_cast<uint32_t>(ams_memory[offset]) << 8) | ams_memory[offset + 1];
}
inline uint32_t ams_load32(uint32_t offset) {
    const uint8_t* p = ams_memory + offset;
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void ams_store16(uint32_t offset, uint32_t v) {
    ams_memory[offset] = static_cast<uint8_t>(v >> 8);
    ams_memory[offset + 1] = static_cast<uint8_t>(v);
}
inline void ams_store32(uint32_t offset, uint32_t v) {
    uint8_t* p = ams_memory + offset;
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The ports, reached only beyond the buffer.
uint32_t ams_port_read8(uint32_t address);
void ams_port_write8(uint32_t address, uint32_t value);

// The access family. Addresses are taken modulo 2^24 first; reads give the value
// zero-extended. Nothing fails: unmapped reads give 0, writes to ROM or unmapped addresses
// are dropped, and no access is refused for its alignment.
inline uint32_t ams_read8(uint32_t address) {
    address &= kAddressMask;
    uint32_t o = ams_offset(address);
    if (o < kBufferSize) return ams_memory[o];
    return ams_port_read8(address);
}

inline uint32_t ams_read16_bytes(uint32_t address) {
    return (ams_read8(address) << 8) | ams_read8(address + 1);
}

inline uint32_t ams_read16(uint32_t address) {
    uint32_t o = ams_offset(address);
    if (o <= kBufferSize - 2) return ams_load16(o);
    return ams_read16_bytes(address);
}

inline uint32_t ams_read32(uint32_t address) {
    uint32_t o = ams_offset(address);
    if (o <= kBufferSize - 4) return ams_load32(o);
    return (ams_read16(address) << 16) | ams_read16(address + 2);
}

inline void ams_write8(uint32_t address, uint32_t value) {
    address &= kAddressMask;
    uint32_t o = ams_offset(address);
    if (o < kRamSize) {
        ams_memory[o] = static_cast<uint8_t>(value);
        return;
    }
    if (o < kBufferSize) return;  // ROM
    ams_port_write8(address, value & 0xFF);
}

inline void ams_write16(uint32_t address, uint32_t value) {
    uint32_t o = ams_offset(address);
    if (o <= kRamSize - 2) {
        ams_store16(o, value);
        return;
    }
    ams_write8(address, value >> 8);
    ams_write8(address + 1, value);
}

inline void ams_write32(uint32_t address, uint32_t value) {
    uint32_t o = ams_offset(address);
    if (o <= kRamSize - 4) {
        ams_store32(o, value);
        return;
    }
    ams_write16(address, value >> 16);
    ams_write16(address + 2, value);
}

// Spare reads, decoded as the core callbacks. The machine itself never calls them: they are
// there for whoever wants to look at the machine's memory and ports as the firmware sees
// them (no read of this bus changes anything).
inline uint32_t ams_peek8(uint32_t address) { return ams_read8(address); }
inline uint32_t ams_peek16(uint32_t address) { return ams_read16(address); }
inline uint32_t ams_peek32(uint32_t address) { return ams_read32(address); }

// The request line: IRQ 5 when flag is nonzero, else none, through the core's level setting
// (nothing is taken until an interrupt check). The slice loop raises IRQ 5 itself and does
// not call it.
void ams_set_irq5(int flag);
// A per-instruction hook for a run loop that would call one before each instruction; the
// machine has nothing to do there, and its run-time calls none.
void ams_instruction_hook();

// The set the translated firmware calls for accesses that may fall outside RAM and ROM:
// the same decode, out of line, with results of the access's own width.
uint8_t ams_xlate_read8(uint32_t address);
uint16_t ams_xlate_read16(uint32_t address);
uint32_t ams_xlate_read32(uint32_t address);
void ams_xlate_write8(uint32_t address, uint8_t value);
void ams_xlate_write16(uint32_t address, uint16_t value);
void ams_xlate_write32(uint32_t address, uint32_t value);

// The interrupt acknowledge: the autovectored cycle, aligned to the E clock (period 10). It
// charges the wait, drops the request line and clears irq5_raised; it answers the autovector.
uint32_t ams_int_ack(uint32_t level);

// The E-clock wait for an acknowledge that starts at machine cycle t: the smallest w >= 5
// with (t + w) mod 10 = 1.
inline uint32_t ams_ack_wait(uint64_t t) {
    uint32_t m = static_cast<uint32_t>((t + 49) % 10);
    return 5 + (15 - m) % 10;
}

}  // namespace brisel::amsterdam
