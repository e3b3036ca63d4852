/*
 * Models the memory-mapped devices of the machine and its level 5 interrupt. Port writes latch a
 * column selection that later sensor reads and LED writes depend on, so the order of the writes
 * matters. The fixed-width accessors at the end forward to the general bus functions and share
 * their behaviour.
 */
#include "machines/amsterdam/bus.h"

#include <cstring>

#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam {

alignas(64) uint8_t ams_memory[kBufferSize];
AmsDeviceState ams_devices;

void ams_devices_power_on() {
    AmsDeviceState& d = ams_devices;
    d.column_select = 0xFF;
    d.led_data = 0;
    d.inversion_latch = 0;
    d.keys[0] = d.keys[1] = 0;
    static constexpr uint8_t kStartSensors[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    std::memcpy(d.sensors, kStartSensors, sizeof d.sensors);
    d.lcd_register = 0;
    std::memset(d.led_accumulator, 0, sizeof d.led_accumulator);
}

uint32_t ams_port_read8(uint32_t address) {
    const AmsDeviceState& d = ams_devices;
    if (address == kSensorPort) {
        uint32_t v = 0xFF;
        // A 0 bit selects its column, and set sensors read as 0: selection 0xFE with sensors[0] =
        // 0xFF gives 0x00, while selecting no column gives 0xFF.
        for (int i = 0; i < 8; ++i)
            if (!((d.column_select >> i) & 1)) v &= ~static_cast<uint32_t>(d.sensors[i]);
        return v & 0xFF;
    }
    if (address == kKeyPort) return d.keys[d.inversion_latch & 1];
    return 0;
}

void ams_port_write8(uint32_t address, uint32_t value) {
    AmsDeviceState& d = ams_devices;
    if (address == kLcdPort) {
        // Bytes enter at the top and move down, so writing 1, 2, 3, 4 leaves 0x04030201.
        d.lcd_register = (d.lcd_register >> 8) | (value << 24);
    } else if ((address & 0xFFFF7F) == kLedPort) {
        d.led_data = static_cast<uint8_t>(value);
        // Accumulated with OR, so an LED lit only briefly during the column scan stays recorded.
        for (int i = 0; i < 8; ++i)
            if (!((d.column_select >> i) & 1)) d.led_accumulator[i] |= static_cast<uint8_t>(value);
        // Address bit 7, ignored by the port match, picks which of the two key bytes the next key
        // read returns.
        d.inversion_latch = static_cast<uint8_t>((address >> 7) & 1);
    } else if (address == kLinePort) {
        d.column_select = static_cast<uint8_t>(value);
    }
}

uint8_t ams_xlate_read8(uint32_t address) { return static_cast<uint8_t>(ams_read8(address)); }
uint16_t ams_xlate_read16(uint32_t address) { return static_cast<uint16_t>(ams_read16(address)); }
uint32_t ams_xlate_read32(uint32_t address) { return ams_read32(address); }
void ams_xlate_write8(uint32_t address, uint8_t value) { ams_write8(address, value); }
void ams_xlate_write16(uint32_t address, uint16_t value) { ams_write16(address, value); }
void ams_xlate_write32(uint32_t address, uint32_t value) { ams_write32(address, value); }

void ams_set_irq5(int flag) { ams_cpu.set_irq_level(flag != 0 ? 5 : 0); }

void ams_instruction_hook() {}

uint32_t ams_int_ack(uint32_t) {
    uint64_t t = ams_cycles_executed();
    // Inside an instruction, the table cycles of the current opcode are added first, because the
    // wait depends on the moment of the acknowledge.
    if (ams_run.in_instruction) t += cpu68k::instruction_cycles[ams_cpu.state.ir & 0xFFFF];
    ams_cpu.cycles_remaining -= static_cast<int32_t>(ams_ack_wait(t));
    // The acknowledge withdraws the request; a level left standing could interrupt again once the
    // handler lowers the mask.
    ams_cpu.state.int_level = 0;
    ams_run.irq5_raised = 0;
    return cpu68k::kAutovector;
}

}  // namespace brisel::amsterdam
