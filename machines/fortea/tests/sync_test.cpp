// Game synchronisation seen through the press log: the keys and squares of a FEN set-up,
// a takeback and a divergence at the first move served from the instantane store; and the
// score words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/fortea/panel.h"
#include "machines/fortea/search.h"
#include "machines/fortea/tests/fa_session.h"

namespace brisel::fortea::test {
namespace {

constexpr int K(int code) { return 100 + code; }

// The presses the unit makes for one "go", up to the first key 14 after a key 1 (the referee
// key, or the king of a set-up, whose 14 then ends the set-up).
std::vector<int> presses_until_go(UciSession& s, const std::string& position) {
    FaPressLog log;
    fa_attach_press_log(&log);
    s.send(position);
    s.send("go movetime 500");
    s.wait_for("bestmove");
    fa_attach_press_log(nullptr);
    std::vector<int> out;
    bool referee_seen = false;
    for (int i = 0; i < log.count; ++i) {
        out.push_back(log.entries[i]);
        if (log.entries[i] == K(kKeyReferee)) referee_seen = true;
        if (log.entries[i] == K(kKeyGo) && referee_seen) break;
    }
    return out;
}

TEST(FaSynchronisation, PressesOfEachRoad) {
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    // The initial array with Black to move, as a set-up: colour key first (a8 is Black's).
    std::vector<int> fen = {K(2), K(2), K(6), K(4), K(9), 56, K(7),  57, K(5), 58, K(3), 59, K(1), 60,
                            K(5), 61,   K(7), 62,   K(9), 63, K(11), 48, 49,   50, 51,   52, 53,   54,
                            55,   K(4), 8,    9,    10,   11, 12,    13, 14,   15, K(9), 0,  K(7), 1,
                            K(5), 2,    K(3), 3,    K(1), 4,  K(5),  5,  K(7), 6,  K(9), 7,  K(14)};
    EXPECT_EQ(presses_until_go(s, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"),
              fen);
    // A game entered in referee mode, its store started...
    const std::vector<int> entered = {K(1), 12, 28, 52, 36, K(1), K(14)};
    EXPECT_EQ(presses_until_go(s, "position startpos moves e2e4 e7e5"), entered);
    // ...a takeback restores a slot and enters nothing...
    EXPECT_EQ(presses_until_go(s, "position startpos moves e2e4"), (std::vector<int>{K(1), K(14)}));
    // ...and a game that differs at its first move starts from slot 0.
    EXPECT_EQ(presses_until_go(s, "position startpos moves d2d4"), (std::vector<int>{11, 27, K(1), K(14)}));
    s.finish();
}

TEST(FaSearch, ScoreWords) {
    struct Case {
        unsigned word;
        bool valid;
        int cp;
    };
    const Case cases[] = {{0x8000, true, 0},    {0x8001, true, 0},   {0x8002, true, 1},
                          {0x7FFE, true, -1},   {0x8100, true, 100}, {0x31E1, true, -7812},
                          {0xCE1F, true, 7812}, {0x31E0, false, 0},  {0xCE20, false, 0},
                          {0x3000, false, 0}};
    for (const Case& c : cases) {
        int cp = 12345;
        EXPECT_EQ(fa_score_cp(c.word, &cp), c.valid) << std::hex << c.word;
        if (c.valid) {
            EXPECT_EQ(cp, c.cp) << std::hex << c.word;
        }
    }
}

}  // namespace
}  // namespace brisel::fortea::test
