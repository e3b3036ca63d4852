// Reading FEN fields: what is read, what is refused and what is ignored.
#include "toolkit/fen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using toolkit::FenReport;
using toolkit::RulesBoard;

TEST(Fen, ReadsPlacementSideCastlingAndEnPassant) {
    RulesBoard board{};
    FenReport report{};
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 12", &report), 1);
    EXPECT_STREQ(report.text, "");
    EXPECT_EQ(board.squares[0], toolkit::rook);
    EXPECT_EQ(board.squares[4], toolkit::king);
    EXPECT_EQ(board.squares[60], -toolkit::king);
    EXPECT_EQ(board.squares[35], -toolkit::pawn);
    EXPECT_EQ(board.squares[36], toolkit::pawn);
    EXPECT_EQ(board.side, 1);
    EXPECT_EQ(board.castling, 15);
    EXPECT_EQ(board.ep_square, 43);
}

TEST(Fen, PlacementAloneIsWhiteToMoveWithoutRights) {
    RulesBoard board{};
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "8/8/8/8/8/8/8/K6k", nullptr), 1);
    EXPECT_EQ(board.squares[0], toolkit::king);
    EXPECT_EQ(board.squares[7], -toolkit::king);
    EXPECT_EQ(board.side, 1);
    EXPECT_EQ(board.castling, 0);
    EXPECT_EQ(board.ep_square, -1);
}

TEST(Fen, SideIsBlackOnlyWhenTheFieldBeginsWithB) {
    RulesBoard board{};
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "8/8/8/8/8/8/8/K6k black", nullptr), 1);
    EXPECT_EQ(board.side, 0);
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "8/8/8/8/8/8/8/K6k x", nullptr), 1);
    EXPECT_EQ(board.side, 1);
}

// Refused positions: each with the reason in the report.
struct RefusedCase {
    const char* name;
    const char* fen;
    const char* reason;
};

const RefusedCase refused_cases[] = {
    {"NoWhiteKing", "4k3/8/8/8/8/8/8/8 w - -", "FEN illisible : pas de roi blanc"},
    {"NoBlackKing", "8/8/8/8/8/8/8/4K3 w - -", "FEN illisible : pas de roi noir"},
    {"NoKingAtAll", "8/8/8/8/8/8/8/8 w - -",
     "FEN illisible : pas de roi blanc ; FEN illisible : pas de roi noir"},
    {"TwoWhiteKings", "4k3/8/8/8/8/8/8/3KK3 w - -", "FEN illisible : 2 rois blancs"},
    {"TwoBlackKings", "k3k3/8/8/8/8/8/8/4K3 b - -", "FEN illisible : 2 rois noirs"},
    {"ThirtyThreePieces", "rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKBNR w - -",
     "FEN illisible : 33 pieces (32 au plus)"},
    {"WhitePawnOnFirstRank", "4k3/8/8/8/8/8/8/P3K3 w - -",
     "FEN illisible : pion en a1, sur la premiere ou la derniere rangee"},
    {"BlackPawnOnLastRank", "4k2p/8/8/8/8/8/8/4K3 w - -",
     "FEN illisible : pion en h8, sur la premiere ou la derniere rangee"},
    {"UnknownLetter", "4k3/8/8/8/8/8/8/4K2X w - -",
     "FEN illisible : caractere 'X' inattendu dans le placement"},
    {"DigitNine", "4k3/9/8/8/8/8/8/4K3 w - -", "FEN illisible : caractere '9' inattendu dans le placement"},
    {"NinthFile", "4k3/8/8/8/8/8/8/4K2RR w - -", "FEN illisible : piece 'R' hors de l'echiquier"},
    {"BelowRankOne", "4k3/8/8/8/8/8/8/4K3/P w - -", "FEN illisible : piece 'P' hors de l'echiquier"},
    {"NonAsciiByte", "4k3/8/8/8/8/8/8/4K2\xe9 w - -",
     "FEN illisible : octet 0xE9 inattendu dans le placement"},
    {"Empty", "", "FEN illisible : aucun champ"},
};

class FenRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FenRefused, IsUnreadableWithItsReason) {
    RulesBoard board{};
    FenReport report{};
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, GetParam().fen, &report), 0);
    EXPECT_STREQ(report.text, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Fen, FenRefused, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fields that are ignored where wrong: the position stays readable.
struct IgnoredCase {
    const char* name;
    const char* fen;
    int castling;
    int ep_square;
    const char* note;
};

const IgnoredCase ignored_cases[] = {
    {"EnPassantWithoutPawn", "4k3/8/8/8/8/8/8/4K3 w - e6", 0, -1,
     "FEN : case en passant e6 impossible, ignoree"},
    {"EnPassantOnWrongRank", "4k3/8/8/3pP3/8/8/8/4K3 w - d5", 0, -1,
     "FEN : case en passant d5 impossible, ignoree"},
    {"EnPassantForTheWrongSide", "4k3/8/8/8/3Pp3/8/8/4K3 w - d3", 0, -1,
     "FEN : case en passant d3 impossible, ignoree"},
    {"EnPassantSquareOccupied", "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6", 0, -1,
     "FEN : case en passant d6 impossible, ignoree"},
    {"EnPassantStartSquareOccupied", "4k3/3n4/8/3pP3/8/8/8/4K3 w - d6", 0, -1,
     "FEN : case en passant d6 impossible, ignoree"},
    {"EnPassantBlackToMove", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3", 0, 19, ""},
    {"CastlingWithoutRook", "4k3/8/8/8/8/8/8/R3K3 w KQ -", 2, -1,
     "FEN : droit de roque 'K' sans son roi et sa tour, ignore"},
    {"CastlingWithoutKing", "r3k2r/8/8/8/8/8/8/R2K3R w KQkq -", 12, -1,
     "FEN : droit de roque 'K' sans son roi et sa tour, ignore ; "
     "FEN : droit de roque 'Q' sans son roi et sa tour, ignore"},
    {"BlackRookOfTheWrongColour", "R3k3/8/8/8/8/8/8/4K3 w q -", 0, -1,
     "FEN : droit de roque 'q' sans son roi et sa tour, ignore"},
};

class FenIgnored : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(FenIgnored, DropsTheImpossiblePartAndReadsTheRest) {
    const IgnoredCase& c = GetParam();
    RulesBoard board{};
    FenReport report{};
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, c.fen, &report), 1);
    EXPECT_EQ(board.castling, c.castling);
    EXPECT_EQ(board.ep_square, c.ep_square);
    EXPECT_STREQ(report.text, c.note);
}

INSTANTIATE_TEST_SUITE_P(Fen, FenIgnored, ::testing::ValuesIn(ignored_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fen, OverlongFieldIsCutAndNeverOverruns) {
    std::string fen = "4k3/8/8/8/8/8/8/4K2R w " + std::string(20000, 'K') + " -";
    RulesBoard board{};
    FenReport report{};
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, fen.c_str(), &report), 1);
    EXPECT_EQ(board.castling, 1);
    std::string long_placement(20000, '1');
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, long_placement.c_str(), &report), 0);
}

TEST(Fen, ManyProblemsStayWithinTheReport) {
    RulesBoard board{};
    FenReport report{};
    // 64 pawns: no king, too many pieces, pawns on the back ranks.
    std::string fen;
    for (int rank = 0; rank < 8; ++rank) fen += std::string(rank ? "/" : "") + "PPPPPPPP";
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, fen.c_str(), &report), 0);
    EXPECT_LT(std::string(report.text).size(), sizeof report.text);
    EXPECT_NE(std::string(report.text).find("64 pieces"), std::string::npos) << report.text;
}

}  // namespace
