// The Corona unit run on the stand-in firmware translated with the Corona's own description
// (both banks), against the same machine interpreted: at every return of run until, with
// slices of varied lengths and keys and sensors changed at fixed cycles after a power-on
// (itself compared at its end), memory, registers,
// cycles, the tick state, the bank, the devices and the node count must be equal. Then a
// short game through the unit's UCI streams must give the same moves either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/power_on.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/tests/cor_session.h"
#include "machines/corona/tests/standin_tables.h"
#include "toolkit/rules.h"

namespace brisel::corona::test {
namespace {

// The machine state compared at every return.
struct Snapshot {
    uint64_t ram;  // a hash of the 8 KB of RAM
    uint8_t a, x, y, s, p;
    uint16_t pc;
    uint64_t cycles, tick_count, next_tick, irq_pending, nodes, bank_switches;
    uint8_t bank;
    CorIo io;
    bool operator==(const Snapshot& o) const {
        return ram == o.ram && a == o.a && x == o.x && y == o.y && s == o.s && p == o.p && pc == o.pc &&
               cycles == o.cycles && tick_count == o.tick_count && next_tick == o.next_tick &&
               irq_pending == o.irq_pending && nodes == o.nodes && bank_switches == o.bank_switches &&
               bank == o.bank && std::memcmp(&io, &o.io, sizeof io) == 0;
    }
};

Snapshot take(uint64_t nodes0, uint64_t switches0) {
    const CorMachine& m = cor_machine();
    Snapshot s{};
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a over 64-bit words
    for (uint32_t a = 0; a < kRamSize; a += 8) {
        uint64_t w = 0;
        std::memcpy(&w, m.block.memory + a, 8);
        h = (h ^ w) * 0x100000001B3ull;
    }
    s.ram = h;
    const cpu65::Cpu65Block& c = m.core.cpu;
    s.a = c.A, s.x = c.X, s.y = c.Y, s.s = c.S, s.p = c.P, s.pc = c.PC, s.cycles = c.cycles;
    s.tick_count = m.tick_count;
    s.next_tick = m.next_tick;
    s.irq_pending = m.block.irq_pending;
    s.nodes = m.node_counter - nodes0;
    s.bank_switches = m.bank_switches - switches0;
    s.bank = m.bank;
    s.io = m.io;
    return s;
}

// What the front end does at fixed machine times after the power-on: PLAY (a search), PLAY
// again after 1.5 s (the move), and the move played on the sensors (a2a3, the stand-in's
// first move), a level display opened and closed meanwhile.
struct Event {
    uint64_t cycle;  // after the power-on
    int row;         // a key row, or -1 for the sensors (a2 to a3)
    uint8_t value;   // the row's keys
};
std::vector<Event> events() {
    std::vector<Event> e;
    uint64_t t = 100000;
    auto press = [&](int row, uint8_t value) {
        e.push_back({t, row, value});
        e.push_back({t + 750000, row, 0});
        t += 2250000;
    };
    press(4, 1);
    t += 7500000;
    press(4, 1);
    e.push_back({t, -1, 0});
    t += 3000000;
    press(0, 2);
    press(5, 1);
    press(7, 4);
    return e;
}

struct MachineRun {
    Snapshot after_power_on;
    std::vector<Snapshot> returns;
    uint64_t passages = 0;
    uint8_t state_at_end = 0;
};

MachineRun run_machine(bool translated, uint32_t seed, uint64_t max_slice) {
    use_standin_tables(translated);
    cor_install_stand_in_firmware(kStandIn0);
    cor_front_reset();
    CorMachine& m = cor_machine();
    const uint64_t nodes0 = m.node_counter, switches0 = m.bank_switches;
    MachineRun run;
    if (!cor_start()) return run;
    run.after_power_on = take(nodes0, switches0);
    const uint64_t passages0 = m.passage_counter;
    const uint64_t c0 = m.core.cpu.cycles;
    const std::vector<Event> plan = events();
    const uint64_t end = c0 + plan.back().cycle + 2000000;
    std::mt19937_64 rng(seed);
    size_t next = 0;
    while (m.core.cpu.cycles < end) {
        while (next < plan.size() && m.core.cpu.cycles >= c0 + plan[next].cycle) {
            const Event& e = plan[next++];
            if (e.row >= 0) {
                m.io.key_rows[e.row] = e.value;
            } else {
                m.io.sensors[0] = static_cast<uint8_t>((m.io.sensors[0] & ~0x02) | 0x04);  // a2 to a3
            }
        }
        const uint64_t slice = rng() % 8 == 0 ? max_slice : 1 + rng() % max_slice;
        cor_run_until(m.core.cpu.cycles + slice);
        run.returns.push_back(take(nodes0, switches0));
    }
    run.passages = m.passage_counter - passages0;
    run.state_at_end = m.block.memory[0x09CB];
    cor_install_stand_in_firmware(nullptr);
    return run;
}

struct DifferentialCase {
    const char* name;
    uint32_t seed;
    uint64_t max_slice;
};

class CoronaTranslatedStandIn : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(CoronaTranslatedStandIn, EqualsTheInterpreterAtEveryReturn) {
    const DifferentialCase& c = GetParam();
    const MachineRun interpreted = run_machine(false, c.seed, c.max_slice);
    const MachineRun translated = run_machine(true, c.seed, c.max_slice);
    ASSERT_FALSE(interpreted.returns.empty()) << "the stand-in should have powered on";
    ASSERT_TRUE(interpreted.after_power_on == translated.after_power_on) << "the power-ons differ";
    const Snapshot& last = interpreted.returns.back();
    ASSERT_GT(last.nodes, 1000u) << "the stand-in should have searched";
    ASSERT_GT(last.bank_switches, 1000u) << "each node calls bank 1";
    ASSERT_EQ(interpreted.state_at_end, 0) << "the stand-in should have moved and seen its move played";
    ASSERT_EQ(translated.returns.size(), interpreted.returns.size());
    for (size_t i = 0; i < interpreted.returns.size(); ++i) {
        const Snapshot& a = interpreted.returns[i];
        const Snapshot& b = translated.returns[i];
        ASSERT_TRUE(a == b) << "return " << i << ": cycles " << a.cycles << " / " << b.cycles << ", PC "
                            << a.pc << " / " << b.pc << ", bank " << int{a.bank} << " / " << int{b.bank}
                            << ", nodes " << a.nodes << " / " << b.nodes << ", RAM "
                            << (a.ram == b.ram ? "equal" : "differs");
    }
    EXPECT_LT(translated.passages * 4, interpreted.passages) << translated_entries() << " translated entries";
    use_standin_tables(false);
}

INSTANTIATE_TEST_SUITE_P(Slices, CoronaTranslatedStandIn,
                         ::testing::Values(DifferentialCase{"Short", 1, 150},
                                           DifferentialCase{"Medium", 2, 5000},
                                           DifferentialCase{"Long", 3, 400000}),
                         [](const ::testing::TestParamInfo<DifferentialCase>& info) {
                             return std::string(info.param.name);
                         });

// A short game through the unit's streams: the same moves translated as interpreted.
std::vector<std::string> play_game(bool translated) {
    use_standin_tables(translated);
    UciSession s(kStandIn0);
    const std::vector<std::string> moves = machines::testing::play_against_fixed_replies(s, 300);
    use_standin_tables(false);
    return moves;
}

TEST(CoronaTranslatedStandInGame, SameBestMovesAsInterpreted) {
    const std::vector<std::string> interpreted = play_game(false);
    const std::vector<std::string> translated = play_game(true);
    ASSERT_EQ(interpreted.size(), 3u);
    EXPECT_EQ(interpreted[0], "bestmove a2a3");
    EXPECT_EQ(translated, interpreted);
}

}  // namespace
}  // namespace brisel::corona::test
