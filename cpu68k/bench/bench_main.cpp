// Interpreter speed on one core: a loop of mixed instructions (register and memory ALU work,
// shifts, bit tests, branches, a subroutine call, a multiply) run from 64 KB of flat RAM.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cpu68k/core.h"

namespace {

// Flat RAM with the whole-word fast paths a machine's bus would have.
struct Ram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0);
};

inline uint8_t* ram_of(void* c) { return static_cast<Ram*>(c)->bytes.data(); }

uint32_t read8(void* c, uint32_t a) { return ram_of(c)[a & 0xFFFF]; }
uint32_t read16(void* c, uint32_t a) {
    const uint8_t* m = ram_of(c);
    a &= 0xFFFF;
    if (a == 0xFFFF) return (m[a] << 8) | m[0];
    return (m[a] << 8) | m[a + 1];
}
uint32_t read32(void* c, uint32_t a) {
    const uint8_t* m = ram_of(c);
    a &= 0xFFFF;
    if (a > 0xFFFC) return (read16(c, a) << 16) | read16(c, a + 2);
    return (static_cast<uint32_t>(m[a]) << 24) | (m[a + 1] << 16) | (m[a + 2] << 8) | m[a + 3];
}
void write8(void* c, uint32_t a, uint32_t v) { ram_of(c)[a & 0xFFFF] = static_cast<uint8_t>(v); }
void write16(void* c, uint32_t a, uint32_t v) {
    uint8_t* m = ram_of(c);
    m[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
    m[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
}
void write32(void* c, uint32_t a, uint32_t v) {
    write16(c, a, v >> 16);
    write16(c, a + 2, v);
}

// The program at 0x1000; data at 0x8000 and 0x9000, stack below 0xF000.
constexpr uint16_t kProgram[] = {
    0x41F9, 0x0000, 0x8000,  // 1000 LEA $8000,A0
    0x43F9, 0x0000, 0x9000,  // 1006 LEA $9000,A1
    0x3E3C, 0x03E7,          // 100C MOVE.W #999,D7
    0x2210,                  // 1010 loop: MOVE.L (A0),D1
    0xD081,                  // 1012 ADD.L D1,D0
    0xB142,                  // 1014 EOR.W D0,D2
    0xE789,                  // 1016 LSL.L #3,D1
    0x3141, 0x0002,          // 1018 MOVE.W D1,2(A0)
    0x5283,                  // 101C ADDQ.L #1,D3
    0xB883,                  // 101E CMP.L D3,D4
    0x0803, 0x0004,          // 1020 BTST #4,D3
    0x4842,                  // 1024 SWAP D2
    0x0242, 0x00FF,          // 1026 ANDI.W #$FF,D2
    0x4A02,                  // 102A TST.B D2
    0x6702,                  // 102C BEQ.S 1030
    0x4605,                  // 102E NOT.B D5
    0x12C5,                  // 1030 MOVE.B D5,(A1)+
    0x6106,                  // 1032 BSR.S 103A
    0x51CF, 0xFFDA,          // 1034 DBRA D7,1010
    0x60C6,                  // 1038 BRA.S 1000
    0xDC40,                  // 103A ADD.W D0,D6
    0xCCC3,                  // 103C MULU.W D3,D6
    0xE25E,                  // 103E ROR.W #1,D6
    0x4E75,                  // 1040 RTS
};

}  // namespace

int main() {
    Ram ram;
    for (size_t i = 0; i < sizeof kProgram / sizeof kProgram[0]; ++i)
        write16(&ram, 0x1000 + 2 * i, kProgram[i]);
    write32(&ram, 0, 0xF000);  // reset stack pointer
    write32(&ram, 4, 0x1000);  // reset PC

    cpu68k::M68kCore core;
    cpu68k::M68kBus bus;
    bus.context = &ram;
    bus.read8 = read8;
    bus.read16 = read16;
    bus.read32 = read32;
    bus.write8 = write8;
    bus.write16 = write16;
    bus.write32 = write32;
    bus.window = ram.bytes.data();
    bus.window_base = 0;
    bus.window_size = static_cast<uint32_t>(ram.bytes.size());
    core.set_bus(bus);
    core.select_cpu_type(cpu68k::kCpuType68000);
    core.pulse_reset();

    // Several rounds of machine slices; the fastest round is reported, since the figure is
    // meant to show the core's speed, not the load of a shared machine.
    constexpr int kRounds = 25;
    constexpr int kSlicesPerRound = 100;
    constexpr int32_t kSliceCycles = 240000;
    double best_instructions = 0, best_cycles = 0;
    for (int round = 0; round < kRounds; ++round) {
        uint64_t instructions = 0, cycles = 0;
        auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSlicesPerRound; ++s) {
            core.cycles_remaining += kSliceCycles;
            int32_t before = core.cycles_remaining;
            while (core.cycles_remaining > 0) {
                core.step();
                ++instructions;
            }
            cycles += static_cast<uint64_t>(before - core.cycles_remaining);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (instructions / seconds > best_instructions) {
            best_instructions = instructions / seconds;
            best_cycles = cycles / seconds;
        }
    }
    std::printf("cpu68k interpreter: %.1f M instructions/s\n", best_instructions / 1e6);
    std::printf("cpu68k interpreter: %.1f M cycles/s\n", best_cycles / 1e6);
    return core.state.regs[0] == 0xDEADBEEF;  // keeps the work observable
}
