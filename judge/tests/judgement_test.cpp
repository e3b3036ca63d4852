// The bridge as the ensemble uses it: start once, then judgements restricted to candidate
// moves. The starts with KELNO_RESEAUX set run in fresh processes of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "judge/bridge.h"
#include "judge/bridge_state.h"
#include "kelno/engine/option_text.h"
#include "platform/process.h"

namespace {

struct Judgement {
    int result = -1;
    char best[8] = "unset";
    std::int32_t depth = -1, score = -1, mate = -1;
    char pv[4096] = "unset";
};

Judgement judge(const char* position, const char* moves, const char* candidates, int movetime_ms = 100,
                int pv_len = 4096) {
    Judgement j;
    j.result = kl_arbitrer(position, moves, candidates, movetime_ms, j.best, &j.depth, &j.score, &j.mate,
                           j.pv, pv_len);
    return j;
}

class JudgeBridge : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char err[600] = {};
        ASSERT_TRUE(kl_demarrer("judge_tests", 64, err, sizeof err)) << err;
    }
    static void TearDownTestSuite() { judge::release_engine(); }
};

TEST_F(JudgeBridge, CandidatesRestrictTheSearch) {
    const Judgement j = judge("startpos", "e2e4 e7e5", "g1f3 f1c4");
    EXPECT_EQ(j.result, 1);
    EXPECT_TRUE(std::string(j.best) == "g1f3" || std::string(j.best) == "f1c4") << j.best;
    EXPECT_GE(j.depth, 1);
    EXPECT_EQ(std::string(j.pv).rfind(j.best, 0), 0u) << j.pv;

    // The mate in one is not among the candidates, so it is not played.
    const Judgement k = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "g1f2 g1h2");
    EXPECT_TRUE(std::string(k.best) == "g1f2" || std::string(k.best) == "g1h2") << k.best;
}

TEST_F(JudgeBridge, AllCandidatesIllegalSearchesEveryMove) {
    const Judgement j = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", nullptr, "h2h3 e9e1 zz");
    EXPECT_EQ(j.result, 1);
    EXPECT_STREQ(j.best, "a1a8");
    EXPECT_EQ(j.mate, 1);
    EXPECT_EQ(j.score, 0);
    const Judgement k = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", nullptr);
    EXPECT_STREQ(k.best, "a1a8");
}

TEST_F(JudgeBridge, MatedOrStalematedGivesTheEmptyResult) {
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        const Judgement j = judge(fen, "", "");
        EXPECT_EQ(j.result, 0) << fen;
        EXPECT_STREQ(j.best, "(none)");
        EXPECT_EQ(j.depth, 0);
        EXPECT_EQ(j.score, 0);
        EXPECT_EQ(j.mate, 0);
        EXPECT_STREQ(j.pv, "");
    }
    // Mated after the moves played: the fool's mate.
    const Judgement j = judge(nullptr, "f2f3 e7e5 g2g4 d8h4", "");
    EXPECT_EQ(j.result, 0);
    EXPECT_STREQ(j.best, "(none)");
}

TEST_F(JudgeBridge, MoveListStopsAtTheFirstIllegalMove) {
    // e2e4 a second time is not legal for Black: the judgement runs after 1.e4, where only
    // e7e5 of the candidates is legal.
    const Judgement j = judge("startpos", "e2e4 e2e4 g1f3", "e7e5 g1f3");
    EXPECT_EQ(j.result, 1);
    EXPECT_STREQ(j.best, "e7e5");
}

