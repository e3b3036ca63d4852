// The rules board's move order, castling, en passant, make-move and move lookup.
#include "toolkit/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/tests/board_text.h"

namespace {

using board_text::from_fen;
using board_text::legal_moves;
using board_text::split;
using toolkit::RulesBoard;
using toolkit::RulesMove;

RulesBoard start_position() {
    RulesBoard board;
    toolkit::rules_init(&board);
    return board;
}

// Squares are numbered rank by rank from a1 = 0 to h8 = 63. White pieces are positive and Black's
// are the same values negated, so 6 on square 4 is the white king and -6 on square 60 the black
// one.
TEST(RulesInit, WritesTheStartPosition) {
    RulesBoard board = start_position();
    const std::int8_t expected_first_rank[8] = {4, 2, 3, 5, 6, 3, 2, 4};
    for (int file = 0; file < 8; ++file) {
        EXPECT_EQ(board.squares[file], expected_first_rank[file]);
        EXPECT_EQ(board.squares[8 + file], 1);
        EXPECT_EQ(board.squares[48 + file], -1);
        EXPECT_EQ(board.squares[56 + file], -expected_first_rank[file]);
    }
    for (int square = 16; square < 48; ++square) EXPECT_EQ(board.squares[square], 0);
    EXPECT_EQ(board.side, 1);
    // All four castling bits are set: 1 + 2 + 4 + 8.
    EXPECT_EQ(board.castling, 15);
    // No en passant square is -1, because 0 is a real square, a1.
    EXPECT_EQ(board.ep_square, -1);
}

// The order of the legal moves is part of the interface; these lists are exact.
struct OrderCase {
    // Becomes the end of the test's name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* fen;
    const char* expected;  // the whole list, or its beginning when prefix_only
    bool prefix_only;
};

// The lists pin several rules: origin squares go upwards from a1, a pawn's push comes before its
// captures, promotions run queen, rook, bishop, knight, and castling follows the king's single
// steps, king side first. In PromotionsWhite the knights on f1 and h1 therefore come before the
// king on e2, and the pawn on b7 comes last.
const OrderCase order_cases[] = {
    {"StartPosition", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
     "b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4",
     false},
    {"PromotionsWhite", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - -",
     "f1g3 f1h2 f1d2 f1e3 h1f2 h1g3 e2f2 e2d2 e2e3 e2f3 e2d3 e2d1 "
     "b7b8q b7b8r b7b8b b7b8n b7a8q b7a8r b7a8b b7a8n b7c8q b7c8r b7c8b b7c8n",
     false},
    {"PromotionsBlack", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
     "g2g1q g2g1r g2g1b g2g1n g2f1q g2f1r g2f1b g2f1n g2h1q g2h1r g2h1b g2h1n", true},
    {"CastlingAfterKingSteps", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1f1 e1d1 e1e2 e1f2 e1d2 e1g1 e1c1 h1g1", true},
    {"EnPassantAfterPush", "4k3/8/8/8/3pP3/8/8/4K3 b - e3", "d4d3 d4e3", true},
};

class MoveOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MoveOrder, IsExact) {
    const OrderCase& c = GetParam();
    std::vector<std::string> moves = legal_moves(from_fen(c.fen));
    std::vector<std::string> expected = split(c.expected);
    if (c.prefix_only) {
        // Must stop the test when the list is too short, since the resize below would pad it with
        // empty strings.
        ASSERT_GE(moves.size(), expected.size());
        moves.resize(expected.size());
    }
    EXPECT_EQ(moves, expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, MoveOrder, ::testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveOrder, BlackPromotionsAreFollowedByKingThenKnights) {
    std::vector<std::string> moves = legal_moves(from_fen("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -"));
    ASSERT_GT(moves.size(), 12u);
    std::vector<std::string> origins;
    // The first 12 moves are the g2 pawn's promotions, three target squares with four pieces each,
    // already pinned by the table above.
    for (std::size_t i = 12; i < moves.size(); ++i) {
        std::string origin = moves[i].substr(0, 2);
        // Only a change of origin is recorded, so each run of moves from one square gives one
        // entry. A square whose moves were split up would appear twice and fail the comparison.
        if (origins.empty() || origins.back() != origin) origins.push_back(origin);
    }
    EXPECT_EQ(origins, (std::vector<std::string>{"d7", "a8", "c8"}));
}

bool has(const std::vector<std::string>& moves, const char* move) {
    for (const std::string& m : moves)
        if (m == move) return true;
    return false;
}

struct CastlingCase {
    const char* name;
    const char* fen;
    bool king_side;
    bool queen_side;
};

// The king may not castle out of check, across an attacked square or onto one. With a rook on b2
// the queen side stays open, because only the castling rook crosses b1. That square must still be
// empty, as PieceBetween shows with its knight there. RightsCleared has a free path and fails on
// the rights alone.
const CastlingCase castling_cases[] = {
    {"BothFree", "4k3/8/8/8/8/8/8/R3K2R w KQ -", true, true},
    {"RookOnF2AttacksF1", "4k3/8/8/8/8/8/5r2/R3K2R w KQ -", false, true},
    {"AttackedC1", "4k3/8/8/8/8/8/2r5/R3K2R w KQ -", true, false},
    {"AttackedB1KeepsQueenSide", "4k3/8/8/8/8/8/1r6/R3K2R w KQ -", true, true},
    {"KingInCheck", "4k3/8/8/8/8/8/4r3/R3K2R w KQ -", false, false},
    {"RightsCleared", "4k3/8/8/8/8/8/8/R3K2R w - -", false, false},
    {"PieceBetween", "4k3/8/8/8/8/8/8/RN2K1NR w KQ -", false, false},
    {"BlackBothFree", "r3k2r/8/8/8/8/8/8/4K3 b kq -", true, true},
};

class Castling : public ::testing::TestWithParam<CastlingCase> {};

TEST_P(Castling, IsOfferedOnlyWhenAllowed) {
    const CastlingCase& c = GetParam();
    std::vector<std::string> moves = legal_moves(from_fen(c.fen));
    // The side to move in the FEN decides which king's castling moves are looked up.
    bool white = std::string(c.fen).find(" w ") != std::string::npos;
    EXPECT_EQ(has(moves, white ? "e1g1" : "e8g8"), c.king_side);
    EXPECT_EQ(has(moves, white ? "e1c1" : "e8c8"), c.queen_side);
}

INSTANTIATE_TEST_SUITE_P(Rules, Castling, ::testing::ValuesIn(castling_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Attacked c1 is not tested by the castling conditions; the king's own move there is
// dropped by the legality stage.
TEST(Castling, AttackedTargetSquareIsLeftToTheLegalityStage) {
    RulesBoard board = from_fen("4k3/8/8/8/8/8/2r5/R3K2R w KQ -");
    // Built by hand, e1 (4) to c1 (2), because the legal move list does not contain it.
    // rules_make_move carries it out without judging legality and moves the rook to d1 (3),
    // leaving the king on c1 facing the rook on c2.
    RulesMove move{4, 2, 0};
    RulesBoard after = board;
    toolkit::rules_make_move(&after, &move);
    EXPECT_EQ(after.squares[3], toolkit::rook);
    EXPECT_TRUE(toolkit::rules_square_attacked(&after, 2, 0));
}

// The last argument picks the attacking side, 1 for White and 0 for Black. c4 is attacked by
// Black's pawn but not by White, so the same square gives 1 and then 0.
TEST(AttackTest, LooksOnlyAtTheSquares) {
    RulesBoard board = from_fen("4k3/8/8/3p4/8/8/8/4K3 w - -");
    // The black pawn on d5 attacks c4 and e4, not d4.
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 26, 0), 1);  // c4
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 28, 0), 1);  // e4
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 27, 0), 0);  // d4
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 26, 1), 0);
    // Switching the side to move must leave the answer unchanged: the attack test goes by its own
    // argument, not by board.side.
    board.side = 0;
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 28, 0), 1);
}

