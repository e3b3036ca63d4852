/*
 * Checks how board facts become feature numbers for the networks, both for pieces on squares and
 * for threats between pieces. Worked indices, table totals and refresh rules are compared with
 * fixed numbers, while the last test plays real moves and reads back the threat words they
 * recorded. The index tests and the move test both build their threats with word(), so its
 * argument order matters to both.
 */
#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <string>

#include "kelno/eval/piece_square_features.h"
#include "kelno/eval/threat_features.h"
#include "kelno/search/uci_text.h"

namespace Kelno::Eval::NNUE {
namespace {

using kelno::ThreatWord;

// a1 is 0, e2 is 4 + 8 * 1 = 12 and h8 is 63. The file letter must be lower case.
constexpr int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

constexpr int W(int type) { return type; }
constexpr int B(int type) { return 8 + type; }
enum { P = 1, N = 2, Bi = 3, R = 4, Q = 5, K = 6 };

TEST(PieceSquareFeatures, WorkedIndices) {
    // With the king on e1 the base is 21824 and an own pawn adds just its square, 12. A king on d1
    // mirrors the files, so e2 counts as d2 (11) and the index is one lower.
    EXPECT_EQ(PieceSquareFeatures::make_index(0, sq("e2"), W(P), sq("e1")), 21836u);
    EXPECT_EQ(PieceSquareFeatures::make_index(0, sq("e2"), W(P), sq("d1")), 21835u);
    // Both kings share one block that starts 640 above the bucket base: 21824 + 640 + 4 here, and
    // + 60 for the king on e8.
    EXPECT_EQ(PieceSquareFeatures::make_index(0, sq("e1"), W(K), sq("e1")), 22468u);
    EXPECT_EQ(PieceSquareFeatures::make_index(0, sq("e8"), B(K), sq("e1")), 22524u);
    // Black's view flips the ranks: its king counts as on e1, e2 becomes e7 (52), and the white
    // pawn is an enemy piece, 64 further on: 21824 + 64 + 52.
    EXPECT_EQ(PieceSquareFeatures::make_index(1, sq("e2"), W(P), sq("e8")), 21940u);
}

TEST(PieceSquareFeatures, KingBucketsPairMirroredFiles) {
    // Bases are multiples of 704: 21824 is 31 * 704, and 32 * 704 gives the 22528 that bounds the
    // loop below.
    EXPECT_EQ(PieceSquareFeatures::king_bucket_base[sq("e1")], 21824u);
    EXPECT_EQ(PieceSquareFeatures::king_bucket_base[sq("d1")], 21824u);
    EXPECT_EQ(PieceSquareFeatures::king_bucket_base[sq("a1")], 19712u);
    EXPECT_EQ(PieceSquareFeatures::king_bucket_base[sq("h1")], 19712u);
    EXPECT_EQ(PieceSquareFeatures::king_bucket_base[sq("a8")], 0u);
    // Every index stays below the feature count.
    for (int view = 0; view < 2; ++view)
        for (int k = 0; k < 64; ++k)
            for (int c : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14})
                for (int s = 0; s < 64; ++s)
                    ASSERT_LT(PieceSquareFeatures::make_index(view, s, c, k), 22528u);
}

TEST(PieceSquareFeatures, RefreshOnlyForTheViewsOwnKing) {
    kelno::PieceChangeRecord r{};
    r.piece = W(K);
    EXPECT_TRUE(PieceSquareFeatures::requires_refresh(r, 0));
    EXPECT_FALSE(PieceSquareFeatures::requires_refresh(r, 1));
    r.piece = B(K);
    EXPECT_TRUE(PieceSquareFeatures::requires_refresh(r, 1));
    r.piece = W(Q);
    EXPECT_FALSE(PieceSquareFeatures::requires_refresh(r, 0));
}

ThreatWord word(const char* from, int attacker, const char* to, int attacked) {
    // make_threat_word takes both squares first and the attacked piece before the attacker, unlike
    // this helper. The final true marks the threat as added, which sets the top bit.
    return kelno::make_threat_word(kelno::Square(sq(from)), kelno::Square(sq(to)), kelno::Piece(attacked),
                                   kelno::Piece(attacker), true);
}

TEST(ThreatFeatures, WorkedIndices) {
    // Threats mirror the other way round: a king on files e to h flips the files, so g1-e2 is read
    // as b1-d2. The knight block starts at 504, a1 uses up 2 attacks and d2 is the first target
    // from b1, hence 506.
    EXPECT_EQ(ThreatFeatures::make_index(0, word("g1", W(N), "e2", W(P)), sq("e1")), 506u);
    EXPECT_EQ(ThreatFeatures::make_index(1, word("g1", W(N), "e2", W(P)), sq("e8")), 42762u);
    EXPECT_EQ(ThreatFeatures::make_index(0, word("e6", B(N), "d4", W(N)), sq("e1")), 41007u);
    // Two knights attack each other, so one order is enough: e6 to d4 is kept, and the reverse
    // gets a number past the last feature, 79855.
    EXPECT_EQ(ThreatFeatures::make_index(0, word("d4", W(N), "e6", B(N)), sq("e1")), 80004u);  // dropped
    EXPECT_EQ(ThreatFeatures::make_index(0, word("d5", B(P), "e4", W(P)), sq("e1")), 39977u);
    EXPECT_EQ(ThreatFeatures::make_index(0, word("d5", B(P), "e4", W(P)), sq("c1")), 39976u);
    EXPECT_GE(ThreatFeatures::make_index(0, word("e4", W(P), "d5", B(P)), sq("e1")), 79856u);
    EXPECT_EQ(ThreatFeatures::make_index(0, word("e3", W(P), "d4", W(P)), sq("e1")), 20u);
    EXPECT_GE(ThreatFeatures::make_index(0, word("e1", W(K), "d2", B(Q)), sq("e1")), 79856u);
}

TEST(ThreatFeatures, BlocksStartWhereTheLayoutSaysAndFillTheRange) {
    // A block's length is the attacker's empty-board attack count times the kinds of target it
    // keeps: for knights 336 * 12 = 4032, which leads from 504 to 4536. The black blocks repeat
    // the same lengths from 39928.
    const std::uint32_t starts[12][2] = {{1, 0},      {2, 504},    {3, 4536},   {4, 10136},
                                         {5, 19096},  {6, 36568},  {9, 39928},  {10, 40432},
                                         {11, 44464}, {12, 50064}, {13, 59024}, {14, 76496}};
    for (const auto& [code, start] : starts) EXPECT_EQ(kThreatTables.pair_base[code][1][0], start) << code;
    // Empty-board attack counts per type, summed over the squares.
    const std::uint32_t pairs[7] = {0, 84, 336, 560, 896, 1456, 420};
    for (int c : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}) {
        std::uint32_t last = 0;
        for (int s = 0; s < 64; ++s) last = kThreatTables.origin_base[c][s];
        // origin_base of h8 plus the attack count of h8 is the type's total.
        const int type = c & 7;
        // origin_base counts the attacks of the earlier squares, so those of the last square have
        // to be added. A pawn adds none there: its total of 84 is 6 ranks of 14.
        const std::uint32_t h8 =
            (type == 1) ? 0u
                        : static_cast<std::uint32_t>(std::popcount(kelno::empty_board_attacks[type][63]));
        EXPECT_EQ(last + h8, pairs[type]) << c;
    }
    // Pairs that are never features.
    EXPECT_EQ(kThreatTables.pair_base[W(K)][B(Q)][0], 79856u);
    EXPECT_EQ(kThreatTables.pair_base[W(K)][B(K)][0], 79856u);
    EXPECT_EQ(kThreatTables.pair_base[W(P)][B(Bi)][0], 79856u);
    EXPECT_EQ(kThreatTables.pair_base[W(Bi)][B(Q)][1], 79856u);
    EXPECT_EQ(kThreatTables.pair_base[W(R)][W(Q)][0], 79856u);
    // A pawn defending a pawn of its colour keeps both orders; other same-type pairs only one.
    EXPECT_EQ(kThreatTables.pair_base[W(P)][W(P)][0], kThreatTables.pair_base[W(P)][W(P)][1]);
    EXPECT_EQ(kThreatTables.pair_base[W(N)][W(N)][1], 79856u);
}