// FENs the front ends read though their fields are few, or a castling letter names a
// missing rook, are judged as the front ends read them: a castling move whose rook is
// missing is no candidate, the castling the FEN still grants is.
TEST_F(JudgeBridge, PlayableFensAreJudgedAsTheFrontEndsReadThem) {
    struct Case {
        const char* fen;
        const char* candidates;
        const char* best;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "e1c1 e1g1", "e1g1"},
        {"8/8/8/8/8/8/8/K6k", "a1b1 h1g1", "a1b1"},
        {"4k3/8/8/8/8/8/8/R3K3 B", "e1d1 e8d8", "e8d8"},
    };
    for (const Case& c : cases) {
        const Judgement j = judge(c.fen, "", c.candidates);
        EXPECT_EQ(j.result, 1) << c.fen;
        EXPECT_STREQ(j.best, c.best) << c.fen;
    }
}

TEST_F(JudgeBridge, RefusedInputGivesNoMove) {
    for (const char* fen :
         {"STARTPOS", "", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp w KQkq - 0 1",
          "4k3/8/8/8/8/8/8/4K2Q w - - 0 1 extra words here", "kK6/8/8/8/8/8/8/8 w - - 0 1"}) {
        const Judgement j = judge(fen, "e2e4", "");
        EXPECT_EQ(j.result, 0) << fen;
        EXPECT_STREQ(j.best, "(none)") << fen;
        EXPECT_EQ(j.depth, 0);
        EXPECT_STREQ(j.pv, "");
    }
    // White in check with Black to move cannot come from a game.
    const Judgement j = judge("4k3/8/8/8/8/8/4q3/4K3 b - - 0 1", "", "");
    EXPECT_EQ(j.result, 0);
}

TEST_F(JudgeBridge, NoTimeOrNegativeTimeDoesNotHang) {
    for (int ms : {0, -1, -1000000}) {
        const Judgement j = judge("startpos", "", "", ms);
        EXPECT_EQ(j.result, 1) << ms;
        EXPECT_GE(j.depth, 1) << ms;
    }
}

