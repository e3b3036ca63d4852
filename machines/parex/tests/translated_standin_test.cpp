// The stand-in translated into one function with the unit's own description against the
// fallback-only run: the same machine after every step of a power-on and a game (registers,
// cycles, RAM, IRQ window, nodes, output latch, LED on-times), and the same answers to a UCI
// game; only the interpreter's counters differ.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machines/parex/game.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"
#include "machines/parex/power_on.h"
#include "machines/parex/run_until.h"
#include "machines/parex/tests/pa_session.h"
#if PAREX_STANDIN_TRANSLATED
#include "parex_standin_onefn.h"
#endif

namespace brisel::parex::test {
namespace {

// What both runs must agree on at one step. The interpreter's passage count is left out because it
// differs by design. RAM is kept as a hash, so a mismatch shows that RAM differs but not where.
struct State {
    cpu65::Cpu65Registers cpu;
    uint64_t ram_hash, irq_window, nodes;
    uint8_t out_latch;
    uint64_t led[16];
    bool operator==(const State& o) const {
        // Field by field: the registers' record has padding.
        return cpu.a == o.cpu.a && cpu.x == o.cpu.x && cpu.y == o.cpu.y && cpu.s == o.cpu.s &&
               cpu.p == o.cpu.p && cpu.pc == o.cpu.pc && cpu.cycles == o.cpu.cycles &&
               ram_hash == o.ram_hash && irq_window == o.irq_window && nodes == o.nodes &&
               out_latch == o.out_latch && std::memcmp(led, o.led, sizeof led) == 0;
    }
};

State state() {
    const ParexMachine& m = parex_machine();
    State s{};
    s.cpu = cpu65::cpu65_save_registers(m.core.cpu);
    uint64_t h = 1469598103934665603ULL;
    // Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
    // their values.
    for (int i = 0; i < kRamSize; ++i) h = (h ^ m.mem[i]) * 1099511628211ULL;
    s.ram_hash = h;
    s.irq_window = m.irq_window;
    s.nodes = m.nodes;
    s.out_latch = m.io.out_latch;
    std::memcpy(s.led, m.io.led_on_time, sizeof s.led);
    return s;
}

// Power-on, a game entered under option C, the search, the forced move read from the LEDs.
std::vector<State> scenario(ParexRunFn run) {
    install_stand_in(kStandIn0);
    parex_set_other_image_run(run);
    parex_front_reset();
    // The node counter is not restarted between scenarios; each state stores its distance from
    // this base, or the second run could never equal the first.
    const uint64_t nodes = parex_machine().nodes;
    std::vector<State> states;
    auto note = [&] {
        State s = state();
        s.nodes -= nodes;
        states.push_back(s);
    };
    // A failed power-on returns an empty list, which the caller's check for 15 states reports.
    if (!parex_start()) return states;
    note();
    parex_set_option_c(1);
    note();
    for (const char* text : {"e2e4", "e7e5", "g1f3"}) {
        toolkit::RulesMove move{};
        // The text is looked up on the record's board, and the pieces are moved while the record
        // still holds the position before the move; the record advances only afterwards, ready for
        // the next text.
        toolkit::rules_find_move(&parex_unit().record.board, text, &move);
        parex_move_piece(move);
        parex_unit().game_record_move(&move);
        note();
    }
    parex_set_option_c(0);
    // The first MOVE starts the search, which gets four scans of 2 * 250 ms, two machine seconds.
    // The second MOVE, further down, forces the answer.
    parex_press_key(kKeyMove);
    for (int i = 0; i < 4; ++i) {
        parex_scan_leds(2, 250.0);
        note();
    }
    parex_press_key(kKeyMove);
    for (int i = 0; i < 3; ++i) {
        const LedScan s = parex_scan_leds(2, 250.0);
        note();
        const int sq = parex_lit_square(scan_byte(s, 0), scan_byte(s, 1));
        // A scan without exactly one lit square presses nothing, but a state is noted either way.
        // The total thus stays 1 + 1 + 3 + 4 + 6 = 15 on each path.
        if (sq >= 0) parex_press_square(sq);
        note();
    }
    install_stand_in(nullptr);
    parex_set_other_image_run(nullptr);
    return states;
}

TEST(ParexTranslatedStandIn, SameMachineAfterEveryStep) {
#if PAREX_STANDIN_TRANSLATED
    const std::vector<State> fallback = scenario(nullptr);
    // Read between the two scenarios, so that the translated run's own passages can be separated
    // by subtraction at the end.
    const uint64_t passages = parex_machine().interp_passages;
    const std::vector<State> translated = scenario(standin::parex_run_standin);
    ASSERT_EQ(fallback.size(), 15u) << "the stand-in did not power on";
    // Must hold before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(translated.size(), fallback.size());
    for (size_t i = 0; i < fallback.size(); ++i) EXPECT_TRUE(translated[i] == fallback[i]) << "step " << i;
    // Two runs that never searched would also be equal; a node count above zero rules that out.
    EXPECT_GT(fallback.back().nodes, 0u);
    // The translated run left little to the fallback loop.
    EXPECT_LT(parex_machine().interp_passages - passages, passages / 4);
#else
    GTEST_SKIP() << "no translator for this build";
#endif
}

std::vector<std::string> game(ParexRunFn run) {
    // Chosen before the session starts, so that its power-on already goes through this run
    // function.
    parex_set_other_image_run(run);
    std::vector<std::string> answers;
    {
        // The inner scope ends the session before the run function is taken away below.
        UciSession s(kStandIn0);
        s.send("isready");
        s.wait_for("readyok");
        // The first two positions each add one move to the game held. The third goes three moves
        // past the four held, and the last starts afresh, so the positions have to be set up
        // again.
        for (const char* position :
             {"position startpos moves e2e4", "position startpos moves e2e4 e7e5 g1f3",
              "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 d2d3", "position startpos"})
            answers.push_back(go_and_wait(s, position, "go movetime 800"));
        s.finish();
    }
    parex_set_other_image_run(nullptr);
    return answers;
}

TEST(ParexTranslatedStandIn, SameBestmovesInAUciGame) {
#if PAREX_STANDIN_TRANSLATED
    const std::vector<std::string> translated = game(standin::parex_run_standin);
    EXPECT_EQ(translated, game(nullptr));
    EXPECT_EQ(translated,
              (std::vector<std::string>{"bestmove e7e5", "bestmove g8f6", "bestmove e8g8", "bestmove e2e4"}));
#else
    GTEST_SKIP() << "no translator for this build";
#endif
}

}  // namespace
}  // namespace brisel::parex::test