TEST(ThreatFeatures, RefreshOnlyWhenTheKingChangesHalf) {
    kelno::ThreatChangeRecord r{};
    r.mover = 0;
    r.king_from = sq("e1");
    r.king_to = sq("f1");
    // The halves are files a to d and e to h. Within one half the mirroring stays the same, so
    // existing indices still hold.
    EXPECT_FALSE(ThreatFeatures::requires_refresh(r, 0));
    r.king_to = sq("g1");  // short castling
    EXPECT_FALSE(ThreatFeatures::requires_refresh(r, 0));
    r.king_to = sq("d1");
    EXPECT_TRUE(ThreatFeatures::requires_refresh(r, 0));
    r.king_to = sq("c1");  // long castling
    EXPECT_TRUE(ThreatFeatures::requires_refresh(r, 0));
    EXPECT_FALSE(ThreatFeatures::requires_refresh(r, 1));
}

// The words a move records, made on a position of its own.
std::vector<ThreatWord> recorded_words(const char* fen, const char* move) {
    std::deque<kelno::StateInfo> states(2);
    kelno::Position pos;
    pos.set_from_fen(fen, false, &states[0]);
    const kelno::PackedMove m = kelno::uci_text_to_move(pos, move);
    kelno::PieceChangeRecord pcr{};
    kelno::ThreatChangeRecord tcr{};
    // move_gives_check is an argument, so it is answered before the move changes the position.
    // Only the first tcr.count words are taken from the record.
    pos.make_move(m, states[1], pos.move_gives_check(m), pcr, tcr);
    return std::vector<ThreatWord>(tcr.words.begin(), tcr.words.begin() + tcr.count);
}

bool has_word(const std::vector<ThreatWord>& words, ThreatWord w) {
    for (ThreatWord x : words)
        if (x == w) return true;
    return false;
}

TEST(ThreatChangeRecords, SliderAlongItsOwnRayRecordsNoDiscoveredThreat) {
    const char* fen = "q3k3/8/8/8/R7/8/P7/4K3 w - - 0 1";
    const auto along = recorded_words(fen, "a4a3");
    // Clearing the top bit gives the removed form of the same threat; has_word compares whole
    // words, so the two forms stay distinct.
    const ThreatWord on_a4 = word("a8", B(Q), "a4", W(R)) & 0x7FFFFFFFu;
    EXPECT_TRUE(has_word(along, on_a4));                         // removed
    EXPECT_TRUE(has_word(along, word("a8", B(Q), "a3", W(R))));  // added
    // From a3 the rook still shields a2, so the queen's threat to the pawn is neither added nor
    // removed. Moving to b4 opens the file, and then it is added.
    EXPECT_FALSE(has_word(along, word("a8", B(Q), "a2", W(P))));
    EXPECT_FALSE(has_word(along, word("a8", B(Q), "a2", W(P)) & 0x7FFFFFFFu));
    const auto aside = recorded_words(fen, "a4b4");
    EXPECT_TRUE(has_word(aside, word("a8", B(Q), "a2", W(P))));
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