TEST_F(JudgeBridge, BufferSizeEdges) {
    Judgement j = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "", 50, 1);
    EXPECT_STREQ(j.best, "a1a8");
    EXPECT_STREQ(j.pv, "");
    j = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "", 50, 0);
    EXPECT_STREQ(j.pv, "unset");  // nothing written
    j = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "", 50, -3);
    EXPECT_STREQ(j.pv, "unset");
    j = judge("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "", 50, 3);
    EXPECT_STREQ(j.pv, "a1");
    // A promotion fills the best-move buffer with its five characters.
    j = judge("8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "", "e7e8q");
    EXPECT_STREQ(j.best, "e7e8q");
    // Null destinations are skipped.
    EXPECT_EQ(kl_arbitrer("startpos", "", "", 20, nullptr, nullptr, nullptr, nullptr, nullptr, 100), 1);
}

TEST_F(JudgeBridge, TwoJudgementsAreIndependent) {
    const Judgement first = judge("startpos", "d2d4 d7d5", "c2c4 g1f3", 150);
    const Judgement second = judge("startpos", "d2d4 d7d5", "c2c4 g1f3", 150);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(second.result, 1);
    EXPECT_GE(second.depth, 1);
    // Nothing of a judgement survives into the next: after a search the table holds
    // entries, and a judgement of a mated position (which stores nothing) finds it cleared.
    // A small table, so that its first clusters (which the fill measure reads) fill.
    kelno::Engine& engine = *judge::bridge_state().engine;
    kelno::apply_setoption_text(engine.options_map(), "name Hash value 1");
    judge("startpos", "", "", 200);
    EXPECT_GT(engine.hash_occupancy(999), 0u);
    const Judgement mated = judge(nullptr, "f2f3 e7e5 g2g4 d8h4", "");
    EXPECT_EQ(engine.hash_occupancy(999), 0u);
    kelno::apply_setoption_text(engine.options_map(), "name Hash value 64");
    EXPECT_EQ(mated.depth, 0);
    EXPECT_STREQ(mated.pv, "");
}

// The judgement's time starts before the table is cleared, so that the clearing (tens of
// milliseconds for a large table on a loaded machine) is part of the time the caller gave,
// not added after it. A clock that sees the table still full when it is read shows the
// order; a clock that says the time is long gone shows that the search counts from it.
struct ClockProbe {
    static inline unsigned occupancy_seen = 0;
    static inline std::int64_t shift_ms = 0;
    static std::int64_t read() {
        occupancy_seen = judge::bridge_state().engine->hash_occupancy(999);
        return kelno::steady_now_ms() - shift_ms;
    }
};

TEST_F(JudgeBridge, TheTimeIsTakenBeforeTheTableIsCleared) {
    judge::JudgeBridgeState& s = judge::bridge_state();
    kelno::Engine& engine = *s.engine;
    kelno::apply_setoption_text(engine.options_map(), "name Hash value 1");
    judge("startpos", "", "", 200);
    ASSERT_GT(engine.hash_occupancy(999), 0u);
    s.clock_ms = &ClockProbe::read;
    ClockProbe::shift_ms = 0;
    const Judgement mated = judge(nullptr, "f2f3 e7e5 g2g4 d8h4", "");
    EXPECT_GT(ClockProbe::occupancy_seen, 0u) << "the clock was read after the clear";
    EXPECT_EQ(engine.hash_occupancy(999), 0u) << "the table is still cleared";
    EXPECT_EQ(mated.result, 0);

    // Ten seconds already spent of a one-second judgement: the search stops at its first
    // look at the clock (a fixed few hundred nodes: six plies from the start position with
    // the built-in networks), where a second's search goes far deeper (twelve plies and more).
    ClockProbe::shift_ms = 10000;
    const Judgement late = judge("startpos", "", "", 1000);
    s.clock_ms = kelno::steady_now_ms;
    kelno::apply_setoption_text(engine.options_map(), "name Hash value 64");
    EXPECT_EQ(late.result, 1);
    EXPECT_GE(late.depth, 1);
    EXPECT_LE(late.depth, 8);
}

// The stop flag the judgement watches ends a long search at once, with a searched move: set
// while the search runs, or already set when it begins. A minute's judgement is given, so
// that a search left to its time is told apart from a stopped one by a margin of seconds.
TEST_F(JudgeBridge, AStopFlagEndsTheSearchWithItsMove) {
    std::atomic<std::int32_t> flag{0};
    kl_drapeau_arret(&flag);
    struct Case {
        const char* name;
        int set_after_ms;  // -1: set before the judgement begins
    } cases[] = {{"set during the search", 300}, {"set before the search", -1}};
    for (const Case& c : cases) {
        flag.store(c.set_after_ms < 0 ? 1 : 0);
        std::thread setter([&flag, &c] {
            if (c.set_after_ms < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.set_after_ms));
            flag.store(1);
        });
        const auto t0 = std::chrono::steady_clock::now();
        const Judgement j = judge("startpos", "e2e4", "", 60000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        setter.join();
        EXPECT_LT(seconds, 30.0) << c.name;
        EXPECT_EQ(j.result, 1) << c.name;
        EXPECT_GE(j.depth, 1) << c.name;  // its first iteration was searched
        EXPECT_EQ(std::string(j.pv).rfind(j.best, 0), 0u) << c.name << ": " << j.best << " / " << j.pv;
    }
    // A flag at 0 lets the judgement search its time.
    flag.store(0);
    const Judgement free = judge("startpos", "", "", 300);
    kl_drapeau_arret(nullptr);
    EXPECT_EQ(free.result, 1);
    EXPECT_GT(free.depth, 4);
}

// Every search runs the network check, whose lines reach the start's listener: a long game
// must not pile them up.
TEST_F(JudgeBridge, JudgementsKeepNoNetworkMessages) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(judge("startpos", "", "", 20).result, 1);
    const std::size_t after_three = judge::bridge_state().network_messages.size();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(judge("startpos", "", "", 20).result, 1);
    EXPECT_EQ(judge::bridge_state().network_messages.size(), after_three);
}

