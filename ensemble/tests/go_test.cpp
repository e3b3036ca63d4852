// One move against stand-in machines: the vote, the judge, illegal and late answers, the
// slices, "infinite" and "stop", and the report lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "ensemble/command_loop.h"
#include "ensemble/position_reader.h"
#include "ensemble/tests/rig.h"
#include "ensemble/time_plan.h"
#include "judge/bridge.h"
#include "judge/bridge_state.h"
#include "machines/common/fallback.h"
#include "platform/threads.h"

namespace brisel::ensemble {
namespace {

using testing::Rig;

class GoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::set_all_scripts(standin::Script{});
        testing::set_judge({});
    }
    static standin::Script fixed(const std::string& move) {
        standin::Script s;
        s.answer = standin::Answer::fixed;
        s.move = move;
        return s;
    }
};

std::string first_legal(const char* position_line) {
    GoState g;
    const char* refusal = nullptr;
    if (ens_read_position(position_line, g, &refusal) == 0) return "";
    char text[8];
    move_text(g.root_moves[0], text);
    return text;
}

const bool kOnlyFirst[kMachineCount] = {true, false, false, false, false, false, false, false};
const bool kNone[kMachineCount] = {};

TEST_F(GoTest, UnanimousVoteIsPlayedAndReported) {
    const int depths[kMachineCount] = {9, 12, 12, 7, 5, 8, 10, 6};
    for (int i = 0; i < kMachineCount; ++i) {
        standin::Script s;
        s.depth = depths[i];
        s.score_cp = 35;
        standin::set_script(i, s);
    }
    Rig rig;
    rig.send("position startpos");
    rig.send("go movetime 3000");
    std::string move = first_legal("position startpos");
    EXPECT_EQ(rig.last_bestmove(), move);
    EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
              "info string Brisel RT : 8 machine(s), 1 proposition(s) distincte(s) [unanime]");
    auto lines = rig.output_starting("info string   [");
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& l : lines) EXPECT_NE(l.find("  <- retenu"), std::string::npos) << l;
    std::string first = "info string   [1] Novag Constellation Forte A  " + move + "  eval +0.35  prof 9 ";
    EXPECT_EQ(lines[0].substr(0, first.size()), first);
    auto judge = testing::judge_calls();
    ASSERT_EQ(judge.size(), 1u);  // called even when unanimous
    EXPECT_EQ(judge[0].candidates, move + " ");
    EXPECT_EQ(judge[0].position, "startpos");
    EXPECT_EQ(rig.output_starting("info multipv 1 ").back().substr(0, 37),
              "info multipv 1 depth 12 score cp 0 ti");
    EXPECT_EQ(rig.output_starting("info multipv 3 ").back().substr(0, 38),
              "info multipv 3 depth 12 score cp 35 ti");
    EXPECT_TRUE(rig.journal_has("coup [unanime] Forte A=" + move + "(9) MM IV=" + move + "(12) "));
    EXPECT_TRUE(rig.journal_has("-> " + move + " | SF  d0 | "));
}

TEST_F(GoTest, SeveralProposalsAreJudgedOrFallToTheFirstInTableOrder) {
    for (int i = 0; i < kMachineCount; ++i) standin::set_script(i, fixed(i % 2 ? "d2d4" : "e2e4"));
    struct Case {
        const char* judge;
        const char* expected;
    } cases[] = {{"d2d4", "d2d4"}, {"", "e2e4"}, {"g1f3", "e2e4"}};
    for (const auto& c : cases) {
        testing::JudgeScript js;
        js.move = c.judge;
        js.depth = 14;
        js.pv = std::string(c.judge) + " d7d5";
        testing::set_judge(js);
        Rig rig;
        rig.send("go movetime 3000");
        EXPECT_EQ(rig.last_bestmove(), c.expected) << c.judge;
        EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
                  "info string Brisel RT : 8 machine(s), 2 proposition(s) distincte(s) [arbitre]");
        ASSERT_EQ(testing::judge_calls().size(), 1u);
        EXPECT_EQ(testing::judge_calls()[0].candidates, "e2e4 d2d4 ");
        // The judge's PV only when it begins with the retained move; the depth is that of
        // the deepest machine that proposed the retained move.
        std::string pv = std::string(c.expected) == c.judge ? js.pv : c.expected;
        std::string depth_line = rig.output_starting("info depth ").back();
        EXPECT_EQ(depth_line.rfind("info depth 5 score cp 0 time ", 0), 0u) << depth_line;
        EXPECT_EQ(depth_line.substr(depth_line.find(" pv ")), " pv " + pv) << depth_line;
    }
}