TEST(AttackTest, SlidersStopAtTheFirstPieceAndKingsReachOneStep) {
    // The knight on c1 stands between the rook and d1, so d1 counts as attacked through the king
    // next to it. Along the open a-file the rook reaches as far as a8.
    RulesBoard board = from_fen("4k3/8/8/8/8/8/8/R1N1K3 w - -");
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 1, 1), 1);   // b1 by the rook
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 3, 1), 1);   // d1 by the king
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 56, 1), 1);  // a8 up the file
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 17, 1), 1);  // b3 by the knight
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 28, 1), 0);  // e4: nothing
    EXPECT_EQ(toolkit::rules_square_attacked(&board, 6, 1), 0);   // g1: the king is two steps away
}

// The square recorded is the one the pawn passed over, e3 = 2 * 8 + 4 = 20, although no black pawn
// stands near enough to take. It lasts for one move: the knight's reply sets it back to -1.
TEST(EnPassant, DoubleStepSetsTheSquareWhetherOrNotAPawnCanTake) {
    RulesBoard board = start_position();
    RulesMove move;
    ASSERT_EQ(toolkit::rules_find_move(&board, "e2e4", &move), 1);
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.ep_square, 20);
    EXPECT_EQ(board.side, 0);
    ASSERT_EQ(toolkit::rules_find_move(&board, "g8f6", &move), 1);
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.ep_square, -1);
}

