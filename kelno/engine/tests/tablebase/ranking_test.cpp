// Root ranking on the solved three-piece tables: the ranks and scores of the moves, the
// 50-move counter and repetitions, and when the ranking is not tried or gives up.
#include <gtest/gtest.h>

#include <deque>

#include "kelno/engine/tablebase_root.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "kelno/search/movegen.h"
#include "kelno/search/options.h"
#include "kelno/search/uci_text.h"
#include "platform/tests/scratch_file.h"

namespace {

using namespace kelno;
using namespace kelno::Tablebases;
using namespace tbtest;

class Ranking : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder() = fresh_folder("tb_ranking");
        write_solved_tables(folder(), {"KQvK", "KRvK"});
        wdl_only() = fresh_folder("tb_ranking_wdl_only");
        write_solved_tables(wdl_only(), {"KQvK"});
        std::filesystem::remove(wdl_only() + "/KQvK.rtbz");
    }
    static void TearDownTestSuite() {
        scan("");
        scratch::remove(folder());
        scratch::remove(wdl_only());
    }
    void SetUp() override {
        testing::internal::CaptureStdout();
        scan(folder());
        testing::internal::GetCapturedStdout();
        options.add_option("Syzygy50MoveRule", Option(true));
        options.add_option("SyzygyProbeDepth", Option(1, 1, 100));
        options.add_option("SyzygyProbeLimit", Option(7, 0, 7));
    }
    static std::string& folder() {
        static std::string f;
        return f;
    }
    static std::string& wdl_only() {
        static std::string f;
        return f;
    }

    // Sets the position from the FEN and the moves, and lists its legal root moves.
    std::vector<RootMove> root(const std::string& fen, const std::vector<std::string>& moves = {}) {
        states.clear();
        states.emplace_back();
        pos.set_from_fen(fen, false, &states.back());
        for (const std::string& m : moves) {
            const PackedMove move = uci_text_to_move(pos, m);
            EXPECT_NE(move, PackedMove::none()) << m;
            states.emplace_back();
            pos.make_move_unrecorded(move, states.back());
        }
        std::vector<RootMove> rm;
        for (PackedMove m : MoveList(pos)) rm.emplace_back(m);
        return rm;
    }
    const RootMove& find(const std::vector<RootMove>& rm, const std::string& move) {
        for (const RootMove& r : rm)
            if (move_to_uci_text(r.pv[0], false) == move) return r;
        throw std::logic_error("no such move");
    }

    OptionsMap options;
    std::deque<StateInfo> states;
    Position pos;
};

// White to move mates with Qb8 (his king blocks Qh7); most other moves keep a slower win.
const char* const mate_in_one = "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1";

TEST_F(Ranking, MateInOneGetsDtzOneAndRanksFirst) {
    std::vector<RootMove> rm = root(mate_in_one);
    ASSERT_TRUE(tablebase_root_dtz_rank(pos, rm, true, true, [] { return false; }));
    EXPECT_EQ(find(rm, "b1b8").tb_rank, 262144 - 1);
    EXPECT_EQ(find(rm, "b1b8").tb_score, 31753);
    const TablebaseRootConfig c = tablebase_order_root_moves(options, pos, rm, true);
    EXPECT_TRUE(c.root_in_tablebases);
    EXPECT_EQ(c.cardinality, 0);  // ranked by DTZ: the search does not probe
    // The mate leads; the mates in two (dtz 3) follow.
    EXPECT_EQ(rm[0].tb_rank, 262143);
    EXPECT_EQ(rm[1].tb_rank, 262141);
    for (std::size_t i = 1; i < rm.size(); ++i) EXPECT_LE(rm[i].tb_rank, rm[i - 1].tb_rank);
}