TEST_F(JudgeBridge, SecondStartKeepsTheFirstEngine) {
    kelno::Engine* engine = judge::bridge_state().engine;
    char err[8] = "x";
    EXPECT_TRUE(kl_demarrer("judge_tests", 64, err, sizeof err));
    EXPECT_EQ(judge::bridge_state().engine, engine);
    EXPECT_STREQ(err, "");  // a ready start with nothing to say
}

// --- starts in fresh processes of this program

class JudgeStart : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child with its engine released, so that its shared network copies go with it.
[[noreturn]] void end_child(int status) {
    judge::release_engine();
    platform::quit_process(status);
}

// Runs in the child: the start with the variable as given, then one judgement; ends the
// child with 0 when everything matched the expectation, else with a code saying what not.
// The judge is always ready: networks the folder does not give are refused and the
// built-in ones serve, with a note in err (expect_note: the note's first 9 characters).
[[noreturn]] void start_and_judge(const char* folder, const char* expect_note) {
    if (folder != nullptr) platform::env_set("KELNO_RESEAUX", folder);
    char before[8] = "untouch";
    std::int32_t depth = 7;
    if (kl_arbitrer("startpos", "", "", 50, before, &depth, &depth, &depth, before, 8) != 0 ||
        std::strcmp(before, "untouch") != 0 || depth != 7)
        end_child(10);  // no engine yet: nothing may be touched
    char err[10];
    std::memset(err, 'x', sizeof err);
    const bool ready = kl_demarrer("judge_tests", 64, err, sizeof err);
    if (!ready) end_child(11);
    if (std::strcmp(err, expect_note) != 0) end_child(12);  // cut to 9 characters
    const Judgement j = judge("startpos", "", "", 50);
    end_child(j.result != 1 || std::strlen(j.best) < 4 ? 14 : 0);
}

TEST_F(JudgeStart, WithoutTheVariableTheBuiltInNetworksServe) {
#if defined(_WIN32)
    _putenv("KELNO_RESEAUX=");
#else
    unsetenv("KELNO_RESEAUX");
#endif
    EXPECT_EXIT(start_and_judge(nullptr, ""), ::testing::ExitedWithCode(0), "");
}

TEST_F(JudgeStart, AFolderWithOurNetworks) {
    EXPECT_EXIT(start_and_judge(KELNO_TEST_NETWORK_DIR, ""), ::testing::ExitedWithCode(0), "");
}

TEST_F(JudgeStart, AFolderWhoseNameHoldsTheWordError) {
    // The folder's name appears in the check's success text; that is no failure.
    const std::string error_folder = std::string(KELNO_TEST_NETWORK_DIR) + "/ERROR not loaded";
    std::filesystem::create_directories(error_folder);
    const std::string folder = error_folder + "/..";
    EXPECT_EXIT(start_and_judge(folder.c_str(), ""), ::testing::ExitedWithCode(0), "");
}

// A folder that does not give our networks (missing, or with damaged files) never leaves
// the judge without networks: the built-in ones serve, and the start says so. A folder
// that is a file or empty fails the same way as a missing one: no file opens.
TEST_F(JudgeStart, AFolderWithoutOurNetworksFallsBackToTheBuiltInOnes) {
    const std::string base =
        ::testing::TempDir() + "kelno_networks_" + std::to_string(platform::process_id());
    const std::string damaged = base + "_damaged";
    std::filesystem::create_directories(damaged);
    for (const char* name : {"nn-5e0a6b3f41c7.nnue", "nn-a2d97c10e84b.nnue"})
        std::ofstream(damaged + "/" + name, std::ios::binary) << std::string(4096, '\x5a');
    const std::string missing = base + "_missing/none";
    for (const std::string& folder : {missing, damaged})
        EXPECT_EXIT(start_and_judge(folder.c_str(), "KELNO_RES"), ::testing::ExitedWithCode(0), "") << folder;
    std::filesystem::remove_all(damaged);
}

}  // namespace