TEST_F(GoTest, IllegalProposalIsDroppedJournalledAndReported) {
    for (int i = 0; i < kMachineCount; ++i) standin::set_script(i, fixed(i == 3 ? "e7e8Q" : "e7e8q"));
    Rig rig;
    rig.send("position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    rig.send("go movetime 3000");
    EXPECT_EQ(rig.last_bestmove(), "e7e8q");
    EXPECT_TRUE(rig.journal_has("Mephisto Amsterdam : coup illegal ecarte (e7e8Q)"));
    EXPECT_EQ(rig.output_starting("info string   coup illegal").size(), 1u);
    EXPECT_EQ(rig.output_starting("info string   coup illegal")[0],
              "info string   coup illegal ecarte : Mephisto Amsterdam a propose e7e8Q");
    EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
              "info string Brisel RT : 7 machine(s), 1 proposition(s) distincte(s) [un seul]");
    EXPECT_EQ(rig.output_starting("info multipv 5 ").back().substr(0, 22), "info multipv 5 depth 5");
    EXPECT_NE(rig.output_starting("info multipv 5 ").back().find(" pv 0000"), std::string::npos);
    EXPECT_EQ(testing::judge_calls()[0].position, "8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
}

TEST_F(GoTest, NoProposalTakesTheJudgesFreeChoiceOrTheSafetyRule) {
    {
        Rig rig(kNone);
        rig.send("go movetime 1000");
        std::string move = first_legal("position startpos");
        EXPECT_EQ(rig.last_bestmove(), move);
        EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
                  "info string Brisel RT : 0 machine(s), 0 proposition(s) distincte(s) [secours]");
        EXPECT_NE(rig.output_starting("info multipv 1 ").back().find(" pv " + move), std::string::npos);
        EXPECT_EQ(testing::judge_calls()[0].candidates, "");
    }
    {
        testing::JudgeScript js;
        js.move = "g1f3";
        js.mate = 3;
        js.depth = 7;
        js.pv = "g1f3 g8f6";
        testing::set_judge(js);
        Rig rig(kNone);
        rig.send("go movetime 1000");
        EXPECT_EQ(rig.last_bestmove(), "g1f3");
        EXPECT_EQ(rig.output_starting("info string   Kelno 18").back(),
                  "info string   Kelno 18 : g1f3, eval #3, prof 7 (" +
                      std::to_string(testing::judge_calls()[0].ms) + " ms)");
        std::string multipv1 = rig.output_starting("info multipv 1 ").back();
        EXPECT_EQ(multipv1.substr(0, 34), "info multipv 1 depth 7 score mate ");
        EXPECT_NE(multipv1.find(" pv g1f3 g8f6"), std::string::npos);
    }
}

// A machine given up after its grace may still answer; that answer is counted against its
// own "go" and never taken as its proposal for a later move.
TEST_F(GoTest, LateAnswerIsNeverTakenForALaterMove) {
    standin::Script s = fixed("");
    s.moves_by_go = {"a2a3", "h2h3", "h2h3"};
    s.waits_for_stop = true;
    s.late_ms = 700;
    s.late_on_go = 1;
    standin::set_script(0, s);
    Rig rig(kOnlyFirst);
    rig.send("go movetime 1300");  // slice 0.5 s, "stop", 0.3 s grace: given up
    EXPECT_TRUE(rig.journal_has("Novag Constellation Forte A : hors delai ("));
    EXPECT_EQ(rig.ens().machine_table[0].move[0], '\0');
    EXPECT_EQ(rig.ens().machine_table[0].pending, 1);
    rig.send("go movetime 1300");  // its answer is still to come: skipped
    EXPECT_TRUE(rig.journal_has("Novag Constellation Forte A : coup precedent pas fini, saute ce coup"));
    EXPECT_EQ(standin::go_lines(0).size(), 1u);
    platform::sleep_ms(1000);  // the late "bestmove a2a3" arrives meanwhile
    rig.clear_output();
    rig.send("go movetime 1300");
    EXPECT_EQ(standin::go_lines(0).size(), 2u);
    EXPECT_EQ(rig.ens().machine_table[0].pending, 0);
    EXPECT_STREQ(rig.ens().machine_table[0].move, "h2h3");
    EXPECT_EQ(rig.last_bestmove(), "h2h3");
}

