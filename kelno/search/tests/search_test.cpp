// The search from the outside: fixed-depth determinism, mates, legal best moves under
// every kind of "go", the no-move report, the handicap and the root-move restriction.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kelno/search/bench/search_session.h"
#include "kelno/search/movegen.h"
#include "kelno/search/skill.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::start_fen;

// Only the depth is set and the other fields keep their defaults. A test that needs more adds it
// to the returned copy, as the root-move tests do with searchmoves.
LimitsType depth_limit(int depth) {
    LimitsType limits;
    limits.depth = depth;
    return limits;
}

// No search is run, so the values read are the ones that building the session leaves in thread 0's
// searcher. The statistics tests use the same start values as their baselines: -529, -689, 68 and
// 8.
TEST(Searcher, ReductionTableAfterReset) {
    SearchSession session;
    const Searcher& s = session.pool.threads[0]->searcher();
    // The four samples fit a truncated multiple of the natural logarithm, with a factor near 21.3:
    // ln 2 gives 14.76, hence 14, and ln 10 gives 49.04, hence 49. A change to the factor or the
    // rounding shows up here first.
    EXPECT_EQ(s.reductions[1], 0);
    EXPECT_EQ(s.reductions[2], 14);
    EXPECT_EQ(s.reductions[10], 49);
    EXPECT_EQ(s.reductions[255], 118);
    EXPECT_EQ(s.side_move_stats[white][1234], 68);
    EXPECT_EQ(s.capture_stats[3][17][2], -689);
    EXPECT_EQ(s.continuation_stats[1][0][9][40][5][6], -529);
    EXPECT_EQ(s.continuation_correction[4][4][4][4], 8);
    EXPECT_EQ(s.node_tables.pawn_structure_stats[77][3][3], -1238);
}

// The fixed-depth search of one thread is a function of the position alone: the same node
// count and move on every run, and (the constants below) in the Linux and Windows builds.
TEST(Search, FixedDepthIsDeterministic) {
    // A node count of 0 in a row turns off the comparison with the stored move and count and
    // leaves only the comparison between the two runs. All three rows carry a count, so a change
    // to search or evaluation that alters the tree needs new constants here.
    struct Case {
        const char* fen;
        int depth;
        const char* best;
        std::uint64_t nodes;
    };
    const Case cases[] = {
        {start_fen, 12, "g1f3", 8134},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 10, "e2a6", 9443},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14, "b4f4", 128101},
    };
    for (const Case& c : cases) {
        std::string first_move;
        std::uint64_t first_nodes = 0;
        for (int run = 0; run < 2; ++run) {
            // The session is built inside the loop so that the second run starts with fresh tables
            // and statistics. Reusing one session could let the first run's results change the
            // node count of the second.
            SearchSession session;
            session.set_position(c.fen);
            const std::string best = session.go(depth_limit(c.depth));
            const std::uint64_t nodes = session.pool.total_nodes();
            if (run == 0) {
                first_move = best;
                first_nodes = nodes;
            } else {
                EXPECT_EQ(best, first_move) << c.fen;
                EXPECT_EQ(nodes, first_nodes) << c.fen;
            }
            if (c.nodes) {
                EXPECT_EQ(best, c.best) << c.fen;
                EXPECT_EQ(nodes, c.nodes) << c.fen;
            }
        }
    }
}

// Plays the PV on a copy of the position: it must end in checkmate after the given plies.
void expect_mating_line(const char* fen, const std::string& pv, int plies) {
    // Game::play stops at the first move that is not legal and records a failure, so a broken PV
    // is also caught by the checks on the final position.
    Game g(fen);
    g.play(pv);
    // Moves are separated by single blanks, so a line of three plies has two blanks and the count
    // is blanks plus one. An empty PV would count as one ply too, but then the start position
    // itself would have to pass the mate checks below.
    int count = 0;
    for (char c : pv) count += c == ' ';
    EXPECT_EQ(count + 1, plies) << pv;
    // Both checks are needed: a position without legal moves may be stalemate, and a check alone
    // may still have an answer.
    EXPECT_NE(g.pos.checkers(), 0u) << pv;
    EXPECT_EQ(MoveList(g.pos).size(), 0u) << pv;
}

