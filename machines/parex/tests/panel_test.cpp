// The operator actions on a bare machine (a ROM that only loops): the presses of a move
// with its castling rook, its pawn taken en passant and its promotion key; the firmware's
// board against the FEN's; the preparation's bounds (300 s, stop, deadline, due time) and the
// run callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machines/common/real_clock.h"
#include "toolkit/fen.h"
#include "machines/parex/game.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"
#include "machines/parex/run_until.h"

namespace brisel::parex::test {
namespace {

void bare_machine() {
    ParexMachine& m = parex_machine();
    std::memset(m.mem + kRomFirst, 0xEA, 0x8000);
    m.mem[0x8000] = 0x78;  // SEI; BRA *
    m.mem[0x8001] = 0x80;
    m.mem[0x8002] = 0xFE;
    m.mem[0xFFFC] = 0x00;
    m.mem[0xFFFD] = 0x80;
    parex_hardware_reset();
    parex_select_run(nullptr);
}

TEST(ParexPanel, PressesOfAMove) {
    struct Case {
        const char* fen;
        const char* move;
        std::vector<int> presses;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", {4, 6, 7, 5}},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", {60, 58, 56, 59}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", {36, 43, 35}},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", {48, 56, 0x100 + 0x04}},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", {12, 28}},
    };
    bare_machine();
    for (const Case& c : cases) {
        toolkit::RulesBoard board{};
        ASSERT_TRUE(toolkit::rules_read_fen_text(&board, c.fen, nullptr)) << c.fen;
        toolkit::game_record_reset(&parex_unit().record, &board);
        toolkit::RulesMove move{};
        ASSERT_TRUE(toolkit::rules_find_move(&board, c.move, &move)) << c.move;
        std::vector<int> log;
        parex_attach_press_log(&log);
        const uint64_t before = parex_machine().core.cpu.cycles;
        parex_move_piece(move);
        parex_attach_press_log(nullptr);
        EXPECT_EQ(log, c.presses) << c.move;
        EXPECT_GE(parex_machine().core.cpu.cycles - before, 2'500'000u * c.presses.size()) << c.move;
        EXPECT_EQ(parex_machine().io.pressed_square, -1);
        EXPECT_EQ(parex_machine().io.fkeys, 0);
    }
}

TEST(ParexPanel, MachineBoardAgainstTheFen) {
    bare_machine();
    ParexMachine& m = parex_machine();
    ParexPosition& p = parex_received();
    toolkit::RulesBoard& e = p.fen_board;
    e = toolkit::RulesBoard{};
    e.squares[4] = 6;    // white king e1
    e.squares[60] = -6;  // black king e8
    auto set_up = [&] {
        for (int r = 0; r < 8; ++r)
            for (int f = 0; f < 8; ++f) m.mem[kBoardRam + 16 * r + f] = 0x80;
        m.mem[kBoardRam + 4] = 0;     // index 0
        m.mem[kBoardRam + 0x74] = 1;  // index 1
        m.mem[kPieceList + 0] = 4;    // white king
        m.mem[kPieceList + 1] = 5;    // black king
    };
    set_up();
    EXPECT_EQ(parex_check_machine_board(), 1);
    struct Case {
        const char* what;
        uint16_t address;
        uint8_t value;
    };
    const Case cases[] = {
        {"a piece byte not taken (0x20 or more)", kBoardRam + 4, 0x4F},
        {"a list entry above 11", kPieceList + 1, 12},
        {"the other colour's king", kPieceList + 1, 4},
        {"a byte on an empty square", kBoardRam + 0x33, 0x05},
    };
    for (const Case& c : cases) {
        set_up();
        m.mem[c.address] = c.value;
        EXPECT_EQ(parex_check_machine_board(), 0) << c.what;
    }
}

TEST(ParexPanel, PreparationBoundAndRunCallback) {
    bare_machine();
    ParexMachine& m = parex_machine();
    ParexPace& pace = parex_pace();
    parex_speed() = 0;
    parex_unit().answer_due = 0;
    parex_unit().stop_flag.store(0);  // a session before may have ended on a stop
    pace.search_deadline = machines::real_seconds() + 1000.0;
    pace.preparation_active = 1;
    pace.preparation_start = 10.0;
    m.core.cpu.cycles = 310 * kClockHz;  // exactly 300 s: goes on
    EXPECT_EQ(parex_preparation_check(), 0);
    EXPECT_EQ(parex_run_callback(), 0);
    m.core.cpu.cycles += 1;
    EXPECT_EQ(parex_preparation_check(), 1);
    EXPECT_EQ(pace.preparation_active, 0);
    EXPECT_DOUBLE_EQ(pace.machine_base, parex_machine_seconds());
    parex_unit().stop_flag.store(1);
    EXPECT_EQ(parex_run_callback(), 1);
    parex_unit().stop_flag.store(0);
    EXPECT_EQ(parex_run_callback(), 0);
    pace.search_deadline = machines::real_seconds();
    EXPECT_EQ(parex_run_callback(), 1);
}

// The preparation also ends, long before its 300 machine seconds, on a stop, at the
// search's deadline and when the answer is due: a short move's answer does not wait for it.
TEST(ParexPanel, PreparationEndsOnStopDeadlineAndDueTime) {
    struct Case {
        const char* what;
        int stop;
        double deadline_in, due_in;  // real seconds from now; due 0: none
        int callback;                // the run callback's answer then (1: the search moves)
    };
    const Case cases[] = {
        {"stop", 1, 1000.0, 0, 1},
        {"the search's deadline", 0, -0.001, 0, 1},
        {"the answer's due time", 0, 1000.0, -0.001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bare_machine();
        ParexMachine& m = parex_machine();
        ParexPace& pace = parex_pace();
        parex_speed() = 0;
        const double now = machines::real_seconds();
        pace.search_deadline = now + c.deadline_in;
        parex_unit().answer_due = c.due_in != 0 ? now + c.due_in : 0;
        parex_unit().stop_flag.store(c.stop);
        pace.preparation_active = 1;
        pace.preparation_start = 10.0;
        m.core.cpu.cycles = 20 * kClockHz;  // 10 s into the preparation
        EXPECT_EQ(parex_preparation_check(), 1);
        EXPECT_EQ(pace.preparation_active, 0);
        EXPECT_EQ(parex_run_callback(), c.callback);
        parex_unit().stop_flag.store(0);
        parex_unit().answer_due = 0;
    }
}

TEST(ParexPanel, PromotionKeysAndPieceBytes) {
    EXPECT_EQ(promotion_key(2), 0x04);
    EXPECT_EQ(promotion_key(3), 0x08);
    EXPECT_EQ(promotion_key(4), 0x10);
    EXPECT_EQ(promotion_key(5), 0x20);
    EXPECT_EQ(piece_byte(1), 0x40);
    EXPECT_EQ(piece_byte(-6), 0x5F);
    EXPECT_EQ(piece_byte(4), 0x4C);
}

}  // namespace
}  // namespace brisel::parex::test
