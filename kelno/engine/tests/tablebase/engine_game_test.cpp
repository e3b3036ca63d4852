// The kelno executable with SyzygyPath on a folder of generated tables: it reports the
// files, ranks the root moves of a won ending, lengthens the PV through the tables and
// plays a move that keeps the win.
#include <gtest/gtest.h>

#include <sstream>

#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "kelno/engine/tests/uci_process.h"
#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/uci_text.h"
#include "platform/tests/scratch_file.h"

namespace {

using namespace kelno;

TEST(TablebaseEngine, PlaysAWinningMoveWithAnExtendedPv) {
    const std::string folder = tbtest::fresh_folder("tb_engine_game");
    tbtest::write_solved_tables(folder, {"KQvK", "KRvK"});
    kelno::testing::UciProcess engine("tablebase_game");
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    ASSERT_TRUE(engine.wait_for("uciok", 60));
    engine.send("setoption name SyzygyPath value " + folder);
    std::string line;
    ASSERT_TRUE(engine.wait_for("info string Found", 60, &line));
    EXPECT_EQ(line, "info string Found 2 WDL and 2 DTZ tablebase files (up to 3-man).");
    // A queen ending whose mate is 8 moves away at best.
    const std::string fen = "8/8/8/2k5/8/8/8/K6Q w - - 0 1";
    engine.send("position fen " + fen);
    // The board text carries the two tablebase lines: a win, 15 plies to the mate.
    engine.send("d");
    ASSERT_TRUE(engine.wait_for("Tablebases WDL:", 60, &line));
    EXPECT_EQ(line, "Tablebases WDL:    2 (1)");
    ASSERT_TRUE(engine.read_line(&line, 60));
    EXPECT_EQ(line, "Tablebases DTZ:   15 (1)");
    engine.send("go depth 6");
    ASSERT_TRUE(engine.wait_for("bestmove", 120, &line));
    std::string pv, score;
    for (const std::string& l : engine.transcript()) {
        const auto at = l.find(" pv ");
        if (l.rfind("info depth", 0) == 0 && at != std::string::npos) {
            pv = l.substr(at + 4);
            score =
                l.substr(l.find(" score ") + 7, l.find(" ", l.find(" score ") + 10) - l.find(" score ") - 7);
        }
    }
    std::istringstream words(line);
    std::string word, move;
    words >> word >> move;

    // The move keeps the win: Black is lost after it.
    StateInfo st[256];
    Position pos;
    pos.set_from_fen(fen, false, &st[0]);
    const PackedMove m = uci_text_to_move(pos, move);
    ASSERT_NE(m, PackedMove::none()) << line << [&] {
        std::string all;
        for (const std::string& l : engine.transcript()) all += l + "\n";
        return all;
    }();
    pos.make_move_unrecorded(m, st[1]);
    Square sq[3] = {pos.king_square(white), lsb(pos.pieces(white, queen)), pos.king_square(black)};
    const tbtest::SolvedSet& kqk = tbtest::solved("KQvK").set("KQvK");
    EXPECT_LT(kqk.value(1, sq), 0) << line;
    // A tablebase win is reported in centipawns near 20000; the PV runs to the mate.
    ASSERT_EQ(score.rfind("cp ", 0), 0u) << score;
    EXPECT_GE(std::stoi(score.substr(3)), 19000) << score;
    std::istringstream pv_moves(pv);
    int ply = 0;
    pos.set_from_fen(fen, false, &st[0]);
    while (pv_moves >> word && ply < 250) {
        const PackedMove pm = uci_text_to_move(pos, word);
        ASSERT_NE(pm, PackedMove::none()) << pv;
        ++ply;
        pos.make_move_unrecorded(pm, st[ply]);
    }
    EXPECT_GT(ply, 14) << pv;
    EXPECT_TRUE(pos.checkers() && MoveList(pos).size() == 0) << pv;
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
    scratch::remove(folder);
}

}  // namespace