TEST(Search, FindsMates) {
    struct Case {
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},                             // back rank
        {"r2qkbnr/ppp2ppp/2np4/4N3/2B1P3/2N5/PPPP1PPP/R1BbK2R w KQkq - 0 6", 2},  // Legal's mate
        {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 2},         // Qd8+ Bxd8 Re8#
        {"5rk1/1p1q2bp/p2pN1p1/2pP2Bn/2P3P1/1P6/P4QKP/5R2 w - - 0 1", 2},         // Qxf8+
        {"r1b3kr/ppp1Bp1p/1b6/n2P4/2p3q1/2Q2N2/P4PPP/RN2R1K1 w - - 1 1", 3},      // Qxh8+ Kxh8 Bf6+
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
    };
    for (const Case& c : cases) {
        SearchSession session;
        session.set_position(c.fen);
        const std::string best = session.go(depth_limit(14));
        EXPECT_EQ(session.last_score.kind, ReportedScore::mate) << c.fen;
        // Mate scores count plies, and the defender has no reply to the last move, so a mate in 3
        // is 2 x 3 - 1 = 5. The value is positive for the side to move, as the last row shows with
        // Black mating.
        EXPECT_EQ(session.last_score.value, 2 * c.moves - 1) << c.fen;
        // The PV has to start with the move that was answered. If the PV is shorter than the move,
        // substr returns what there is and the comparison fails without an exception.
        EXPECT_EQ(session.last_pv.substr(0, best.size()), best) << c.fen;
        expect_mating_line(c.fen, session.last_pv, 2 * c.moves - 1);
    }
}

// No depth, node or clock limit is set, so the search has to end by itself once it has the mate in
// 2. The bound on the last depth shows that it stopped early.
TEST(Search, MateLimitStopsTheSearch) {
    SearchSession session;
    session.set_position("r2qkbnr/ppp2ppp/2np4/4N3/2B1P3/2N5/PPPP1PPP/R1BbK2R w KQkq - 0 6");
    LimitsType limits;
    limits.mate = 2;
    EXPECT_EQ(session.go(limits), "c4f7");
    EXPECT_LT(session.last_depth, 30);
}

// A legal best move from every position that has one, whatever the limits.
TEST(Search, BestMoveIsAlwaysLegal) {
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd");
    // The position file is test data outside the source, so its absence skips the test and does
    // not fail it.
    if (!in) GTEST_SKIP() << "perftsuite.epd not found under " << BRISEL_TESTDATA_DIR << "/chess";
    SearchSession session;
    std::string line;
    int count = 0;
    while (std::getline(in, line) && count < 40) {
        // The FEN is the text before the first semicolon. A line without one is used whole,
        // because find then returns npos.
        const std::string fen = line.substr(0, line.find(';'));
        session.set_position(fen);
        LimitsType limits;
        limits.nodes = 3000;
        const std::string best = session.go(limits);
        Game g(fen);
        // The answer is parsed against a separately built position, so the check does not depend
        // on the state the session keeps. A result of none means the text is no legal move there.
        EXPECT_NE(uci_text_to_move(g.pos, best), PackedMove::none()) << fen << " -> " << best;
        ++count;
    }
}

// The first position is checkmate and the second stalemate. Both must answer "(none)" with a
// single report at depth 0, although depth 5 was asked for.
TEST(Search, NoLegalMoveReportsAndAnswersNone) {
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        SearchSession session;
        session.set_position(fen);
        EXPECT_EQ(session.go(depth_limit(5)), "(none)");
        EXPECT_TRUE(session.ponder.empty());
        // ASSERT and not EXPECT, because the lines below index the first report.
        ASSERT_EQ(session.no_moves_reports.size(), 1u);
        EXPECT_EQ(session.no_moves_reports[0].depth, 0);
        // The expected kind follows from the position: with the king in check the report is mate
        // 0, without check it is 0 centipawns.
        const bool mated = Game(fen).pos.checkers() != 0;
        EXPECT_EQ(session.no_moves_reports[0].score.kind,
                  mated ? ReportedScore::mate : ReportedScore::centipawns);
        EXPECT_EQ(session.no_moves_reports[0].score.value, 0);
    }
}

