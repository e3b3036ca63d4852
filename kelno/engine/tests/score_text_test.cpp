// Score conversions as tables: reported kinds at the band edges, the UCI texts, the
// centipawn scale and the win/draw/loss text of the win-rate model.
#include <gtest/gtest.h>

#include <sstream>

#include "kelno/engine/score_text.h"
#include "kelno/search/reported_score.h"
#include "kelno/search/position.h"

namespace kelno {
namespace {

// Checks, mostly in tables, the way from a search value to UCI text. ReportedScore::from_value
// sorts a value into mate, tablebase or centipawns, and score_to_uci_text writes the result.
// Centipawns and the win/draw/loss text also depend on the material on the board, through
// win_rate_coefficients, so those tests need a position. The fixture keeps one Position with its
// StateInfo, and at() sets it up again on each call.
constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class ScoreTextTest : public ::testing::Test {
  protected:
    // Returns the same object each time, so a reference from an earlier call shows the new
    // position after the next one.
    Position& at(const char* fen) {
        pos.set_from_fen(fen, false, &state);
        return pos;
    }
    Position pos;
    StateInfo state{};
};

struct FromValueCase {
    int v;
    std::uint8_t kind;
    int value;
    bool win;  // only read for the tablebase kind
};

TEST_F(ScoreTextTest, FromValueSplitsTheBandsAtTheirEdges) {
    // Mate distance counts from 32000: 32000 - 31754 = 246. One below that, 31753 is tablebase
    // distance 0, and 31753 - 31507 = 246 ends that band; 31506 is the first plain score. Negative
    // values mirror this, with negative distances.
    const FromValueCase cases[] = {
        {31506, ReportedScore::centipawns, 0, false},  // value checked separately below
        {31507, ReportedScore::tablebase, 246, true},    {31753, ReportedScore::tablebase, 0, true},
        {31754, ReportedScore::mate, 246, false},        {32000, ReportedScore::mate, 0, false},
        {-31507, ReportedScore::tablebase, -246, false}, {-31753, ReportedScore::tablebase, 0, false},
        {-31754, ReportedScore::mate, -246, false},      {-32000, ReportedScore::mate, 0, false},
    };
    const Position& p = at(start_fen);
    for (const auto& c : cases) {
        const ReportedScore s = ReportedScore::from_value(c.v, p);
        EXPECT_EQ(s.kind, c.kind) << c.v;
        if (c.kind != ReportedScore::centipawns) {
            EXPECT_EQ(s.value, c.value) << c.v;
        }
        // At distance 0 the value has no sign: 31753 and -31753 both give 0, and only this flag
        // tells the win from the loss.
        if (c.kind == ReportedScore::tablebase) {
            EXPECT_EQ(s.tablebase_win, c.win) << c.v;
        }
    }
    // The centipawn figure varies with material, so it is compared with the conversion itself and
    // not with a fixed number.
    EXPECT_EQ(ReportedScore::from_value(31506, p).value, value_to_centipawns(31506, p));
}

TEST(ScoreToUciText, MateMovesTablebaseAndCentipawns) {
    struct Case {
        std::uint8_t kind;
        int value;
        bool win;
        const char* text;
    };
    // Positive plies round up to moves, (3 + 1) / 2 = 2, while negative ones are halved towards
    // zero, so -3 gives -1 and -1 gives 0. Tablebase scores move from 20000 towards zero by the
    // distance, on either side.
    const Case cases[] = {
        {ReportedScore::mate, 1, false, "mate 1"},       {ReportedScore::mate, 2, false, "mate 1"},
        {ReportedScore::mate, 3, false, "mate 2"},       {ReportedScore::mate, 0, false, "mate 0"},
        {ReportedScore::mate, -1, false, "mate 0"},      {ReportedScore::mate, -2, false, "mate -1"},
        {ReportedScore::mate, -3, false, "mate -1"},     {ReportedScore::mate, -4, false, "mate -2"},
        {ReportedScore::tablebase, 5, true, "cp 19995"}, {ReportedScore::tablebase, -5, false, "cp -19995"},
        {ReportedScore::tablebase, 0, true, "cp 20000"}, {ReportedScore::centipawns, -35, false, "cp -35"},
        {ReportedScore::centipawns, 0, false, "cp 0"},
    };
    for (const auto& c : cases) {
        ReportedScore s;
        s.kind = c.kind;
        s.value = c.value;
        s.tablebase_win = c.win;
        EXPECT_EQ(score_to_uci_text(s), c.text) << int(c.kind) << " " << c.value;
    }
}

TEST_F(ScoreTextTest, WinRateCoefficientsAtFullMaterial) {
    const auto [a, b] = win_rate_coefficients(at(start_fen));
    EXPECT_NEAR(a, 382.373, 0.0005);
    EXPECT_NEAR(b, 99.660, 0.0005);
}

TEST_F(ScoreTextTest, CentipawnsFollowTheMaterialScale) {
    struct Case {
        const char* fen;
        int v;
        int cp;
    };
    // The figures fit 100 * v / a with the first coefficient tested above: 100 * 100 / 382.373 =
    // 26.15 gives 26, and 382 gives 99.9, rounded to 100.
    const Case cases[] = {
        {start_fen, 100, 26},
        {start_fen, -100, -26},
        {start_fen, 382, 100},
        {start_fen, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(value_to_centipawns(c.v, at(c.fen)), c.cp) << c.fen << " " << c.v;

    // Bare kings count as material 17; nine queens a side beyond the start set stay at 78.
    const int bare = value_to_centipawns(500, at("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    const auto bare_kings = win_rate_coefficients(at("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    // One queen, rook and knight reach exactly the lower limit, so they must give the same
    // coefficients as bare kings.
    EXPECT_EQ(bare_kings, win_rate_coefficients(at("4k3/8/8/8/8/8/8/QRN1K3 w - - 0 1")));  // 9 + 5 + 3
    // Fifteen queens a side make 30 * 9 = 270, far above the limit of 78, which is also the
    // material of the start position.
    const auto queens = win_rate_coefficients(at("qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1"));
    EXPECT_EQ(queens, win_rate_coefficients(at(start_fen)));
    // Swapping the sign of the value must only swap the sign of the result, so rounding may not
    // favour one side.
    EXPECT_EQ(value_to_centipawns(-500, at("4k3/8/8/8/8/8/8/4K3 w - - 0 1")), -bare);
    EXPECT_EQ(value_to_centipawns(100, at("qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1")),
              value_to_centipawns(100, at(start_fen)));
}

TEST_F(ScoreTextTest, WdlTextAddsUpToOneThousand) {
    struct Case {
        int v;
        const char* text;
    };
    // The figures fit a logistic curve with the coefficients above: for 0, 1000 / (1 + exp(382.373
    // / 99.660)) is about 21 for a win and the same for a loss, and the draw share is the rest,
    // 1000 - 21 - 21 = 958.
    const Case cases[] = {
        {0, "21 958 21"}, {100, "56 936 8"}, {118, "66 927 7"}, {31506, "1000 0 0"}, {-31506, "0 0 1000"}};
    const Position& p = at(start_fen);
    for (const auto& c : cases) EXPECT_EQ(wdl_per_mille_text(c.v, p), c.text) << c.v;

    // Covers the upper material limit, the lower one and a lone rook with Black to move.
    for (const char* fen : {start_fen, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "8/8/4k3/8/2R5/8/4K3/8 b - - 0 1"}) {
        for (int v = -2000; v <= 2000; v += 37) {
            std::istringstream words(wdl_per_mille_text(v, at(fen)));
            int w = 0, d = 0, l = 0;
            words >> w >> d >> l;
            // Three shares rounded separately could add up to 999 or 1001; clients expect exactly
            // 1000.
            EXPECT_EQ(w + d + l, 1000) << fen << " " << v;
            // A draw share taken as the remainder would turn negative if win and loss together
            // passed 1000, and the sum alone would not show it.
            EXPECT_GE(d, 0);
        }
    }
}

}  // namespace
}  // namespace kelno
