// The stand-in firmware translated with the Modena's description against the interpreter:
// the same power-on, presses and moves, run in random slices, compared at every return of
// run until (RAM, registers, cycles, NMI timing, devices, node count). The stand-in holds
// the forms the Modena's translation adds: its node block at 0x91D2 (the bus read
// LDA $7FF1,X into ROM, the pointer read SBC ($46),Y), BRA, BIT, STZ, TSB, TRB, LSR abs,X,
// BVC, BVS, a pointer read of 0x7000 (handed back) and of ROM (kept), and JMP (abs,X)
// through ROM tables, one of them into untranslated code.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "machines/modena/firmware.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/power_on.h"
#include "machines/modena/run_loop.h"
#include "machines/modena/tests/standin_images.h"
#include "machines/modena/tests/standin_table.h"

namespace brisel::modena {
namespace {

uint64_t g_nodes_at_start = 0;  // the counters run on across power-ons

// Everything the machine holds that the two runs must agree on, flattened.
std::vector<uint8_t> machine_state() {
    const ModMachine& m = mod_machine();
    std::vector<uint8_t> s(m.block.memory, m.block.memory + kRamSize);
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
    word(m.io.lcd_register);
    const uint8_t io[4] = {m.io.lcd_polarity, m.io.control_latch, m.io.column_byte, m.io.key_byte};
    s.insert(s.end(), io, io + 4);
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
            mod_run_for(len);
            states.push_back(machine_state());
        }
    };
    mod_front_reset();
    g_nodes_at_start = mod_machine().nmi.node_counter;
    EXPECT_EQ(mod_start(), 1);
    states.push_back(machine_state());
    slices(200);
    for (const char* text : {"e2e4", "g1f3"}) {
        toolkit::RulesMove move{};
        EXPECT_EQ(toolkit::rules_find_move(&mod_game().board, text, &move), 1) << text;
        mod_enter_move(move, 1);
        states.push_back(machine_state());
        slices(400);  // the search, node after node
        mod_press_key(kKeyEnt);
        toolkit::RulesMove reply{};
        if (mod_read_move(&reply)) {
            const toolkit::RulesBoard before = mod_game().board;
            mod_move_piece(before, reply, 1);
            mod_io().game_record_move(&reply);
        }
        states.push_back(machine_state());
        slices(100);
    }
    // The level mode's keys go through the table into the untranslated routine.
    mod_press_key(kKeyLevel);
    mod_press_key(kKeyConfirm);
    states.push_back(machine_state());
    slices(50);
    return states;
}

TEST(ModTranslatedStandIn, MatchesTheInterpreterAtEveryReturnOfRunUntil) {
    mod_install_stand_in_firmware(test::kStandIn0);
    test::use_translated_standin(false);
    const uint64_t interpreted_before = mod_machine().nmi.interp_passages;
    const std::vector<std::vector<uint8_t>> interpreted = play_script(5);
    const uint64_t interpreted_passages = mod_machine().nmi.interp_passages - interpreted_before;
    EXPECT_GT(interpreted_passages, 0u);
    test::use_translated_standin(true);
    EXPECT_GT(mod_translated_entries(), 500u);
    const uint64_t passages = mod_machine().nmi.interp_passages;
    const std::vector<std::vector<uint8_t>> translated = play_script(5);
    const uint64_t translated_passages = mod_machine().nmi.interp_passages - passages;
    test::use_translated_standin(false);
    mod_install_stand_in_firmware(nullptr);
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
    // Translated, the run loop interprets only the untranslated routine: the hand-backs
    // (the key read of every NMI) are forced steps.
    EXPECT_GT(translated_passages, 0u);
    EXPECT_LT(translated_passages * 100, interpreted_passages);
}

}  // namespace
}  // namespace brisel::modena