TEST_F(GoTest, SlicesFollowTheWorkedNumbers) {
    Rig rig;
    rig.send("go");  // T 15, empty bank: 15 s, E 13.7 s, V 1.7125 s: go 1562 ms each
    for (int i = 0; i < kMachineCount; ++i) {
        auto go = standin::go_lines(i);
        ASSERT_EQ(go.size(), 1u) << i;
        EXPECT_EQ(go[0], "go movetime 1562") << i;
    }
    rig.send("ucinewgame");
    // E is past at once: the 0.5 s floor, go 350 ms each. (The limit leaves room for the
    // eight floor slices of machines that answer at once, loaded machine or not.)
    rig.send("go movetime 2000");
    for (int i = 0; i < kMachineCount; ++i) EXPECT_EQ(standin::go_lines(i).back(), "go movetime 350") << i;
    EXPECT_EQ(rig.ens().ens_bank_moves, 1);
    int judge_ms = testing::judge_calls().back().ms;  // what is left of the move, less 0.3 s
    EXPECT_GT(judge_ms, 500);
    EXPECT_LE(judge_ms, 1000);
    auto lines = standin::record(3).received;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "position startpos");  // the stored line, unchanged
}

// The engine's own count of the move: the "time" of its last "info depth" line, seconds.
double own_seconds(const Rig& rig) {
    std::vector<std::string> lines = rig.output_starting("info depth ");
    if (lines.empty()) return -1.0;
    std::size_t at = lines.back().find(" time ");
    return at == std::string::npos ? -1.0 : std::atoi(lines.back().c_str() + at + 6) / 1000.0;
}

// What a move may exceed its limit by, by the engine's own count: a loaded machine leaves
// the process unrun for a while, and the engine counts that while as used. The limits
// below are overrun by seconds when the machines' floor slices are not bounded by them.
constexpr double kLoadedMachineGrace = 1.0;

