// The whole observable state of the emulated machine, for comparing two runs of it: the
// processor, the cycle counts, the interrupt flag, the node counter, RAM and the ports.
#pragma once

#include <cstring>
#include <string>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam::test {

// Copies the live machine into a plain value, so that a test can take one with now(), run
// something, take another and ask difference() for the first mismatch. The copy is independent of
// the globals and stays valid while the machine runs on. The comparison goes from the processor to
// the cycle counts, the flag, the node counter, the ports and last RAM. The interpreted counter
// and the coverage map are left out, so a translated and an interpreted run can compare equal.
struct MachineState {
    cpu68k::M68kState cpu;
    int32_t cycles_remaining;
    uint64_t cycles_granted;
    uint32_t irq5_raised;
    uint64_t node_counter;
    AmsDeviceState devices;
    uint8_t ram[kRamSize];

    static MachineState now() {
        MachineState m;
        m.cpu = ams_cpu.state;
        m.cycles_remaining = ams_cpu.cycles_remaining;
        m.cycles_granted = ams_run.cycles_granted;
        m.irq5_raised = ams_run.irq5_raised;
        m.node_counter = ams_run.node_counter;
        m.devices = ams_devices;
        // RAM fills the first kRamSize bytes of the buffer; the ROM behind it is not copied.
        std::memcpy(m.ram, ams_memory, kRamSize);
        return m;
    }

    // Empty when equal, else what differs first.
    std::string difference(const MachineState& o) const {
        const cpu68k::M68kState &x = cpu, &y = o.cpu;
        if (std::memcmp(&x, &y, sizeof x) != 0) {
            const uint32_t* a = reinterpret_cast<const uint32_t*>(&x);
            const uint32_t* b = reinterpret_cast<const uint32_t*>(&y);
            // Names the state by its 32-bit word index, counted from the start of M68kState, and
            // adds both program counters to show where the runs parted.
            for (size_t i = 0; i < sizeof x / 4; ++i)
                if (a[i] != b[i])
                    return "processor word " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
                           std::to_string(b[i]) + " (pc " + std::to_string(cpu.pc) + " vs " +
                           std::to_string(o.cpu.pc) + ")";
        }
        if (cycles_remaining != o.cycles_remaining)
            return "cycles_remaining " + std::to_string(cycles_remaining) + " vs " +
                   std::to_string(o.cycles_remaining);
        if (cycles_granted != o.cycles_granted) return "cycles_granted";
        if (irq5_raised != o.irq5_raised) return "irq5_raised";
        if (node_counter != o.node_counter) return "node_counter";
        const AmsDeviceState &d = devices, &e = o.devices;
        // The LED accumulator is compared too, although a snapshot does not keep it.
        if (d.column_select != e.column_select || d.led_data != e.led_data ||
            d.inversion_latch != e.inversion_latch || std::memcmp(d.keys, e.keys, 2) ||
            std::memcmp(d.sensors, e.sensors, 8) || d.lcd_register != e.lcd_register ||
            std::memcmp(d.led_accumulator, e.led_accumulator, 8))
            return "device state";
        for (uint32_t i = 0; i < kRamSize; ++i)
            if (ram[i] != o.ram[i]) return "RAM at " + std::to_string(kRamBase + i);
        return "";
    }
};

}  // namespace brisel::amsterdam::test
