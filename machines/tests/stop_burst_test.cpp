// Every unit answers each "go" with one "bestmove", in order, when "stop" is followed at
// once by a new position and "go": what an analysis GUI sends when its user moves. The
// three lines arrive in one write, so the unit's reader has read them all before its main
// sees the "stop"; that "stop" must still end the infinite search, and the new "go" must
// still be searched and answered. One table over the units, on their stand-ins that move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/amsterdam/tests/session.h"
#include "machines/common/testing/uci_session.h"
#include "machines/corona/tests/cor_session.h"
#include "machines/fortea/tests/fa_session.h"
#include "machines/mm4/tests/mm4_session.h"
#include "machines/modena/tests/mod_session.h"
#include "machines/parex/tests/pa_session.h"
#include "machines/varlo65/tests/varlo_session.h"
#include "machines/victoria/tests/vic_session.h"
#include "platform/process.h"
#include "toolkit/rules.h"

namespace brisel::machines::testing {
namespace {

struct MovingMachine {
    const char* name;
    SessionUnit (*unit)();
    const uint8_t* image;
};

SessionUnit amsterdam() { return amsterdam::test::amsterdam_session_unit(); }

const MovingMachine kMachines[] = {
    {"victoria", victoria::test::victoria_session_unit, victoria::test::kStandIn0},
    {"mm4", mm4::test::mm4_session_unit, mm4::test::kStandIn0},
    {"modena", modena::test::mod_session_unit, modena::test::kStandIn0},
    {"corona", corona::test::corona_session_unit, corona::test::kStandIn0},
    {"fortea", fortea::test::fortea_session_unit, fortea::test::kStandIn0},
    {"parex", parex::test::parex_session_unit, parex::test::kStandIn0},
    {"amsterdam", amsterdam, amsterdam::test::kStandIn0},
    {"varlo65", varlo65::test::varlo_session_unit, varlo65::test::kStandIn0},
};

// Seconds for an answer that is due at once or after 300 ms, on a loaded host: a unit that
// lost the "stop" sends nothing until another "stop" comes.
constexpr double kWait = 60;

// True when the "bestmove" line's move is legal after the moves from the start position.
bool legal_after(const std::vector<const char*>& moves, const std::string& bestmove) {
    toolkit::RulesBoard board{};
    toolkit::rules_init(&board);
    for (const char* text : moves) {
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(&board, text, &move)) return false;
        toolkit::rules_make_move(&board, &move);
    }
    if (bestmove.rfind("bestmove ", 0) != 0) return false;
    toolkit::RulesMove move{};
    return toolkit::rules_find_move(&board, bestmove.substr(9).c_str(), &move) != 0;
}

TEST(UnitStopBurst, StopThenANewGoAtOnceAnswersBothInOrder) {
    for (const MovingMachine& m : kMachines) {
        SCOPED_TRACE(m.name);
        UciSession s(m.unit(), m.image);
        s.send("isready");
        ASSERT_EQ(s.wait_for("readyok", kWait), "readyok");
        s.send("position startpos");
        s.send("go infinite");
        // The search under way (the burst arriving sooner is answered alike).
        platform::sleep_ms(500);
        s.send("stop\nposition startpos moves e2e4\ngo movetime 300");
        const std::string stopped = s.wait_for("bestmove", kWait);
        EXPECT_TRUE(legal_after({}, stopped)) << "the stopped search's answer: '" << stopped << "'\n"
                                              << s.journal();
        const std::string next = s.wait_for("bestmove", kWait);
        EXPECT_TRUE(legal_after({"e2e4"}, next)) << "the new go's answer: '" << next << "'\n" << s.journal();
        // Nothing more: one "bestmove" for each "go".
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok", kWait), "readyok");
        int answers = 0;
        for (const std::string& line : s.received()) answers += line.rfind("bestmove", 0) == 0 ? 1 : 0;
        EXPECT_EQ(answers, 2);
        s.finish();
    }
}

// A "stop" with words after it is a "stop": UCI has a receiver pass over the words it does
// not know, and every door reads a command by its first word. Each ends the infinite
// search, which answers at once; a unit that took the line for another would answer only
// at the end of its input.
TEST(UnitStopBurst, StopWithWordsAfterItEndsAnInfiniteSearch) {
    for (const MovingMachine& m : kMachines) {
        SCOPED_TRACE(m.name);
        UciSession s(m.unit(), m.image);
        s.send("isready");
        ASSERT_EQ(s.wait_for("readyok", kWait), "readyok");
        for (const char* stop : {"stop now", "stop\t1"}) {
            SCOPED_TRACE(std::string("'") + stop + "'");
            s.send("position startpos");
            s.send("go infinite");
            platform::sleep_ms(500);
            s.send(stop);
            const std::string answer = s.wait_for("bestmove", kWait);
            EXPECT_TRUE(legal_after({}, answer)) << "the stopped search's answer: '" << answer << "'\n"
                                                 << s.journal();
        }
        s.finish();
    }
}

}  // namespace
}  // namespace brisel::machines::testing
