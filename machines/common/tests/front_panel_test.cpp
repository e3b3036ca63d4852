/*
 * Checks the order and timing of the key and sensor actions by which a move is played on a
 * machine. The panel's callbacks append to a shared log, stamped from a shared counter that moves
 * only when the code under test asks for time to pass. Each test zeroes both before acting, then
 * compares the log with exact strings.
 */
#include "machines/common/front_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisel::machines {
namespace {

// Records what the front end does to the machine, with the machine time of each action.
std::vector<std::string> g_log;
uint64_t g_clock = 0;

// The mask is logged in decimal, so 0x40 reads as 64; a mask of 0 is the release.
void log_key(int line, uint8_t mask) {
    g_log.push_back("key " + std::to_string(line) + ":" + std::to_string(mask) + " @" +
                    std::to_string(g_clock));
}
void log_square(int square, bool occupied) {
    const char name[3] = {static_cast<char>('a' + square % 8), static_cast<char>('1' + square / 8), 0};
    g_log.push_back(std::string(occupied ? "put " : "lift ") + name + " @" + std::to_string(g_clock));
}
void advance(uint64_t cycles) { g_clock += cycles; }
void promotion_key(int code) { log_key(1, static_cast<uint8_t>(code)); }

const FrontPanel kPanel{log_key, log_square, advance};
const SensorMoveTiming kTiming{3, 10, 7, promotion_key};

// The setup is a keyword, not a FEN; an unknown one, such as "", leaves the initial position.
std::vector<std::string> play(const char* fen_like_setup, const toolkit::RulesMove& move) {
    toolkit::RulesBoard b{};
    toolkit::rules_init(&b);
    std::string s = fen_like_setup;
    if (s == "ep") {  // White pawn e5, Black just played d7d5
        b.squares[36] = toolkit::pawn;
        b.squares[12] = 0;
        b.squares[35] = -toolkit::pawn;
        b.squares[51] = 0;
        // d6, the square passed over: the capturing pawn lands there while its victim stands on
        // d5.
        b.ep_square = 43;
    } else if (s == "castle") {
        for (int sq : {1, 2, 3, 5, 6}) b.squares[sq] = 0;
    } else if (s == "capture") {
        b.squares[27] = -toolkit::pawn;  // d4
        b.squares[12] = 0;
        b.squares[28] = toolkit::pawn;  // e4 would not take; put a white pawn on e3
        b.squares[28] = 0;
        b.squares[20] = toolkit::pawn;
    } else if (s == "promote") {
        b.squares[48] = toolkit::pawn;  // a7 White pawn, a8 empty
        // With a8 empty, the promotion logs no lift of a captured piece.
        b.squares[56] = 0;
    }
    g_log.clear();
    g_clock = 0;
    play_move_on_sensors(kPanel, kTiming, b, move);
    return g_log;
}

TEST(FrontPanel, KeyPressHoldsThenReleases) {
    g_log.clear();
    g_clock = 0;
    press_key(kPanel, 1, 0x40, 5, 9);
    EXPECT_EQ(g_log, (std::vector<std::string>{"key 1:64 @0", "key 1:0 @5"}));
    // The 9 cycles after the release log nothing; only the clock shows them: 5 + 9 = 14.
    EXPECT_EQ(g_clock, 14u);
}

TEST(FrontPanel, MovesOnTheSensorBoard) {
    using V = std::vector<std::string>;
    // The rook lifts at 3 + 10 + 3 = 16, after the king has landed.
    EXPECT_EQ(play("castle", {4, 6, 0}), (V{"lift e1 @0", "put g1 @3", "lift h1 @16", "put f1 @19"}));
    EXPECT_EQ(play("castle", {4, 2, 0}), (V{"lift e1 @0", "put c1 @3", "lift a1 @16", "put d1 @19"}));
    EXPECT_EQ(play("ep", {36, 43, 0}), (V{"lift e5 @0", "put d6 @3", "lift d5 @16"}));
    EXPECT_EQ(play("capture", {20, 27, 0}), (V{"lift e3 @0", "lift d4 @3", "put d4 @6"}));
    EXPECT_EQ(play("promote", {48, 56, 2}), (V{"lift a7 @0", "put a8 @3", "key 1:2 @13"}));
    EXPECT_EQ(play("", {12, 28, 0}), (V{"lift e2 @0", "put e4 @3"}));
}

}  // namespace
}  // namespace brisel::machines
