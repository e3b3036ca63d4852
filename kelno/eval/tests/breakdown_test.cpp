/*
 * Checks the text report that explains an evaluation, together with the number formatting and the
 * centipawn scale it prints with. The free tests call the formatters on fixed values. The fixture
 * tests pass a FEN to report(), which sets up the position, saves its FEN and returns the report
 * text, and then look at single lines by index. The two networks hold seeded random weights and
 * live for the whole suite, so the tests pin layout, signs and bucket choice rather than a
 * particular score.
 */
#include "kelno/eval/breakdown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "kelno/search/reported_score.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

// getline drops the newline and keeps blank lines, so an index into the result is the line's place
// in the report. A newline at the very end adds no extra empty entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Breakdown : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        networks = new Networks(Networks::default_big_info(), Networks::default_small_info());
        auto big = Testing::make_random_network<kBigWidth>(31);
        auto small = Testing::make_random_network<kSmallWidth>(32);
        // Copies the bytes of the whole object, not only the weights, over the one the constructor
        // made. The cast to void* tells the compiler that a raw copy of a class object is meant.
        std::memcpy(static_cast<void*>(&networks->big), big.get(), sizeof *big);
        std::memcpy(static_cast<void*>(&networks->small), small.get(), sizeof *small);
    }
    static void TearDownTestSuite() {
        delete networks;
        networks = nullptr;
    }
    std::string report(const char* fen) {
        pos.set_from_fen(fen, false, &state);
        // Saved before the report runs, for a later comparison with pos; the next report() call
        // overwrites it.
        before = pos.to_fen();
        return evaluation_breakdown_text(pos, *networks);
    }
    static Networks* networks;
    // Declared ahead of pos and so destroyed after it, since pos is given its address.
    kelno::StateInfo state{};
    kelno::Position pos;
    std::string before;
};
Networks* Breakdown::networks = nullptr;

TEST(BreakdownValueCharacters, EdgeValues) {
    EXPECT_EQ(piece_value_characters(312), "3.12");
    EXPECT_EQ(piece_value_characters(5), "0.05");
    EXPECT_EQ(piece_value_characters(999), "9.99");
    EXPECT_EQ(piece_value_characters(1000), "10.0");
    // Digits are cut, not rounded: 1234 gives 12.3 and 9999 gives 99.9. From 10000 on the point
    // goes and a space fills the fourth character.
    EXPECT_EQ(piece_value_characters(1234), "12.3");
    EXPECT_EQ(piece_value_characters(9999), "99.9");
    EXPECT_EQ(piece_value_characters(10000), "100 ");
    EXPECT_EQ(piece_value_characters(12345), "123 ");
}

TEST(ScoreScale, CentipawnsFollowTheWinRateModel) {
    kelno::StateInfo state{};
    kelno::Position pos;
    pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, &state);
    // 16 pawns at 1, 8 minor pieces at 3, 4 rooks at 5 and 2 queens at 9 make 78.
    EXPECT_EQ(win_rate_material(pos), 78);
    EXPECT_NEAR(win_rate_coefficients(pos).first, 382.373, 0.001);
    EXPECT_NEAR(win_rate_coefficients(pos).second, 99.660, 0.001);
    // 100 * 100 / 382.373 is 26.15, hence 26.
    EXPECT_EQ(value_to_centipawns(100, pos), 26);
    EXPECT_EQ(value_to_centipawns(-100, pos), -26);
    pos.set_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, &state);
    // Bare kings add up to 0, yet the count reads 17, so low material is raised to a floor.
    EXPECT_EQ(win_rate_material(pos), 17);
}

TEST(WriteSignedPawns, SignThenSixCharacters) {
    kelno::StateInfo state{};
    kelno::Position pos;
    pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, &state);
    const double a = win_rate_coefficients(pos).first;
    std::ostringstream out;
    // Turns 25 centipawns back into internal units: 95.59 + 0.5 is cut to 96. The negative case
    // subtracts 0.5 because the cast cuts toward zero: -4703.69 becomes -4703, which is 1229.95
    // centipawns and prints as 12.30.
    write_signed_pawns(static_cast<std::int32_t>(25 * a / 100 + 0.5), out, pos);
    write_signed_pawns(static_cast<std::int32_t>(-1230 * a / 100 - 0.5), out, pos);
    write_signed_pawns(0, out, pos);
    EXPECT_EQ(out.str(), "+  0.25- 12.30   0.00");
}