// Limits that a user may send by mistake still give a best move, and never a hang.
TEST(Search, BadGoArgumentsStillAnswer) {
    SearchSession session;
    // The answer is always checked against the start position, so each block below has to set
    // start_fen before it searches.
    auto legal = [&](const std::string& best) {
        Game g(start_fen);
        return uci_text_to_move(g.pos, best) != PackedMove::none();
    };
    {  // a clock already run out
        session.set_position(start_fen);
        LimitsType limits;
        limits.time = {-500, -500};
        EXPECT_TRUE(legal(session.go(limits)));
    }
    {  // no time for the side to move, the other side's clock running
        session.set_position(start_fen);
        LimitsType limits;
        limits.time = {0, 60000};
        limits.movetime = 100;
        EXPECT_TRUE(legal(session.go(limits)));
    }
    {  // huge depth, nodes and move time, bounded by one small limit
        session.set_position(start_fen);
        LimitsType limits;
        limits.depth = 1000000;
        limits.nodes = ~0ull;
        limits.movetime = 200;
        EXPECT_TRUE(legal(session.go(limits)));
        LimitsType huge_time;
        // 2^60 still fits a signed 64-bit integer, but eight times that does not, so time
        // arithmetic on these values has little room before it overflows.
        huge_time.movetime = std::int64_t(1) << 60;
        huge_time.time = {std::int64_t(1) << 60, std::int64_t(1) << 60};
        huge_time.inc = {std::int64_t(1) << 40, 0};
        session.set_position(start_fen);
        // Nothing in these limits ends the search within the test's time, so it is started without
        // waiting and stopped from outside. The best move may be read only after wait() returns.
        session.start(huge_time);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        session.stop();
        session.wait();
        EXPECT_TRUE(legal(session.best_move));
    }
    {  // "stop" before "go": the next search runs normally
        session.stop();
        session.set_position(start_fen);
        EXPECT_TRUE(legal(session.go(depth_limit(6))));
        // Reaching depth 6 proves that the earlier stop request did not carry over and cut the new
        // search short.
        EXPECT_GE(session.last_depth, 6);
    }
    {  // "go" twice: the first, infinite search ends with its move, then the second runs
        session.set_position(start_fen);
        LimitsType infinite;
        infinite.infinite = 1;
        // The counter is read before the first start, so the rise of 2 covers both searches.
        // Checking only the last best move would not notice if the interrupted search never
        // answered.
        const int before = session.best_moves;
        session.start(infinite);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        session.set_position(start_fen);
        session.start(depth_limit(4));
        session.wait();
        EXPECT_EQ(session.best_moves, before + 2);
        EXPECT_TRUE(legal(session.best_move));
    }
}

TEST(Search, RootMovesFollowTheSearchMoves) {
    SearchSession session;
    session.set_position(start_fen);
    LimitsType limits = depth_limit(6);
    // The upper-case text counts as a2a3, and duplicates are kept, which gives three root moves.
    // h7h5 is a Black move and is not legal with White to move.
    limits.searchmoves = {"a2a3", "h7h5", "A2A3", "b1c3"};
    const std::string best = session.go(limits);
    EXPECT_TRUE(best == "a2a3" || best == "b1c3") << best;
    const auto& roots = session.pool.threads[0]->searcher().root_moves;
    EXPECT_EQ(roots.size(), 3u);  // h7h5 skipped, a2a3 twice
    session.set_position(start_fen);
    // Neither text names a legal move, so the restriction falls away and all 20 opening moves are
    // searched: 16 pawn moves and 4 knight moves.
    limits.searchmoves = {"e2e5", "xx"};
    session.go(limits);
    EXPECT_EQ(session.pool.threads[0]->searcher().root_moves.size(), 20u);
}