// A move bounded by the clock or by its "movetime" ends within that bound, floors or not:
// each machine either thinks its whole floor slice or sits the move out with a journal
// line (or, on a loaded machine, is given up after its grace).
TEST_F(GoTest, HardLimitedMoveEndsWithinItsLimit) {
    standin::Script slow;
    slow.waits_for_stop = true;  // every machine uses its whole slice
    standin::set_all_scripts(slow);
    auto allowance = [](double clock) { return (clock - 0.1 - 0.05 * clock) / 8; };
    struct Case {
        const char* go;
        double limit;
        const char* skip;  // the journal's words for a machine that sits the move out
    } cases[] = {
        {"go wtime 3000 btime 3000", allowance(3.0), "pendule trop courte, saute ce coup"},
        {"go wtime 12000 btime 12000", allowance(12.0), "pendule trop courte, saute ce coup"},
        {"go wtime 30000 btime 30000", allowance(30.0), "pendule trop courte, saute ce coup"},
        {"go movetime 200", 0.2, "temps du coup trop court, saute ce coup"},
        {"go movetime 500", 0.5, "temps du coup trop court, saute ce coup"},
        {"go movetime 1000", 1.0, "temps du coup trop court, saute ce coup"},
        {"go movetime 1500", 1.5, "temps du coup trop court, saute ce coup"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.send("isready");
        rig.send(c.go);
        double own = own_seconds(rig);
        EXPECT_GE(own, 0.0) << c.go;
        EXPECT_LT(own, c.limit + kLoadedMachineGrace) << c.go;
        EXPECT_FALSE(rig.last_bestmove().empty()) << c.go;
        EXPECT_NE(rig.last_bestmove(), "0000") << c.go;
        int proposed = 0, skipped = 0, given_up = 0;
        for (const MachineEntry& e : rig.ens().machine_table) {
            if (e.move[0] == '\0') continue;
            ++proposed;
            EXPECT_GE(e.seconds, kMinSlice) << c.go << ": " << e.full_name;
        }
        for (const std::string& l : rig.journal()) {
            skipped += l.find(", saute ce coup") != std::string::npos;  // a dead one too, on a loaded machine
            given_up += l.find(": hors delai (") != std::string::npos;
        }
        EXPECT_TRUE(rig.journal_has(c.skip)) << c.go;
        EXPECT_EQ(proposed + skipped + given_up, kMachineCount) << c.go;
    }
}

// Without machines the judge gets what a short limit leaves, below its 100 ms floor too,
// less the report's reserve: clocks of 600 and 300 ms still have their judge search, and a
// "movetime" beside a clock is held to the clock when the clock allows less.
TEST_F(GoTest, JudgeSearchesWhatAShortLimitLeaves) {
    struct Case {
        const char* go;
        int least_ms, most_ms;
    } cases[] = {
        {"go movetime 50", 10, 50 - 15},
        {"go wtime 600 btime 600", 10, 58 - 15},  // (0.6 - 0.1 - 0.03) / 8 of the clock
        {"go movetime 200", 10, 100},             // time enough: the plan's floor of 100 ms
        {"go wtime 300 btime 300", 1, 23 - 15},   // (0.3 - 0.1 - 0.015) / 8 of the clock
        {"go wtime 200 btime 200 winc 10 binc 10", 1, 21 - 15},
        {"go movetime 3000 wtime 300 btime 300", 1, 23 - 15},
        {"go btime 300 movetime 3000 wtime 300", 1, 23 - 15},
    };
    for (const auto& c : cases) {
        testing::JudgeScript js;
        js.move = "g1f3";
        js.depth = 3;
        js.pv = "g1f3";
        testing::set_judge(js);
        Rig rig(kNone);
        rig.send("isready");
        rig.send(c.go);
        auto calls = testing::judge_calls();
        ASSERT_EQ(calls.size(), 1u) << c.go;
        EXPECT_GE(calls[0].ms, c.least_ms) << c.go;
        EXPECT_LE(calls[0].ms, c.most_ms) << c.go;
        EXPECT_EQ(rig.last_bestmove(), "g1f3") << c.go;
    }
}

// A clock with less left than the judge's floor: no judge search runs past it; the move is
// decided without the judge (here by the safety rule, as no machine had time either).
TEST_F(GoTest, ClockBelowTheJudgesFloorIsDecidedWithoutTheJudge) {
    Rig rig;
    rig.send("isready");
    const std::size_t calls = testing::judge_calls().size();
    rig.send("go wtime 150 btime 150 winc 0 binc 0");
    EXPECT_EQ(testing::judge_calls().size(), calls);
    EXPECT_TRUE(rig.journal_has("pendule trop courte pour le juge (")) << "no journal line";
    EXPECT_FALSE(first_legal("position startpos").empty());
    EXPECT_FALSE(rig.last_bestmove().empty());
    EXPECT_NE(rig.last_bestmove(), "0000");
}

// A unit's fallback (its info line, then a move of its own rules) is not what the machine
// proposed: the machine sits the vote out with a journal line and is reported as a machine
// without a move; its next real answer is a proposal again.
TEST_F(GoTest, FallbackIsNoProposal) {
    const char* fallback_lines[] = {
        machines::kFallbackInfo,
        "info string coup de secours : la machine ne donne pas de coup (partie qu'elle declare terminee, ou "
        "panne ; voir le journal)",
    };
    const std::string first = first_legal("position startpos");
    for (const char* said : fallback_lines) {
        standin::Script s;  // the first legal move, as a unit's fallback gives it
        s.said_before_answer = said;
        s.said_on_go = 1;
        standin::set_script(0, s);
        testing::JudgeScript js;
        js.move = "e2e4";
        js.depth = 9;
        js.pv = "e2e4 e7e5";
        testing::set_judge(js);
        Rig rig(kOnlyFirst);
        rig.send("go movetime 3000");
        EXPECT_EQ(rig.last_bestmove(), "e2e4") << said;  // the judge's free choice
        EXPECT_TRUE(rig.journal_has("Novag Constellation Forte A : coup de secours de l'unite (" + first +
                                    "), pas une proposition, hors du vote"))
            << said;
        EXPECT_EQ(testing::judge_calls()[0].candidates, "") << said;
        EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
                  "info string Brisel RT : 0 machine(s), 0 proposition(s) distincte(s) [secours]");
        const std::string line = "info string   [1] Novag Constellation Forte A  -     eval ?      prof 0   ";
        EXPECT_EQ(rig.output_starting("info string   [1] ").back().substr(0, line.size()), line);
        std::string multipv = rig.output_starting("info multipv 2 ").back();
        EXPECT_EQ(multipv.substr(0, 38), "info multipv 2 depth 1 score cp 0 time") << multipv;
        EXPECT_EQ(multipv.substr(multipv.find(" pv ")), " pv 0000") << multipv;
        rig.clear_output();
        rig.send("go movetime 3000");  // no fallback this time: the machine's own answer
        EXPECT_EQ(rig.last_bestmove(), first) << said;
        EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
                  "info string Brisel RT : 1 machine(s), 1 proposition(s) distincte(s) [un seul]");
    }
}

