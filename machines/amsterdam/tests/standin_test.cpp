// The unit's machine operation on the stand-in firmware, interpreted: boot and the power-on
// snapshot, keys, the set-up mode, replay, moves on the sensor board (castling, en passant,
// promotion), the machine's search shown on its LCD and its move shown on its board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/display.h"
#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/operation.h"
#include "machines/amsterdam/pace.h"
#include "machines/amsterdam/play.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/run_time.h"
#include "machines/amsterdam/tests/standin.h"

namespace brisel::amsterdam::test {

void use_stand_in(const uint8_t* image, const AmsTranslation* translation) {
    ams_install_stand_in_firmware(image, translation);
    ams_power_on_forget();
}

namespace {

std::string lcd() {
    char text[5];
    ams_lcd_text(text);
    return text;
}

toolkit::RulesMove find(const char* text) {
    toolkit::RulesMove move{};
    EXPECT_EQ(toolkit::rules_find_move(&ams_unit().record.board, text, &move), 1) << text;
    return move;
}

// Enters a move on the sensors and in the record, as play does.
void enter(const char* text, int answer_promotion = 1) {
    toolkit::RulesMove move = find(text);
    int8_t before[64];
    std::memcpy(before, ams_unit().record.board.squares, 64);
    ams_enter_move(before, move, answer_promotion);
    ams_unit().game_record_move(&move);
}

bool machine_board_is_record() {
    int8_t squares[64];
    return ams_read_machine_board(squares) && std::memcmp(squares, ams_unit().record.board.squares, 64) == 0;
}

class AmsStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        use_stand_in(kStandIn0);
        ASSERT_EQ(ams_start(), 1);
    }
};

TEST_F(AmsStandIn, ColdBootTakes222SlicesAndAWarmStartNone) {
    EXPECT_EQ(lcd(), "PLAY");
    EXPECT_EQ(ams_run.cycles_granted, 53280000u);
    EXPECT_EQ(ams_memory[ams_offset(kLevelAddress)], 3);
    EXPECT_TRUE(machine_board_is_record());
    ams_press_key(kKeyPos);
    EXPECT_NE(lcd(), "PLAY");
    ASSERT_EQ(ams_start(), 1);
    EXPECT_EQ(lcd(), "PLAY");
    EXPECT_EQ(ams_run.cycles_granted, 53280000u);
    EXPECT_EQ(ams_unit().record.count, 0);
    EXPECT_EQ(ams_fe.ent_pending, 1);
}

TEST_F(AmsStandIn, SearchShownOnTheLcdThenItsMoveOnItsBoard) {
    uint64_t nodes = ams_run.node_counter;
    ams_press_key(kKeyEnt);
    AmsDisplayLine line;
    ams_display_reset(&line);
    for (int i = 0; i < 50; ++i) {
        ams_pace(20);
        char text[5];
        ams_lcd_text(text);
        ams_display_step(&line, text, ams_lcd_shown_register(), ams_unit().record.board,
                         ams_memory[ams_offset(kDepthAddress)]);
    }
    EXPECT_GT(ams_run.node_counter, nodes + 1000);
    ASSERT_EQ(line.pv_count, 1);
    EXPECT_STREQ(line.pv[0], "b1c3");
    EXPECT_EQ(line.score, 12);
    EXPECT_GE(line.depth, 2);

    ams_press_key(kKeyEnt);  // move now
    toolkit::RulesMove moves[toolkit::rules_move_list_room];
    int count = toolkit::rules_generate_moves(&ams_unit().record.board, moves);
    toolkit::RulesMove played{};
    EXPECT_EQ(ams_board_differs(moves, count, &played), 1);
    EXPECT_EQ(played, find("b1c3"));
    EXPECT_EQ(lcd(), "B1C3");
    std::memset(ams_devices.led_accumulator, 0, 8);
    ams_pace(200);
    EXPECT_NE(ams_devices.led_accumulator[0], 0);  // lit until its move is played

    enter("b1c3", 0);
    std::memset(ams_devices.led_accumulator, 0, 8);
    ams_pace(200);
    EXPECT_EQ(ams_devices.led_accumulator[0], 0);
    EXPECT_TRUE(machine_board_is_record());

    // The opponent's move is taken and the search starts again by itself.
    nodes = ams_run.node_counter;
    enter("e7e5");
    EXPECT_EQ(ams_board_matches(), 1);
    ams_pace(200);
    EXPECT_GT(ams_run.node_counter, nodes);
}

TEST_F(AmsStandIn, ReplayFollowsCastlingEnPassantAndPromotion) {
    ams_press_key(kKeyReplay);
    const char* kMoves[] = {"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "e7e6", "g1f3", "f8e7",
                            "f1e2", "e8g8", "e1g1", "b8c6", "d6c7", "a7a6", "c7d8q"};
    for (const char* m : kMoves) {
        enter(m);
        bool taken = false;
        for (int i = 0; i < 10 && !taken; ++i) {
            taken = machine_board_is_record();
            if (!taken) ams_pace(20);
        }
        ASSERT_TRUE(taken) << m;
        EXPECT_EQ(lcd().substr(0, 3), "MEM") << m;
    }
    ams_press_key(kKeyLeave);
    EXPECT_EQ(lcd(), "PLAY");
    // d5 is gone (en passant), the kings have castled, the queen stands on d8.
    int8_t squares[64];
    ASSERT_EQ(ams_read_machine_board(squares), 1);
    EXPECT_EQ(squares[35], 0);
    EXPECT_EQ(squares[6], toolkit::king);
    EXPECT_EQ(squares[5], toolkit::rook);
    EXPECT_EQ(squares[62], -toolkit::king);
    EXPECT_EQ(squares[59], toolkit::queen);
}