TEST_F(Breakdown, SideToMoveInCheckHasNoEvaluation) {
    // The rook on e2 attacks the king on e1, so the report is this one line with no tables.
    EXPECT_EQ(report("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"), "Final evaluation: none (in check)");
}

TEST_F(Breakdown, BoardTableAndClosingLines) {
    const std::string text = report("4k3/8/8/3q4/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(pos.to_fen(), before);  // pieces went back where they were
    const auto lines = lines_of(text);
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " NNUE derived piece values:");
    // 25 board lines of 65 characters; rank 8 on top, file a on the left.
    for (int i = 2; i < 27; ++i) EXPECT_EQ(lines[i].size(), 65u) << i;
    EXPECT_EQ(lines[2], "+-------+-------+-------+-------+-------+-------+-------+-------+");
    // The king on e8: its letter and a blank value line.
    const std::string& e8 = lines[2 + 1];
    EXPECT_EQ(e8[8 * 4 + 4], 'k');
    EXPECT_EQ(lines[2 + 2].substr(8 * 4 + 1, 7), std::string(7, ' '));
    // The queen on d5 (t = 9): letter, then a sign and four value characters.
    EXPECT_EQ(lines[2 + 10][8 * 3 + 4], 'q');
    const char sign = lines[2 + 11][8 * 3 + 2];
    EXPECT_TRUE(sign == '+' || sign == '-' || sign == ' ');
    // The point is the second value character only for values below 10.00; "10.0" would have it
    // one column later.
    EXPECT_EQ(lines[2 + 11][8 * 3 + 4], '.');
    // An empty square shows only the grid.
    EXPECT_EQ(lines[2 + 1].substr(1, 7), std::string(7, ' '));
    EXPECT_EQ(lines[27], "");
    EXPECT_EQ(lines[28], " NNUE network contributions (White to move)");
    EXPECT_EQ(lines[30], "|   Bucket   |  Material  | Positional |   Total    |");
    // 4 pieces: bucket 0 is used.
    EXPECT_NE(lines[33].find("|  0         |  "), std::string::npos) << lines[33];
    EXPECT_NE(lines[33].find(" <-- this bucket is used"), std::string::npos);
    EXPECT_EQ(lines[34].find("<--"), std::string::npos);
    EXPECT_EQ(lines[41], "+------------+------------+------------+------------+");
    EXPECT_EQ(lines[42], "");
    // rfind from position 0 is a prefix test. Both labels are padded to 23 characters, which puts
    // the sign of the score at index 23.
    EXPECT_EQ(lines[43].rfind("NNUE evaluation        ", 0), 0u) << lines[43];
    EXPECT_NE(lines[43].find(" (white side)"), std::string::npos);
    EXPECT_EQ(lines[44].rfind("Final evaluation       ", 0), 0u) << lines[44];
    EXPECT_NE(lines[44].find(" (white side) [with scaled NNUE, ...]"), std::string::npos);
    const char lead = lines[44][23];
    EXPECT_TRUE(lead == '+' || lead == '-') << lines[44];
}

TEST_F(Breakdown, BucketFollowsThePieceCountAndBlackToMoveNamesBlack) {
    const auto full = lines_of(report("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(full[28], " NNUE network contributions (Black to move)");
    // A bucket spans four piece counts, (pieces - 1) / 4: 32 pieces give 7, 5 give 1, and the 4 of
    // the test above give 0.
    EXPECT_NE(full[33 + 7].find("<-- this bucket is used"), std::string::npos);
    const auto five = lines_of(report("4k3/8/8/3q4/8/8/3PP3/4K3 w - - 0 1"));
    EXPECT_NE(five[33 + 1].find("<-- this bucket is used"), std::string::npos);
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
