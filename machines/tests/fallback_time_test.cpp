// Every unit whose machine gives no move answers its fallback within the move's time: the
// give-up waits after the key that forces the move, and the second attempt, fit inside the
// move's budget, or the fallback comes in time. One table over the units, on the stand-ins
// that never move (or, for the Victoria, on a position where its stand-in finds none).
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
    std::vector<std::string> environment;
    const char* position;
    const char* give_up;  // the unit's journal line when it stops waiting for the move
};

SessionUnit amsterdam() { return amsterdam::test::amsterdam_session_unit(); }

const SilentMachine kSilent[] = {
    {"victoria", victoria::test::victoria_session_unit, victoria::test::kStandIn0, {},
     // White's only piece besides the king is a blocked pawn: the stand-in finds no move.
     "position fen 4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", "pas de coup apres Stop"},
    {"victoria", victoria::test::victoria_session_unit, victoria::test::kStandIn1, {}, "position startpos",
     "la machine ne calcule pas"},
    {"mm4", mm4::test::mm4_session_unit, mm4::test::kStandIn1, {}, "position startpos", "pas de coup apres ENT"},
    {"modena", modena::test::mod_session_unit, modena::test::kStandIn1, {}, "position startpos",
     "pas de coup apres ENT"},
    {"corona", corona::test::corona_session_unit, corona::test::kStandIn4, {}, "position startpos",
     "pas de coup apres PLAY"},
    {"corona", corona::test::corona_session_unit, corona::test::kStandIn1, {}, "position startpos",
     "la machine ne calcule pas"},
    {"fortea", fortea::test::fortea_session_unit, fortea::test::kStandIn2, {}, "position startpos",
     "pas de coup apres Go"},
    {"parex", parex::test::parex_session_unit, parex::test::kStandIn1, {}, "position startpos",
     "pas de coup apres MOVE"},
    // In real time: the deterministic runs (AMS_DET) keep to machine time.
    {"amsterdam", amsterdam, amsterdam::test::kStandIn1, {}, "position startpos",
     "pas de coup apres ENT"},
    {"varlo65", varlo65::test::varlo_session_unit, varlo65::test::kStandIn3, {}, "position startpos",
     "pas de coup 30 s de machine apres ENT"},
};

// A "go" and the time its answer is due by: the movetime; on a clock of one second without
// increment, the budget's floor (0.05 s) and the reserve (0.1 s) the units give the move.
struct GoLimit {
    const char* go;
    double due_seconds;
};
const GoLimit kGoes[] = {{"go movetime 300", 0.3}, {"go wtime 1000 btime 1000", 0.15}};

// The room left to a loaded host beyond the move's time and the set-up: the faults this
// catches wait 2 s of real time or more after the key that forces the move.
constexpr double kLoadRoom = 1.5;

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

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(UnitFallback, NoMoveFromTheMachineIsAnsweredWithinTheMovesTime) {
    for (const SilentMachine& m : kSilent) {
        for (const GoLimit& g : kGoes) {
            SCOPED_TRACE(std::string(m.name) + ", " + m.position + ", " + g.go);
            UciSession s(m.unit(), m.image, m.environment);
            s.send("isready");
            ASSERT_EQ(s.wait_for("readyok"), "readyok");
            s.send(m.position);
            const auto start = std::chrono::steady_clock::now();
            s.send(g.go);
            const std::string answer = s.wait_for("bestmove", 60);
            const double took = seconds_since(start);
            EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
            s.finish();
            const std::string j = s.journal();
            const double set_up = journalled_set_up(j);
            EXPECT_LT(took, g.due_seconds + set_up + kLoadRoom)
                << "answered after " << took << " s, " << set_up << " s of them for the set-up\n"
                << j;
            EXPECT_TRUE(contains(j, m.give_up)) << j;
            EXPECT_TRUE(contains(j, "COUP DE SECOURS")) << j;
        }
    }
}

}  // namespace
}  // namespace brisel::machines::testing