TEST(Search, ReportsOneLinePerRootMoveUpToMultiPV) {
    SearchSession session;
    session.options.lookup_for_change("MultiPV").assign_text("3");
    struct Line {
        int depth;
        std::uint64_t multipv;
        std::string pv, bound;
        std::uint64_t nps, nodes, time;
    };
    std::vector<Line> lines;
    session.updates.on_full_info = [&](const InfoFull& info) {
        // The texts are copied into strings so that each record can be read after the callback has
        // returned.
        lines.push_back({info.depth, info.multipv, std::string(info.pv), std::string(info.bound), info.nps,
                         info.nodes, info.time_ms});
    };
    session.set_position(start_fen);
    LimitsType limits = depth_limit(5);
    limits.searchmoves = {"e2e4", "d2d4"};
    session.go(limits);
    ASSERT_FALSE(lines.empty());
    int deepest_lines = 0;
    for (const Line& l : lines) {
        // MultiPV is 3 but only two root moves exist, so the smaller number limits the lines.
        EXPECT_LE(l.multipv, 2u);
        // A reported time of at least 1 ms keeps the nodes-per-second division defined: 500 nodes
        // in 1 ms give 500,000.
        EXPECT_GE(l.time, 1u);
        EXPECT_EQ(l.nps, l.nodes * 1000 / l.time);
        EXPECT_TRUE(l.pv.empty() ||
                    (l.pv.front() != ' ' && l.pv.back() != ' ' && l.pv.find("  ") == std::string::npos));
        if (l.depth == 5) ++deepest_lines;
    }
    EXPECT_EQ(deepest_lines, 2);
}

TEST(Skill, LevelsFromElo) {
    OptionsMap options;
    options.add_option("Skill Level", Option(20, 0, 20));
    options.add_option("UCI_LimitStrength", Option(false));
    options.add_option("UCI_Elo", Option(1320, 1320, 3190));
    // The default level of 20 means full strength as long as UCI_LimitStrength is off. A new
    // SkillHandicap is built after each option change to pick up the new values.
    EXPECT_FALSE(SkillHandicap(options).enabled());
    options.lookup_for_change("UCI_LimitStrength").assign_text("true");
    EXPECT_EQ(SkillHandicap(options).level(), 0.0);
    options.lookup_for_change("UCI_Elo").assign_text("3190");
    EXPECT_NEAR(SkillHandicap(options).level(), 18.377662, 1e-9);
    // The pick falls at the depth one above the whole part of the level: 18.38 gives 19, 0 gives 1
    // and 19 gives 20.
    EXPECT_TRUE(SkillHandicap(options).time_to_pick(19));
    EXPECT_TRUE(SkillHandicap(0.0).time_to_pick(1));
    EXPECT_TRUE(SkillHandicap(19.0).time_to_pick(20));

    // With a single candidate only one answer is possible, whatever rule a weak level uses to
    // choose.
    std::vector<RootMove> single{RootMove(PackedMove(12, 28))};
    single[0].score = 50;
    SkillHandicap weak(0.0);
    EXPECT_EQ(weak.pick_move(single, 1), PackedMove(12, 28));
}

TEST(Skill, HandicapPlaysALegalMove) {
    SearchSession session;
    session.options.lookup_for_change("Skill Level").assign_text("3");
    session.set_position(start_fen);
    // Level 3 picks at depth 4, so a depth of 6 is enough to reach the pick. Only legality is
    // checked, since a handicapped move need not be the best one.
    const std::string best = session.go(depth_limit(6));
    Game g(start_fen);
    EXPECT_NE(uci_text_to_move(g.pos, best), PackedMove::none()) << best;
}

}  // namespace
}  // namespace kelno