TEST_F(GoTest, InfiniteRunsUntilStopAndLeavesTheBankAlone) {
    Rig rig(kOnlyFirst);
    rig.send("isready");
    std::thread stopper([&] {
        platform::sleep_ms(300);
        char line[] = "stop";
        ens_stdin_line(rig.ens(), line);
    });
    rig.send("go infinite");
    stopper.join();
    EXPECT_EQ(rig.last_bestmove(), first_legal("position startpos"));
    EXPECT_EQ(rig.ens().ens_bank_moves, 0);
    auto lines = standin::record(0).received;
    EXPECT_EQ(standin::go_lines(0).back(), "go infinite");
    EXPECT_EQ(lines.back(), "stop");
    EXPECT_EQ(testing::judge_calls().back().ms, 1000);
}

// The judge's own search ends on "stop" (by its first word) and gives its move: the bridge's
// judge, started as the engine starts it, is given a minute for each judgement, so that a
// judgement left to its time is told apart from a stopped one by a margin of seconds.
int judge_for_a_minute(const char* position, const char* moves, const char* candidates, int, char* best,
                       std::int32_t* depth, std::int32_t* cp, std::int32_t* mate, char* pv, int pv_len) {
    return kl_arbitrer(position, moves, candidates, 60000, best, depth, cp, mate, pv, pv_len);
}

TEST_F(GoTest, StopEndsTheJudgesSearchAndItsMoveIsGiven) {
    struct Case {
        const char* go;
        const char* stop;
    } cases[] = {
        {"go infinite", "stop"},
        {"go movetime 100000", "stop now"},
        {"go wtime 900000 btime 900000", "stop"},
    };
    for (const Case& c : cases) {
        Rig rig(kNone);
        rig.ens().judge.start = kl_demarrer;
        rig.ens().judge.judge = judge_for_a_minute;
        rig.send("isready");
        rig.send("position startpos moves e2e4");
        std::thread stopper([&] {
            platform::sleep_ms(300);
            char line[32];
            std::snprintf(line, sizeof line, "%s", c.stop);
            ens_stdin_line(rig.ens(), line);
        });
        const auto t0 = std::chrono::steady_clock::now();
        rig.send(c.go);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stopper.join();
        EXPECT_LT(seconds, 30.0) << c.go;
        const std::string best = rig.last_bestmove();
        EXPECT_FALSE(best.empty()) << c.go;
        EXPECT_NE(best, "0000") << c.go;
        EXPECT_NE(first_legal(("position startpos moves e2e4 " + best).c_str()), "") << c.go << ": " << best;
        // The judge's move, from a searched iteration.
        ASSERT_FALSE(rig.output_starting("info string   Kelno 18 : ").empty()) << c.go;
        const std::string judge = rig.output_starting("info string   Kelno 18 : ").back();
        EXPECT_EQ(judge.find("info string   Kelno 18 : " + best + ", eval "), 0u) << judge;
        EXPECT_EQ(judge.find(", prof 0 "), std::string::npos) << judge;
    }
    // The engine goes before the program ends, its threads and network copies in order.
    kl_drapeau_arret(nullptr);
    judge::release_engine();
}