// The only capture whose victim is not on the target square: the pawn lands on d6 (43) while the
// captured one stands a rank lower, on d5 (43 - 8 = 35). Both d5 and e5 must end up empty.
TEST(EnPassant, CaptureRemovesThePawnBehind) {
    RulesBoard board = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    RulesMove move;
    ASSERT_EQ(toolkit::rules_find_move(&board, "e5d6", &move), 1);
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.squares[43], toolkit::pawn);  // d6
    EXPECT_EQ(board.squares[35], 0);              // d5 emptied
    EXPECT_EQ(board.squares[36], 0);              // e5
}

// White has a rook with free squares but no king, and the generator returns 0 instead of listing
// the rook's moves.
TEST(NoKing, GivesNoMoves) {
    RulesBoard board{};
    board.side = 1;
    // Needs setting by hand because the zeroed board would otherwise name a1 as the en passant
    // square.
    board.ep_square = -1;
    board.squares[0] = toolkit::rook;
    board.squares[63] = -toolkit::king;
    RulesMove list[toolkit::rules_move_list_room];
    EXPECT_EQ(toolkit::rules_generate_moves(&board, list), 0);
}

// Both endings give the same empty list, so a caller that must tell them apart has to test
// separately whether the king is attacked.
TEST(MateAndStalemate, GiveNoMoves) {
    EXPECT_TRUE(legal_moves(from_fen("7k/6Q1/6K1/8/8/8/8/8 b - -")).empty());  // mate
    EXPECT_TRUE(legal_moves(from_fen("7k/8/6QK/8/8/8/8/8 b - -")).empty());    // stalemate
}

struct FindCase {
    const char* fen;
    const char* text;
    int found;
};

class FindMove : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindMove, MatchesOnlyTheExactText) {
    const FindCase& c = GetParam();
    RulesBoard board = from_fen(c.fen);
    // 99 is no square, so finding it still in all three fields shows that a failed lookup leaves
    // the caller's move untouched.
    RulesMove move{99, 99, 99};
    EXPECT_EQ(toolkit::rules_find_move(&board, c.text, &move), c.found) << c.text;
    if (c.found) {
        char text[toolkit::rules_move_text_room];
        // Turning the move back into text shows that the lookup returned the move asked for,
        // including its promotion piece, and not just any match.
        toolkit::rules_move_text(&move, text);
        EXPECT_STREQ(text, c.text);
    } else {
        EXPECT_EQ(move.from, 99);
        EXPECT_EQ(move.to, 99);
        EXPECT_EQ(move.promotion, 99);
    }
}

const char* const promotion_fen = "4k3/4P3/8/8/8/8/8/K7 w - -";
const char* const castling_fen = "4k3/8/8/8/8/8/8/4K2R w K -";
// A promotion needs its lower-case piece letter, and an ordinary move must not have one. Capitals,
// spaces before or after, an empty text and non-ASCII bytes all fail to match. The literal with
// the two escaped bytes is split before its "4" because a hex escape takes in all hex digits that
// follow it.
const FindCase find_cases[] = {
    {promotion_fen, "e7e8q", 0},  // e8 is held by the black king: the pawn cannot move
    {"k7/4P3/8/8/8/8/8/K7 w - -", "e7e8", 0},
    {"k7/4P3/8/8/8/8/8/K7 w - -", "e7e8q", 1},
    {"k7/4P3/8/8/8/8/8/K7 w - -", "e7e8n", 1},
    {"k7/4P3/8/8/8/8/8/K7 w - -", "e7e8Q", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "E2E4", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", " e2e4", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4 ", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4q", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "0000", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
     "e2\xc3\xa9"
     "4",
     0},
    {castling_fen, "e1g1", 1},
    {castling_fen, "e1h1", 0},  // castling written as the king taking its rook
};

INSTANTIATE_TEST_SUITE_P(Rules, FindMove, ::testing::ValuesIn(find_cases));

// castling_after is the whole set of bits left: 1 for White's king side, 2 for White's queen side,
// 4 and 8 for Black's.
struct RightsCase {
    const char* fen;
    const char* move;
    int castling_after;
};

