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
            ADD_FAILURE() << code << " " << pos.to_fen() << ": wdl " << wdl << " (" << ws << ") dtz " << dtz << " ("
                          << ds << "), solver " << p.wdl << " / " << p.dtz;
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

TEST_F(SolvedTables, EveryPositionAgreesWithTheSolver) {
    for (const std::string& code : three_piece_sets) cross_check(code, 1);
}

}  // namespace
