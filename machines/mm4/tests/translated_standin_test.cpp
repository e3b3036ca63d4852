// The stand-in firmware translated with the MM IV's description against the interpreter:
// the same power-on, key presses and moves, run in random slices, compared at every return
// of run until (RAM, registers, cycles, NMI timing, devices, node count).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "machines/mm4/firmware.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/power_on.h"
#include "machines/mm4/run_loop.h"
#include "machines/mm4/tests/standin_images.h"
#include "machines/mm4/tests/standin_table.h"

namespace brisel::mm4 {
namespace {

uint64_t g_nodes_at_start = 0;  // the counters run on across power-ons

// Everything the machine holds that the two runs must agree on, flattened.
std::vector<uint8_t> machine_state() {
    const Mm4Machine& m = mm4_machine();
    std::vector<uint8_t> s(m.block.memory, m.block.memory + 0x2000);
    const cpu65::Cpu65Block& c = m.core.cpu;
    const uint8_t regs[5] = {c.A, c.X, c.Y, c.S, static_cast<uint8_t>(c.P | 0x30)};
    s.insert(s.end(), regs, regs + 5);
    auto word = [&s](uint64_t v) {
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    word(c.PC);
    word(c.cycles);
    word(m.nmi.next_nmi);
    word(m.nmi.node_counter - g_nodes_at_start);
    const uint8_t* io = reinterpret_cast<const uint8_t*>(&m.io);
    s.insert(s.end(), io, io + sizeof m.io);
    return s;
}

// Power-on, then a game's worth of front-end actions, each followed by random slices.
std::vector<std::vector<uint8_t>> play_script(uint64_t seed) {
    std::vector<std::vector<uint8_t>> states;
    std::mt19937_64 rng(seed);
    auto slices = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const uint64_t pick = rng() % 8;
            const uint64_t len = pick == 0   ? 1 + rng() % 8
                                 : pick == 7 ? 1 + rng() % 200000
                                             : 1 + rng() % 9000;
            mm4_run_for(len);
            states.push_back(machine_state());
        }
    };
    mm4_front_reset();
    g_nodes_at_start = mm4_machine().nmi.node_counter;
    EXPECT_EQ(mm4_start(), 1);
    states.push_back(machine_state());
    slices(200);
    const char* moves[] = {"e2e4", "g1f3"};
    for (const char* text : moves) {
        toolkit::RulesMove move{};
        EXPECT_EQ(toolkit::rules_find_move(&mm4_game().board, text, &move), 1) << text;
        mm4_enter_move(move, kTakenByDisplay);
        states.push_back(machine_state());
        slices(400);  // the search, node after node
        mm4_press_key(kKeyEnt);
        toolkit::RulesMove reply{};
        if (mm4_read_move(&reply)) {
            mm4_move_piece(reply);
            mm4_io().game_record_move(&reply);
        }
        states.push_back(machine_state());
        slices(100);
    }
    return states;
}

TEST(Mm4TranslatedStandIn, MatchesTheInterpreterAtEveryReturnOfRunUntil) {
    mm4_install_stand_in_firmware(test::kStandIn0);
    test::use_translated_standin(false);
    const uint64_t interpreted_before = mm4_machine().nmi.interp_passages;
    const std::vector<std::vector<uint8_t>> interpreted = play_script(5);
    EXPECT_GT(mm4_machine().nmi.interp_passages, interpreted_before);
    test::use_translated_standin(true);
    EXPECT_GT(mm4_translated_entries(), 500u);
    const uint64_t passages = mm4_machine().nmi.interp_passages;
    const std::vector<std::vector<uint8_t>> translated = play_script(5);
    test::use_translated_standin(false);
    mm4_install_stand_in_firmware(nullptr);
    ASSERT_EQ(translated.size(), interpreted.size());
    for (size_t i = 0; i < translated.size(); ++i) {
        if (translated[i] != interpreted[i]) {
            size_t k = 0;
            while (translated[i][k] == interpreted[i][k]) ++k;
            ADD_FAILURE() << "state " << i << " differs at byte " << k << ": translated "
                          << int(translated[i][k]) << ", interpreted " << int(interpreted[i][k]);
            break;
        }
    }
    // Translated, the run loop interpreted next to nothing: the hand-backs are forced steps.
    EXPECT_LT(mm4_machine().nmi.interp_passages - passages, 1000u);
}

}  // namespace
}  // namespace brisel::mm4
