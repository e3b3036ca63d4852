// The Victoria unit run on the stand-in firmware translated with the Victoria's own
// description, against the same machine interpreted: at every return of run until, with
// slices of varied lengths and key presses at fixed cycles, memory, registers, cycles, the
// tick state, the LEDs and the node count must be equal. Then a short game through the
// unit's UCI streams must give the same moves either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machines/victoria/machine.h"
#include "machines/victoria/run_loop.h"
#include "machines/victoria/tests/vic_session.h"
#include "machines/victoria/tests/standin_tables.h"

namespace brisel::victoria::test {
namespace {

using Table = StandInTable;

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

Snapshot take(uint64_t nodes_at_start) {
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
constexpr KeyEvent kEvents[] = {
    {cycles_of_ms(300), 1, 0x40},  {cycles_of_ms(400), 1, 0x00},  {cycles_of_ms(1200), 0, 0x02},
    {cycles_of_ms(1300), 0, 0x00}, {cycles_of_ms(1700), 1, 0x80}, {cycles_of_ms(1800), 1, 0x00},
};
constexpr uint64_t kRunCycles = cycles_of_ms(2500);

struct MachineRun {
    std::vector<Snapshot> returns;
    uint64_t passages = 0;
    uint8_t moves = 0;  // the stand-in's count of its own moves
};

// Power-on, start position on the sensors, then run until with slices from the seed.
MachineRun run_machine(Table table, uint32_t seed, uint64_t max_slice) {
    use_standin_table(table);
    VicMachine& m = vic_machine();
    vic_hardware_reset(kStandIn0);
    std::memset(m.io.sensors, 0xC3, sizeof m.io.sensors);
    const uint64_t nodes0 = m.node_counter;
    const uint64_t passages0 = m.passage_counter;
    std::mt19937_64 rng(seed);
    MachineRun run;
    size_t next_event = 0;
    while (m.core.cpu.cycles < kRunCycles) {
        while (next_event < std::size(kEvents) && m.core.cpu.cycles >= kEvents[next_event].cycle) {
            m.io.key_lines[kEvents[next_event].line] = kEvents[next_event].keys;
            ++next_event;
        }
        // Mostly short slices, with now and then one of the longest.
        const uint64_t slice = rng() % 8 == 0 ? max_slice : 1 + rng() % max_slice;
        vic_run_until(m.core.cpu.cycles + slice);
        run.returns.push_back(take(nodes0));
    }
    run.passages = m.passage_counter - passages0;
    run.moves = m.block.memory[0x05FF];
    return run;
}

struct DifferentialCase {
    const char* name;
    Table table;
    uint32_t seed;
    uint64_t max_slice;
};

class VictoriaTranslatedStandIn : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(VictoriaTranslatedStandIn, EqualsTheInterpreterAtEveryReturn) {
    const DifferentialCase& c = GetParam();
    const MachineRun interpreted = run_machine(Table::Interpreted, c.seed, c.max_slice);
    const MachineRun translated = run_machine(c.table, c.seed, c.max_slice);
    ASSERT_GT(interpreted.returns.back().nodes, 1000u) << "the stand-in should have searched";
    ASSERT_EQ(interpreted.moves, 1) << "the stand-in should have moved once";
    ASSERT_EQ(translated.returns.size(), interpreted.returns.size());
    for (size_t i = 0; i < interpreted.returns.size(); ++i) {
        const Snapshot& a = interpreted.returns[i];
        const Snapshot& b = translated.returns[i];
        ASSERT_TRUE(a == b) << "return " << i << ": cycles " << a.cpu.cycles << " / " << b.cpu.cycles
                            << ", PC " << a.cpu.PC << " / " << b.cpu.PC << ", P " << int{a.cpu.P} << " / "
                            << int{b.cpu.P} << ", nodes " << a.nodes << " / " << b.nodes << ", RAM "
                            << (a.ram == b.ram ? "equal" : "differs");
    }
    // The translation did run: most instructions no longer reach the interpreter.
    EXPECT_LT(translated.passages * 4, interpreted.passages) << translated_entries() << " translated entries";
}

INSTANTIATE_TEST_SUITE_P(Slices, VictoriaTranslatedStandIn,
                         ::testing::Values(DifferentialCase{"NmosShort", Table::Nmos, 1, 150},
                                           DifferentialCase{"NmosMedium", Table::Nmos, 2, 5000},
                                           DifferentialCase{"NmosLong", Table::Nmos, 3, 400000},
                                           DifferentialCase{"CmosShort", Table::Cmos, 4, 150},
                                           DifferentialCase{"CmosMedium", Table::Cmos, 5, 5000},
                                           DifferentialCase{"CmosLong", Table::Cmos, 6, 400000}),
                         [](const ::testing::TestParamInfo<DifferentialCase>& info) {
                             return std::string(info.param.name);
                         });

// A short game through the unit's streams: the same moves translated as interpreted.
std::vector<std::string> play_game(Table table) {
    use_standin_table(table);
    UciSession s(kStandIn0);
    return machines::testing::play_against_fixed_replies(s, 200);
}

TEST(VictoriaTranslatedStandInGame, SameBestMovesAsInterpreted) {
    const std::vector<std::string> interpreted = play_game(Table::Interpreted);
    const std::vector<std::string> translated = play_game(Table::Cmos);
    ASSERT_EQ(interpreted.size(), 3u);
    EXPECT_EQ(interpreted[0], "bestmove b1c3");
    EXPECT_EQ(translated, interpreted);
    use_standin_table(Table::Interpreted);
}

}  // namespace
}  // namespace brisel::victoria::test