TEST_F(Ranking, FiftyMoveCounterAgainstTheDistance) {
    struct Case {
        int counter;
        int rank;
        int score;
    };
    // dtz + counter = 99, 100, 101: the win is secured, still scored as won, then nearly a draw.
    const Case cases[] = {{98, 262144, 31753}, {99, 131072 - 100, 31753}, {100, 131072 - 101, 102}};
    for (const Case& c : cases) {
        std::vector<RootMove> rm = root("7k/8/6K1/8/8/8/8/1Q6 w - - " + std::to_string(c.counter) + " 80");
        ASSERT_TRUE(tablebase_root_dtz_rank(pos, rm, true, false, [] { return false; }));
        EXPECT_EQ(find(rm, "b1b8").tb_rank, c.rank) << c.counter;
        EXPECT_EQ(find(rm, "b1b8").tb_score, c.score) << c.counter;
    }
    // Without the 50-move rule every win scores as won.
    std::vector<RootMove> rm = root("7k/8/6K1/8/8/8/8/1Q6 w - - 100 80");
    ASSERT_TRUE(tablebase_root_dtz_rank(pos, rm, false, false, [] { return false; }));
    EXPECT_EQ(find(rm, "b1b8").tb_score, 31753);
}

TEST_F(Ranking, RepetitionSinceTheLastIrreversibleMoveHalvesTheRank) {
    std::vector<RootMove> rm = root(mate_in_one, {"b1c1", "h8g8", "c1b1", "g8h8"});
    ASSERT_TRUE(pos.repetition_since_irreversible());
    ASSERT_TRUE(tablebase_root_dtz_rank(pos, rm, true, false, [] { return false; }));
    EXPECT_EQ(find(rm, "b1b8").tb_rank, 131072 - (1 + 4));
}

TEST_F(Ranking, CastlingRightOrTooManyPiecesIsNeverRanked) {
    struct Case {
        const char* fen;
        int limit;
        int cardinality;
        int probe_depth;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", 7, 3, 0},    // castling right
        {"8/8/8/8/8/8/1p6/R3K2k w - - 0 1", 7, 3, 0},  // four pieces, tables up to three
        {"8/8/8/8/8/8/8/R3K2k w - - 0 1", 2, 2, 1},    // beyond the probe limit
    };
    for (const Case& c : cases) {
        options.lookup_for_change("SyzygyProbeLimit").assign_text(std::to_string(c.limit));
        std::vector<RootMove> rm = root(c.fen);
        for (RootMove& r : rm) r.tb_rank = 5;
        const TablebaseRootConfig config = tablebase_order_root_moves(options, pos, rm, false);
        EXPECT_FALSE(config.root_in_tablebases) << c.fen;
        EXPECT_EQ(config.cardinality, c.cardinality) << c.fen;
        EXPECT_EQ(config.probe_depth, c.probe_depth) << c.fen;
        for (const RootMove& r : rm) EXPECT_EQ(r.tb_rank, 0) << c.fen;
    }
}

TEST_F(Ranking, TimeAbortDuringTheDtzRankingLeavesEveryRankZero) {
    std::vector<RootMove> rm = root(mate_in_one);
    int calls = 0;
    const TablebaseRootConfig config =
        tablebase_order_root_moves(options, pos, rm, false, [&] { return ++calls > 3; });
    EXPECT_FALSE(config.root_in_tablebases);
    for (const RootMove& r : rm) EXPECT_EQ(r.tb_rank, 0);
}

TEST_F(Ranking, MissingDtzFallsBackToTheWdlRanking) {
    testing::internal::CaptureStdout();
    scan(wdl_only());
    testing::internal::GetCapturedStdout();
    std::vector<RootMove> rm = root(mate_in_one);
    const TablebaseRootConfig config = tablebase_order_root_moves(options, pos, rm, false);
    EXPECT_TRUE(config.root_in_tablebases);
    EXPECT_EQ(config.cardinality, 3);  // a WDL ranking that shows a win: the search probes on
    EXPECT_EQ(rm[0].tb_rank, 262144);
    EXPECT_EQ(rm[0].tb_score, 31753);
    // Every queen move keeps the win here (the queen is never left en prise to a lone king).
    EXPECT_EQ(rm.back().tb_rank, rm.back().tb_score > 0 ? 262144 : 0);
}

}  // namespace