// A "stop" read after the "go infinite" line was queued, but before the move began, still
// ends that move.
TEST_F(GoTest, StopReadBeforeTheMoveBeganIsKept) {
    Rig rig(kNone);
    rig.send("isready");
    char go[] = "go infinite";
    char stop[] = "stop";
    ens_stdin_line(rig.ens(), go);
    ens_stdin_line(rig.ens(), stop);
    char line[LineQueue::kLineRoom];
    auto done = std::async(std::launch::async, [&] {
        while (rig.ens().ens_stdin_queue.pop(line)) rig.send(line);
    });
    bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished) rig.ens().ens_stop.store(1);  // release the move so the test can end
    done.wait();
    EXPECT_TRUE(finished);
    EXPECT_EQ(rig.output_starting("bestmove ").size(), 1u);
}

// A FEN read without a castling right it names (its rook is missing) is played, with a
// journal line naming the right; machines and judge get the line as it came.
TEST_F(GoTest, CastlingRightWithoutItsRookIsLeftOutWithAJournalLine) {
    standin::set_script(0, fixed("e1f1"));
    Rig rig(kOnlyFirst);
    rig.send("isready");
    rig.send("position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1");
    rig.send("go movetime 1000");
    EXPECT_EQ(rig.last_bestmove(), "e1f1");
    EXPECT_TRUE(rig.journal_has("FEN : roque 'Q' ignore (sans sa tour)"));
    ASSERT_FALSE(testing::judge_calls().empty());
    EXPECT_EQ(testing::judge_calls().back().position, "4k3/8/8/8/8/8/8/4K2R w KQ - 0 1");
}

TEST_F(GoTest, UnreadablePositionAnswersBestmove0000AndAsksNoMachine) {
    struct Case {
        const char* line;
        const char* info;  // the info line before "bestmove 0000", or null for none
    } cases[] = {
        {"position fen", "info string position refusee : FEN refusee : 0 champs (1 a 6 attendus)"},
        {"position fen 8/8/8/8/8/8/8/K6k9",
         "info string position refusee : FEN refusee : caractere '9' dans le placement"},
        {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1",
         "info string position refusee : FEN refusee : il faut un roi par camp (blancs 1, noirs 0)"},
        {"position startpos moves e2e5",
         "info string position refusee : coup e2e5 illegal (coup 1 de la liste)"},
        {"position fen Kk6/8/8/8/8/8/8/8 w - - 0 1",
         "info string position refusee : FEN refusee : le camp qui n'a pas le trait (noirs) est en echec"},
        {"position Fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "info string position refusee : mot 'Fen' inconnu apres position (startpos ou fen attendu)"},
        {"position", "info string position refusee : ligne sans startpos ni fen"},
        {"position startpos move d2d4", "info string position refusee : mot 'move' apres startpos (moves attendu)"},
        {"position startpos moves f2f3 e7e5 g2g4 d8h4", nullptr},  // mate: no legal move
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", nullptr},  // stalemate
    };
    Rig rig(kOnlyFirst);
    rig.send("isready");
    for (const Case& c : cases) {
        rig.clear_output();
        rig.send(c.line);
        rig.send("go movetime 1000");
        std::vector<std::string> expected;
        if (c.info != nullptr) expected.push_back(c.info);
        expected.push_back("bestmove 0000");
        EXPECT_EQ(rig.output(), expected) << c.line;
    }
    EXPECT_TRUE(standin::go_lines(0).empty());
    EXPECT_EQ(rig.ens().ens_bank_moves, 0);
}

}  // namespace
}  // namespace brisel::ensemble