TEST_F(AmsStandIn, SetUpModeTakesAPosition) {
    toolkit::RulesBoard board{};
    board.squares[4] = toolkit::king;
    board.squares[12] = toolkit::pawn;
    board.squares[3] = toolkit::queen;
    board.squares[60] = -toolkit::king;
    board.squares[57] = -toolkit::knight;
    board.side = 0;
    board.ep_square = -1;
    EXPECT_EQ(ams_pos_set_up(board), 1);
    EXPECT_EQ(lcd(), "PLAY");
    int8_t squares[64];
    ASSERT_EQ(ams_read_machine_board(squares), 1);
    EXPECT_EQ(std::memcmp(squares, board.squares, 64), 0);

    // Black to move: ENT makes it search for Black; its knight jumps first.
    ams_unit().record.board = board;
    ams_press_key(kKeyEnt);
    ams_pace(200);
    ams_press_key(kKeyEnt);
    EXPECT_EQ(lcd(), "B8D7");

    use_stand_in(kStandIn2);
    ASSERT_EQ(ams_start(), 1);
    EXPECT_EQ(ams_pos_set_up(board), 0);
    EXPECT_EQ(ams_fe.game_synced, 0);
}

// A machine that moves by itself while the search is watched: whenever it shows its move,
// ENT is not pressed any more (the budget here is spent as soon as the search may be
// forced), so that the move counted stable is the one it plays. Its delays cover the
// shows before, across and after the earliest forcing time.
TEST_F(AmsStandIn, NoEntWhileTheMachineShowsItsMove) {
    use_stand_in(kStandIn5);
    constexpr uint32_t kSelfMoveDelay = 0xFFC119, kLateEnts = 0xFFC11A;
    static const AmsMoveText kNoMoves[1] = {};
    const int kDelays[] = {0, 20, 30, 40, 44, 46, 48, 49, 50, 51, 52, 53, 54, 55, 56, 58, 60, 64, 70, 80};
    for (int delay : kDelays) {
        ASSERT_EQ(ams_start(), 1);
        ams_fe.deterministic = 1;  // the budget is measured in machine time: spent at once
        ams_unit().stop_flag.store(0);
        ams_memory[ams_offset(kSelfMoveDelay)] = static_cast<uint8_t>(delay);
        ams_request.key[0] = '\0';
        ams_request.moves = kNoMoves;
        toolkit::RulesMove want = find("b1c3"), move{};
        ASSERT_EQ(ams_play(0, 0.0, 0.0, &move, 0), 1) << "delay " << delay;
        EXPECT_EQ(move, want) << "delay " << delay;
        EXPECT_EQ(ams_memory[ams_offset(kLateEnts)], 0)
            << "ENT pressed after the move was shown, delay " << delay;
    }
}

TEST_F(AmsStandIn, BoardBytesReadThroughTheMask) {
    struct Case {
        uint8_t byte;
        int want;  // code on a8, or 99 when the board is unreadable
    };
    const Case kCases[] = {{0x28 | 0x80, toolkit::pawn},
                           {0x28 | 0x04, toolkit::pawn},
                           {0x40, 99},
                           {0x13 | 0x40, -toolkit::queen},
                           {0x01, toolkit::king},
                           {0x03, 99},
                           {0x0A, toolkit::rook},
                           {0x00, 0}};
    for (const Case& c : kCases) {
        ams_memory[ams_offset(kBoardAddress)] = c.byte;
        int8_t squares[64];
        int readable = ams_read_machine_board(squares);
        if (c.want == 99) {
            EXPECT_EQ(readable, 0) << int(c.byte);
            toolkit::RulesMove found;
            EXPECT_EQ(ams_board_differs(nullptr, 0, &found), 0) << "unreadable is no change";
        } else {
            ASSERT_EQ(readable, 1) << int(c.byte);
            EXPECT_EQ(squares[56], c.want) << int(c.byte);
        }
    }
}

TEST_F(AmsStandIn, LcdTextThroughTheSegmentTable) {
    struct Case {
        uint32_t reg;
        uint8_t inverted;
        const char* want;
    };
    const Case kCases[] = {{0x7338776E, 0, "PLAY"}, {0xFFFFFFFF, 1, "    "}, {0xF3B8F7EE, 0, "PLAY"},
                           {0x8CC78891, 1, "PLAY"}, {0x01020304, 0, "~~~~"}, {0x40505B00, 0, "-r2 "}};
    for (const Case& c : kCases) {
        ams_devices.lcd_register = c.reg;
        ams_devices.inversion_latch = c.inverted;
        EXPECT_EQ(lcd(), c.want) << std::hex << c.reg;
    }
    ams_devices.inversion_latch = 0;
}

}  // namespace
}  // namespace brisel::amsterdam::test