class CastlingRights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(CastlingRights, AreClearedByMovesFromOrToTheHomeSquares) {
    const RightsCase& c = GetParam();
    RulesBoard board = from_fen(c.fen);
    RulesMove move;
    // Has to stop the test on failure, since the move would then be uninitialised when it is made.
    ASSERT_EQ(toolkit::rules_find_move(&board, c.move, &move), 1) << c.move;
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.castling, c.castling_after);
}

// A king leaving home loses both of its bits: e1e2 gives 15 - 3 = 12, and Black's castling gives
// 15 - 12 = 3. A rook leaving h1 costs one, 15 - 1 = 14. In a1a8 both squares count, 15 - 2 - 8 =
// 5.
const RightsCase rights_cases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", 12},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h2", 14},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", 5},  // a capture on a8 clears bit 8 too
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", 3},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", 10},  // from h8 clears bit 4, the capture on h1 bit 1
};

INSTANTIATE_TEST_SUITE_P(Rules, CastlingRights, ::testing::ValuesIn(rights_cases));

// Rights are cleared by the squares a move touches, whatever piece moves.
TEST(CastlingRights, ARookLandingOnE1ClearsBothWhiteRights) {
    RulesBoard board = from_fen("4k3/8/8/8/8/8/8/R4RK1 w - -");
    // The rights are forced on although no piece stands on a1's or h8's side to match them all.
    // The rook's move from f1 (5) to e1 (4) must clear bits 1 and 2 and leave Black's 12, which
    // shows that make-move does not look at which pieces are at home.
    board.castling = 15;
    RulesMove move{5, 4, 0};
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.castling, 12);
}

TEST(MakeMove, CastlingMovesTheRook) {
    RulesBoard board = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    RulesMove move;
    // The move names only the king's squares, e1 to c1. The rook's step from a1 (0) to d1 (3)
    // follows from it, and both starting squares must end up empty.
    ASSERT_EQ(toolkit::rules_find_move(&board, "e1c1", &move), 1);
    toolkit::rules_make_move(&board, &move);
    EXPECT_EQ(board.squares[2], toolkit::king);
    EXPECT_EQ(board.squares[3], toolkit::rook);
    EXPECT_EQ(board.squares[0], 0);
    EXPECT_EQ(board.squares[4], 0);
}

TEST(MakeMove, PromotionPutsThePieceWithTheMoversSign) {
    RulesBoard board = from_fen("4k3/8/8/8/8/8/6p1/K7 b - -");
    RulesMove move;
    ASSERT_EQ(toolkit::rules_find_move(&board, "g2g1n", &move), 1);
    toolkit::rules_make_move(&board, &move);
    // The move carries a plain knight without a colour; the minus sign must come from the side
    // that moves.
    EXPECT_EQ(board.squares[6], -toolkit::knight);
    EXPECT_EQ(board.side, 1);
}

// A position far from play (27 queens) has more legal moves than a list holds; the
// generator lists the first ones and never writes past the room.
TEST(MoveListRoom, IsNeverExceeded) {
    RulesBoard board = board_text::unchecked_board("1QQQQQQk/Q6Q/QQ5Q/Q3Q3/Q6Q/Q5Q1/Q5Q1/KQQQQQQ1");
    // One element more than the generator may fill. It keeps the fill byte as a guard, so a write
    // one place too far would show in the check below.
    RulesMove list[toolkit::rules_move_list_room + 1];
    std::memset(list, 0xEE, sizeof list);
    int count = toolkit::rules_generate_moves(&board, list);
    EXPECT_EQ(count, toolkit::rules_move_list_room);
    EXPECT_EQ(list[toolkit::rules_move_list_room].from, 0xEE);
    char first[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&list[0], first);
    EXPECT_STREQ(first, "a1b2");  // from-squares ascending: the king on a1 comes first
}

// A plain move has four letters and two zeros, a promotion five letters and one zero. memcmp is
// used because a string comparison would stop at the first zero and miss the bytes after it.
// Square 12 is e2 (1 * 8 + 4) and 52 is e7 (6 * 8 + 4).
TEST(MoveText, HasSixBytesWithZerosAfterTheText) {
    RulesMove plain{12, 28, 0};
    RulesMove promotion{52, 60, toolkit::knight};
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&plain, text);
    EXPECT_EQ(std::memcmp(text, "e2e4\0\0", 6), 0);
    toolkit::rules_move_text(&promotion, text);
    EXPECT_EQ(std::memcmp(text, "e7e8n\0", 6), 0);
}

}  // namespace
