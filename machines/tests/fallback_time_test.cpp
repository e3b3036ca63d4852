// Every unit whose machine gives no move answers its fallback within the move's time: the
// give-up waits after the key that forces the move, and the second attempt, fit inside the
// move's budget, or the fallback comes in time. One table over the units, on the stand-ins
// that never move (or, for the Victoria, on a position where its stand-in finds none). The
// time is judged against the same unit's answer, just before, on its stand-in that moves:
// on a loaded host both are slowed alike, while the faults this catches wait 2 s of real
// time or more after the key that forces the move.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "machines/amsterdam/tests/session.h"
#include "machines/common/testing/uci_session.h"
#include "machines/corona/tests/cor_session.h"
#include "machines/fortea/tests/fa_session.h"
#include "machines/mm4/tests/mm4_session.h"
#include "machines/modena/tests/mod_session.h"
#include "machines/parex/tests/pa_session.h"
#include "machines/varlo65/tests/varlo_session.h"
#include "machines/victoria/tests/vic_session.h"

namespace brisel::machines::testing {
namespace {

struct SilentMachine {
    const char* name;
    SessionUnit (*unit)();
    const uint8_t* image;
    const uint8_t* moving_image;  // the unit's stand-in that moves from the start position
    const char* position;
    const char* give_up;  // the unit's journal line when it stops waiting for the move
};

SessionUnit amsterdam() { return amsterdam::test::amsterdam_session_unit(); }

// White's only piece besides the king is a blocked pawn: the Victoria's stand-in finds no move.
constexpr const char* kBlockedPawn = "position fen 4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1";

const SilentMachine kSilent[] = {
    {"victoria", victoria::test::victoria_session_unit, victoria::test::kStandIn0, victoria::test::kStandIn0,
     kBlockedPawn, "pas de coup apres Stop"},
    {"victoria", victoria::test::victoria_session_unit, victoria::test::kStandIn1, victoria::test::kStandIn0,
     "position startpos", "la machine ne calcule pas"},
    {"mm4", mm4::test::mm4_session_unit, mm4::test::kStandIn1, mm4::test::kStandIn0, "position startpos",
     "pas de coup apres ENT"},
    {"modena", modena::test::mod_session_unit, modena::test::kStandIn1, modena::test::kStandIn0,
     "position startpos", "pas de coup apres ENT"},
    {"corona", corona::test::corona_session_unit, corona::test::kStandIn4, corona::test::kStandIn0,
     "position startpos", "pas de coup apres PLAY"},
    {"corona", corona::test::corona_session_unit, corona::test::kStandIn1, corona::test::kStandIn0,
     "position startpos", "la machine ne calcule pas"},
    {"fortea", fortea::test::fortea_session_unit, fortea::test::kStandIn2, fortea::test::kStandIn0,
     "position startpos", "pas de coup apres Go"},
    {"parex", parex::test::parex_session_unit, parex::test::kStandIn1, parex::test::kStandIn0,
     "position startpos", "pas de coup apres MOVE"},
    // In real time: the deterministic runs (AMS_DET) keep to machine time.
    {"amsterdam", amsterdam, amsterdam::test::kStandIn1, amsterdam::test::kStandIn0, "position startpos",
     "pas de coup apres ENT"},
    {"varlo65", varlo65::test::varlo_session_unit, varlo65::test::kStandIn3, varlo65::test::kStandIn0,
     "position startpos", "pas de coup 30 s de machine apres ENT"},
};

// What the moves are given: a movetime, and a clock of one second without increment (0.15
// s for the move: the budget's floor and the reserve).
const char* const kGoes[] = {"go movetime 300", "go wtime 1000 btime 1000"};

// The room left beyond the moving stand-in's answer and a set-up of the silent one's own.
constexpr double kLoadRoom = 1.8;

// The set-up's real seconds as the unit journals them ("partie remise en place (...) en
// %.3f s"); 0 when it journals none.
double journalled_set_up(const std::string& journal) {
    const size_t at = journal.find("partie remise en place (");
    if (at == std::string::npos) return 0;
    const size_t close = journal.find(") en ", at);
    const size_t end = journal.find('\n', at);
    if (close == std::string::npos || close > end) return 0;
    return std::strtod(journal.c_str() + close + 5, nullptr);
}

struct Answer {
    std::string bestmove;
    double seconds;  // from "go" to "bestmove"
    std::string journal;
};

// One "go" on a machine powered on before it.
Answer timed_go(const SessionUnit& unit, const uint8_t* image, const char* position, const char* go) {
    UciSession s(unit, image);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.send(position);
    const auto start = std::chrono::steady_clock::now();
    s.send(go);
    Answer a;
    a.bestmove = s.wait_for("bestmove", 120);
    a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.finish();
    a.journal = s.journal();
    return a;
}

TEST(UnitFallback, NoMoveFromTheMachineIsAnsweredWithinTheMovesTime) {
    for (const SilentMachine& m : kSilent) {
        for (const char* go : kGoes) {
            SCOPED_TRACE(std::string(m.name) + ", " + m.position + ", " + go);
            const Answer moved = timed_go(m.unit(), m.moving_image, "position startpos", go);
            EXPECT_EQ(moved.journal.find("COUP DE SECOURS"), std::string::npos) << moved.journal;
            const Answer silent = timed_go(m.unit(), m.image, m.position, go);
            EXPECT_EQ(silent.bestmove.rfind("bestmove ", 0), 0u);
            const double set_up = journalled_set_up(silent.journal);
            EXPECT_LT(silent.seconds, moved.seconds + set_up + kLoadRoom)
                << "answered after " << silent.seconds << " s (" << set_up << " s of set-up), the moving "
                << "stand-in after " << moved.seconds << " s\n"
                << silent.journal;
            EXPECT_TRUE(contains(silent.journal, m.give_up)) << silent.journal;
            EXPECT_TRUE(contains(silent.journal, "COUP DE SECOURS")) << silent.journal;
        }
    }
}

}  // namespace
}  // namespace brisel::machines::testing
