// Every unit whose machine gives no move answers its fallback within the move's time: the
// give-up waits after the key that forces the move, the preparation and the second attempt
// fit inside the move's time, the machine thinks no longer than the movetime or the clock's
// share allows, whichever is smaller, and the answer's due time leaves the read-back its
// reserve before them. One table over the units, on the stand-ins that never move (or, for the
// Victoria, on a position where its stand-in finds none; for the Par Excellence also a game
// whose search its stand-in never starts). Each answer is judged against the unit's own
// journalled due time and answer time ("reponse en %.3f s (due en %.3f s)"): on a loaded host
// both come from the unit's clock, while the faults this catches answer well past the due
// time or set it past the move's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "machines/amsterdam/tests/session.h"
#include "machines/common/move_budget.h"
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

// The game after which the Par Excellence's stand-in, set up on it, never shows search data:
// its preparation would run on for its 300 machine seconds.
constexpr const char* kLongPreparation =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f6e4 d2d3 e4f6 c1g5 d7d5 b1c3 d5c4 a1b1 c4d3";

const SilentMachine kLongPreparationRow = {
    "parex",           parex::test::parex_session_unit, parex::test::kStandIn0, parex::test::kStandIn0,
    kLongPreparation, "pas de coup apres MOVE"};

// What the moves are given, with the move's limit in seconds (the movetime, or the clock's
// share: a thirtieth of it, without increment; the smaller when both are given) and at most
// the machine's thinking budget (the movetime less the 0.1 s reserve, or the budget's 0.05 s
// floor, but never past the limit less the read-back reserve).
struct GoCase {
    const char* go;
    double limit;
    double budget;
};
const GoCase kGoes[] = {
    {"go movetime 300", 0.3, 0.2},
    {"go wtime 1000 btime 1000", 1.0 / 30, 0.05},
    {"go movetime 100", 0.1, 0.05},
    {"go wtime 100 btime 100", 0.1 / 30, 0.05},
    // A movetime far longer than the clock's share does not let the machine think past it.
    {"go movetime 3000 wtime 300 btime 300", 0.3 / 30, 0.0},
    {"go wtime 300 btime 300 movetime 3000", 0.3 / 30, 0.0},
};

// The room beyond the later of the due time, the thinking budget and the set-up: the
// machine's least wait after the forcing key (half a machine second at full speed), slowed
// by a loaded host. The waits this catches last 2 s of real time or more.
constexpr double kLoadRoom = 1.0;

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

// The answer's time and its due time from the go, as the unit journals them; false without.
bool journalled_answer(const std::string& journal, double* answer, double* due) {
    const size_t at = journal.rfind("reponse en ");
    if (at == std::string::npos) return false;
    char* end = nullptr;
    *answer = std::strtod(journal.c_str() + at + 11, &end);
    const size_t due_at = journal.find("(due en ", at);
    if (due_at == std::string::npos || due_at > journal.find('\n', at)) return false;
    *due = std::strtod(journal.c_str() + due_at + 8, nullptr);
    return true;
}

struct Answer {
    std::string bestmove;
    double seconds;  // from "go" to "bestmove", as the test saw it
    std::string journal;
};

// One "go" on a machine powered on before it.
Answer timed_go(const SessionUnit& unit, const uint8_t* image, const char* position, const char* go,
                const char* option = nullptr) {
    UciSession s(unit, image);
    if (option != nullptr) s.send(option);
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

// The checks of one silent machine's answer to one go.
void check_fallback(const SilentMachine& m, const GoCase& g, const Answer& silent) {
    EXPECT_EQ(silent.bestmove.rfind("bestmove ", 0), 0u);
    double answered = 0, due = 0;
    ASSERT_TRUE(journalled_answer(silent.journal, &answered, &due)) << silent.journal;
    // The due time leaves the move's read-back its reserve before the move's time.
    EXPECT_LE(due, std::max(g.limit - kReadBackReserve, 0.0) + 0.0005)
        << "the answer is due too late to be read back within the move's time\n"
        << silent.journal;
    const double set_up = journalled_set_up(silent.journal);
    double latest = due > g.budget ? due : g.budget;
    if (set_up > latest) latest = set_up;
    EXPECT_LT(answered, latest + kLoadRoom)
        << "answered after " << answered << " s, due after " << due << " s (" << set_up << " s of set-up)\n"
        << silent.journal;
    EXPECT_LE(answered, silent.seconds + 0.001) << "the unit's own time is the go's";
    EXPECT_TRUE(contains(silent.journal, m.give_up)) << silent.journal;
    EXPECT_TRUE(contains(silent.journal, "COUP DE SECOURS")) << silent.journal;
}

TEST(UnitFallback, NoMoveFromTheMachineIsAnsweredWithinTheMovesTime) {
    for (const SilentMachine& m : kSilent) {
        for (const GoCase& g : kGoes) {
            SCOPED_TRACE(std::string(m.name) + ", " + m.position + ", " + g.go);
            const Answer moved = timed_go(m.unit(), m.moving_image, "position startpos", g.go);
            EXPECT_EQ(moved.journal.find("COUP DE SECOURS"), std::string::npos) << moved.journal;
            check_fallback(m, g, timed_go(m.unit(), m.image, m.position, g.go));
        }
    }
}

// The Par Excellence's preparation, from its MOVE key until the first search data, ends at
// the move's deadline or due time as a search does; it waited for its 300 machine seconds.
TEST(UnitFallback, ThePreparationEndsWithTheMovesTime) {
    const SilentMachine& m = kLongPreparationRow;
    for (const GoCase& g : kGoes) {
        SCOPED_TRACE(g.go);
        const Answer silent = timed_go(m.unit(), m.image, m.position, g.go);
        check_fallback(m, g, silent);
        EXPECT_TRUE(contains(silent.journal, "  preparation : interrompue")) << silent.journal;
        EXPECT_FALSE(contains(silent.journal, "plus de 300 s de machine")) << silent.journal;
    }
}

// At a low speed factor the machine's least wait after the forcing key is not owed in real
// time past the due time: 0.5 machine seconds at 0.1 would be 5 s.
TEST(UnitFallback, ASlowedMachineIsGivenUpWhenTheAnswerIsDue) {
    for (const SilentMachine& m : kSilent) {
        SCOPED_TRACE(std::string(m.name) + ", " + m.position);
        const GoCase g = kGoes[0];
        check_fallback(m, g, timed_go(m.unit(), m.image, m.position, g.go, "setoption name Vitesse value 0.1"));
    }
}

}  // namespace
}  // namespace brisel::machines::testing
