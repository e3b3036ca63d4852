// The texts of the move report: scores, the report depth, and the lines of one move.
#include <gtest/gtest.h>

#include <string>

#include "ensemble/report.h"
#include "ensemble/tests/rig.h"

namespace brisel::ensemble {
namespace {

TEST(ReportTexts, MachineScores) {
    struct Case {
        int has_score, cp, mate;
        const char* eval;
        const char* uci;
    } cases[] = {
        {1, 0, 3, "#3", "score mate 3"},    {1, 35, 0, "+0.35", "score cp 35"},
        {0, 0, 0, "?", "score cp 0"},       {1, -120, 0, "-1.20", "score cp -120"},
        {1, 0, -2, "#-2", "score mate -2"}, {0, 77, 0, "?", "score cp 0"},
    };
    for (const auto& c : cases) {
        MachineEntry e;
        e.has_score = c.has_score;
        e.score_cp = c.cp;
        e.mate = c.mate;
        char eval[32], uci[32];
        ens_machine_eval_text(e, eval, sizeof eval);
        ens_machine_score_uci(e, uci, sizeof uci);
        EXPECT_STREQ(eval, c.eval);
        EXPECT_STREQ(uci, c.uci);
    }
}

TEST(ReportTexts, DepthIsTheDeepestProposerOfTheRetainedMoveElseTheJudges) {
    auto* ens = new Ensemble;  // never started: may be freed
    const int depths[kMachineCount] = {9, 12, 12, 7, 5, 8, 10, 6};
    for (int i = 0; i < kMachineCount; ++i) {
        std::snprintf(ens->machine_table[i].move, 8, "%s", i == 1 ? "d2d4" : "e2e4");
        ens->machine_table[i].depth = depths[i];
    }
    GoState& g = ens->go;
    std::snprintf(g.chosen, sizeof g.chosen, "e2e4");
    g.judge_depth = 20;
    EXPECT_EQ(ens_report_depth(*ens, g), 12);  // machine 3; machine 2 proposed d2d4
    std::snprintf(g.chosen, sizeof g.chosen, "g1f3");
    EXPECT_EQ(ens_report_depth(*ens, g), 20);  // nobody proposed it: the judge's
    g.judge_depth = 0;
    EXPECT_EQ(ens_report_depth(*ens, g), 1);
    delete ens;
}

// The whole report of a move, line by line, on stand-ins with known scores.
TEST(ReportLines, OneMoveInOrder) {
    standin::Script s;
    s.answer = standin::Answer::fixed;
    s.move = "e2e4";
    s.depth = 9;
    s.score_cp = 35;
    standin::set_all_scripts(s);
    standin::Script mate = s;
    mate.move = "d2d4";
    mate.mate = 3;
    mate.score_cp = 0;
    standin::set_script(1, mate);
    bool present[kMachineCount] = {true, true, true, false, true, true, true, true};
    testing::JudgeScript js;
    js.move = "d2d4";
    js.depth = 11;
    js.cp = -12;
    js.pv = "d2d4 d7d5 c2c4";
    testing::set_judge(js);
    testing::Rig rig(present);
    rig.send("isready");
    rig.clear_output();
    rig.send("go movetime 2000");
    std::vector<std::string> out = rig.output();
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[0], "info string Brisel RT : 7 machine(s), 2 proposition(s) distincte(s) [arbitre]");
    auto starts = [](const std::string& line, const std::string& prefix) {
        return line.rfind(prefix, 0) == 0;
    };
    EXPECT_TRUE(starts(out[1], "info string   [1] Novag Constellation Forte A  e2e4  eval +0.35  prof 9 "))
        << out[1];
    EXPECT_TRUE(starts(out[2], "info string   [2] Mephisto MM IV (v7.10)       d2d4  eval #3     prof 9  "))
        << out[2];
    EXPECT_EQ(out[2].substr(out[2].size() - 11), "  <- retenu");
    EXPECT_EQ(out[4], "info string   [4] Mephisto Amsterdam           -     eval ?      prof 0     0.0 s");
    EXPECT_EQ(out[9], "info string   Kelno 18 : d2d4, eval -0.12, prof 11 (" +
                          std::to_string(testing::judge_calls().back().ms) + " ms)");
    EXPECT_TRUE(starts(out[10], "info multipv 1 depth 9 score cp -12 time ")) << out[10];
    EXPECT_EQ(out[10].substr(out[10].find(" pv ")), " pv d2d4 d7d5 c2c4");
    EXPECT_TRUE(starts(out[12], "info multipv 3 depth 9 score mate 3 time ")) << out[12];
    EXPECT_EQ(out[14], "info multipv 5 depth 1 score cp 0 time 0 pv 0000");
    EXPECT_TRUE(starts(out[19], "info depth 9 score cp -12 time ")) << out[19];
    EXPECT_EQ(out[20], "bestmove d2d4");
    EXPECT_TRUE(rig.journal_has(
        "coup [arbitre] Forte A=e2e4(9) MM IV=d2d4(9) Varlo65 C=e2e4(9) Amsterdam=-(0) "
        "Victoria=e2e4(9) Modena=e2e4(9) Corona=e2e4(9) Par Excellence=e2e4(9) -> d2d4 | SF d2d4 d11 | "));
    EXPECT_TRUE(rig.journal_has("moyenne "));
    EXPECT_EQ(rig.ens().ens_bank_moves, 1);
}

}  // namespace
}  // namespace brisel::ensemble
