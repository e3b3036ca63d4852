// Probes of tables written from the solver, checked against the solver position by position.
#include <gtest/gtest.h>

#include "kelno/engine/tablebase_probe.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "kelno/search/movegen.h"
#include "platform/tests/scratch_file.h"

namespace {

using namespace kelno;
using namespace kelno::Tablebases;
using namespace tbtest;

const std::vector<std::string> three_piece_sets = {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"};

class SolvedTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder() = fresh_folder("tb_three_piece");
        write_solved_tables(folder(), three_piece_sets);
    }
    static void TearDownTestSuite() {
        scan("");
        scratch::remove(folder());
    }
    void SetUp() override { scan(folder()); }
    static std::string& folder() {
        static std::string f;
        return f;
    }
};

// Every legal move of the position captures (and there is one).
bool every_move_captures(const Position& pos) {
    const MoveList moves(pos);
    if (moves.size() == 0) return false;
    for (PackedMove m : moves)
        if (!pos.is_capture(m)) return false;
    return true;
}

// Checks every position of the set, or with a stride only every so many.
void cross_check(const std::string& code, std::size_t stride) {
    const SolvedSet& set = solved(code).set(code);
    PlacedPosition placed;
    std::size_t checked = 0, failures = 0;
    std::size_t k = 0;
    for_each_solved_position(set, [&](const EncodedPosition& p) {
        if (k++ % stride != 0 || failures > 5) return;
        Position& pos = placed.set(p.count, p.pieces, p.squares, p.side_to_move);
        ProbeStatus ws, ds;
        const int wdl = tablebase_wdl_lookup(pos, &ws);
        const int dtz = tablebase_dtz_lookup(pos, &ds);
        ++checked;
        const bool ok = ws != PROBE_FAIL && ds != PROBE_FAIL && wdl == p.wdl && dtz == p.dtz &&
                        (!every_move_captures(pos) || ws == PROBE_ZEROING_BEST);
        if (!ok) {
            ++failures;
            ADD_FAILURE() << code << " " << pos.to_fen() << ": wdl " << wdl << " (" << ws << ") dtz " << dtz
                          << " (" << ds << "), solver " << p.wdl << " / " << p.dtz;
        }
    });
    EXPECT_GT(checked, 0u);
}

TEST_F(SolvedTables, ReportLineAndCardinality) {
    testing::internal::CaptureStdout();
    scan(folder());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Found 5 WDL and 5 DTZ tablebase files (up to 3-man).\n");
    EXPECT_EQ(tablebase_max_cardinality(), 3);
}

TEST_F(SolvedTables, OneValuedSideReadsNoBlock) {
    // White to move always wins KRvK: that side is one value, without blocks.
    StateInfo st;
    Position pos;
    pos.set_from_fen("8/8/8/8/8/2k5/R7/K7 w - - 0 1", false, &st);
    TablebaseTable* t = tablebase_registry().find(TableKind::WDL, st.material_key);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->ensure_mapped(pos), nullptr);
    EXPECT_EQ(t->subtables[0][0].flags, SINGLE_VALUE);
    EXPECT_EQ(t->subtables[0][0].block_count, 0u);
    EXPECT_EQ(t->subtables[0][0].min_symbol_length, 4);  // WDL_WIN + 2
    EXPECT_FALSE(t->subtables[0][1].flags & SINGLE_VALUE);
}

TEST_F(SolvedTables, KingsAloneAndConversionsNeedNoTable) {
    struct Case {
        const char* fen;
        int wdl;
        ProbeStatus status;
        int dtz;
    };
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/K7 w - - 0 1", 0, PROBE_OK, 0},
        // The only move takes the queen: settled by the capture, whatever the tables say.
        {"7K/8/8/8/8/8/1Q6/k7 b - - 0 1", 0, PROBE_ZEROING_BEST, 0},
        // Black takes the rook en prise: a draw, found through the captures.
        {"8/8/8/8/8/8/Rk6/7K b - - 0 1", 0, PROBE_OK, 0},
    };
    for (const Case& c : cases) {
        StateInfo st;
        Position pos;
        pos.set_from_fen(c.fen, false, &st);
        ProbeStatus s;
        EXPECT_EQ(tablebase_wdl_lookup(pos, &s), c.wdl) << c.fen;
        EXPECT_EQ(s, c.status) << c.fen;
        EXPECT_EQ(tablebase_dtz_lookup(pos, &s), c.dtz) << c.fen;
        EXPECT_NE(s, PROBE_FAIL) << c.fen;
    }
}

TEST_F(SolvedTables, PositionsAgreeWithTheSolver) {
    // Every ninth position here; all of them in the slow run.
    for (const std::string& code : three_piece_sets) cross_check(code, 9);
}

TEST_F(SolvedTables, SlowEveryPositionAgreesWithTheSolver) {
    for (const std::string& code : three_piece_sets) cross_check(code, 1);
}

TEST(SolvedFourPieceTables, SlowRookAgainstBishopAgreesWithTheSolver) {
    // Captures both ways: into KRvK and, with the colours exchanged, into KBvK.
    const std::string folder = fresh_folder("tb_four_piece");
    write_solved_tables(folder, {"KRvK", "KBvK", "KRvKB"});
    testing::internal::CaptureStdout();
    scan(folder);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Found 3 WDL and 3 DTZ tablebase files (up to 4-man).\n");
    cross_check("KRvKB", 7);
    scan("");
    scratch::remove(folder);
}

}  // namespace
