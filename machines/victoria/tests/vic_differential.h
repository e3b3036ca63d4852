// The Victoria run from power-on in slices of random lengths, with key presses at fixed
// cycles, and the machine state taken at every return of run until: two such runs of one
// image, translated and interpreted, must be equal at every return.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "machines/victoria/machine.h"
#include "machines/victoria/run_loop.h"

namespace brisel::victoria::test {

// The machine state compared at every return.
struct Snapshot {
    uint64_t ram;  // a hash of the 4 KB of RAM: hundreds of thousands of returns are kept
    cpu65::Cpu65Block cpu;
    uint64_t tick_count, next_tick, irq_pending, nodes;
    uint8_t column_latch;
    std::array<uint8_t, kLedColumns> leds;
    bool operator==(const Snapshot& o) const {
        // Field by field: the processor block has padding, and extra_cycles is the
        // interpreter's scratch within one instruction.
        const bool same_cpu = cpu.A == o.cpu.A && cpu.X == o.cpu.X && cpu.Y == o.cpu.Y && cpu.S == o.cpu.S &&
                              cpu.P == o.cpu.P && cpu.PC == o.cpu.PC && cpu.cycles == o.cpu.cycles;
        return same_cpu && ram == o.ram && tick_count == o.tick_count && next_tick == o.next_tick &&
               irq_pending == o.irq_pending && nodes == o.nodes && column_latch == o.column_latch &&
               leds == o.leds;
    }
};

inline Snapshot take_snapshot(uint64_t nodes_at_start) {
    const VicMachine& m = vic_machine();
    Snapshot s{};
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
    for (uint32_t a = 0; a < kRamSize; ++a) h = (h ^ m.block.memory[a]) * 0x100000001B3ull;
    s.ram = h;
    s.cpu = m.core.cpu;
    s.tick_count = m.tick_count;
    s.next_tick = m.next_tick;
    s.irq_pending = m.block.irq_pending;
    s.nodes = m.node_counter - nodes_at_start;
    s.column_latch = m.io.column_latch;
    std::memcpy(s.leds.data(), m.io.leds, sizeof m.io.leds);
    return s;
}

// Key presses at fixed cycles: White's colour key starts a search, Stop makes the move.
struct KeyEvent {
    uint64_t cycle;
    int line;
    uint8_t keys;
};
inline constexpr KeyEvent kKeyEvents[] = {
    {cycles_of_ms(300), 1, 0x40},  {cycles_of_ms(400), 1, 0x00},  {cycles_of_ms(1200), 0, 0x02},
    {cycles_of_ms(1300), 0, 0x00}, {cycles_of_ms(1700), 1, 0x80}, {cycles_of_ms(1800), 1, 0x00},
};
inline constexpr uint64_t kDifferentialRunCycles = cycles_of_ms(2500);

struct MachineRun {
    std::vector<Snapshot> returns;
    uint64_t passages = 0;  // instructions the interpreter ran
};

// Power-on with the image, then prepare() (which chooses the table), the start position on
// the sensors, then run until with slices from the seed.
template <class Prepare>
MachineRun run_differential(const uint8_t* image, Prepare prepare, uint32_t seed, uint64_t max_slice) {
    VicMachine& m = vic_machine();
    vic_hardware_reset(image);
    prepare();
    std::memset(m.io.sensors, 0xC3, sizeof m.io.sensors);
    const uint64_t nodes0 = m.node_counter;
    const uint64_t passages0 = m.passage_counter;
    std::mt19937_64 rng(seed);
    MachineRun run;
    size_t next_event = 0;
    while (m.core.cpu.cycles < kDifferentialRunCycles) {
        while (next_event < std::size(kKeyEvents) && m.core.cpu.cycles >= kKeyEvents[next_event].cycle) {
            m.io.key_lines[kKeyEvents[next_event].line] = kKeyEvents[next_event].keys;
            ++next_event;
        }
        // Mostly short slices, with now and then one of the longest.
        const uint64_t slice = rng() % 8 == 0 ? max_slice : 1 + rng() % max_slice;
        vic_run_until(m.core.cpu.cycles + slice);
        run.returns.push_back(take_snapshot(nodes0));
    }
    run.passages = m.passage_counter - passages0;
    return run;
}

// "" when the two runs are equal at every return, else where and how they first differ.
inline std::string first_difference(const MachineRun& interpreted, const MachineRun& translated) {
    if (translated.returns.size() != interpreted.returns.size())
        return std::to_string(translated.returns.size()) + " returns translated, " +
               std::to_string(interpreted.returns.size()) + " interpreted";
    for (size_t i = 0; i < interpreted.returns.size(); ++i) {
        const Snapshot& a = interpreted.returns[i];
        const Snapshot& b = translated.returns[i];
        if (a == b) continue;
        return "return " + std::to_string(i) + ": cycles " + std::to_string(a.cpu.cycles) + " / " +
               std::to_string(b.cpu.cycles) + ", PC " + std::to_string(a.cpu.PC) + " / " +
               std::to_string(b.cpu.PC) + ", P " + std::to_string(a.cpu.P) + " / " + std::to_string(b.cpu.P) +
               ", nodes " + std::to_string(a.nodes) + " / " + std::to_string(b.nodes) + ", RAM " +
               (a.ram == b.ram ? "equal" : "differs");
    }
    return "";
}

}  // namespace brisel::victoria::test
