// The index is proved on its own, because the encoder of the test tables uses it and a
// round trip through the encoder could not show a fault in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelno/engine/tablebase_index.h"
#include "kelno/engine/tests/tablebase/encoder.h"
#include "kelno/engine/tests/tablebase/solver.h"

namespace {

using namespace kelno;
using namespace kelno::Tablebases;

// Turns a name such as "c3" into a square number: c3 is 2 x 8 + 2 = 18, a1 is 0 and h8 is 63. The
// text is not checked, so it must be a lower-case file letter followed by a rank digit.
Square sq(const char* t) { return Square((t[1] - '1') * 8 + (t[0] - 'a')); }

TEST(TablebaseIndex, TablesHoldTheirConstants) {
    build_index_tables();
    int most = 0;
    std::vector<int> seen;
    for (auto& row : KingPairIndex)
        for (int v : row) most = std::max(most, v);
    // Numbering starts at 0, so a highest value of 461 means 462 king pairs.
    EXPECT_EQ(most, 461);
    // The 21 pairs with both kings on the long diagonal come last.
    EXPECT_EQ(KingPairIndex[TriangleIndex[sq("a1")]][sq("c3")], 441);
    EXPECT_EQ(KingPairIndex[TriangleIndex[sq("d4")]][sq("h8")], 461);
    EXPECT_EQ(KingPairIndex[0][sq("d1")], 0);  // b1 with the first square not next to it
    // The numbers fall rank by rank through a file and its mirror image together: a2 47, h2 46, a3
    // 45, down to h7 36. Such a pair of files takes 12 numbers, so b2 opens the next pair at 35
    // and e7 ends the count at 0.
    EXPECT_EQ(PawnSquareOrder[sq("a2")], 47);
    EXPECT_EQ(PawnSquareOrder[sq("h2")], 46);
    EXPECT_EQ(PawnSquareOrder[sq("a3")], 45);
    EXPECT_EQ(PawnSquareOrder[sq("h7")], 36);
    EXPECT_EQ(PawnSquareOrder[sq("b2")], 35);
    EXPECT_EQ(PawnSquareOrder[sq("d7")], 1);
    EXPECT_EQ(PawnSquareOrder[sq("e7")], 0);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(LeadPawnGroupSize[1][f], 6);
    // The first subscript is how many are chosen, the second from how many: 5 x 4 / 2 = 10 ways to
    // pick 2 of 5, and none to pick 5 of 4.
    EXPECT_EQ(BinomialTable[2][5], 10);
    EXPECT_EQ(BinomialTable[5][4], 0);
    EXPECT_EQ(BelowDiagonalIndex[sq("b1")], 0);
    EXPECT_EQ(BelowDiagonalIndex[sq("h7")], 27);
    EXPECT_EQ(TriangleIndex[sq("d4")], 9);
}

// A record of the material with the default piece order in every sub-table.
struct Table {
    explicit Table(const std::string& code, TableKind kind = TableKind::WDL) : record(kind) {
        build_index_tables();
        record.build_from_code(code);
        const tbtest::TableLayout layout = tbtest::default_layout(code, kind);
        for (int f = 0; f < record.file_count(); ++f)
            for (int s = 0; s < record.side_count(); ++s) {
                const auto& sl = layout.subtables[std::size_t(f)][std::size_t(s)];
                // The pieces must be in place before the groups are computed, because
                // compute_groups is handed the sub-table and the two orders but not the layout.
                std::copy(sl.pieces.begin(), sl.pieces.end(), record.subtables[f][s].pieces);
                EXPECT_TRUE(compute_groups(record, record.subtables[f][s], sl.leading_order,
                                           record.pawn_count[1] ? sl.remaining_order : 15, f));
            }
    }
    // The list of group lengths ends with a zero, and the factor stored at that end position is
    // the product over all groups, which is the number of indices. A valid index is therefore
    // strictly below it.
    std::uint64_t positions(int file = 0) const {
        const SubtableInfo& d = record.subtables[file][0];
        int g = 0;
        while (d.group_length[g]) ++g;
        return d.group_factor[g];
    }
    TableLocation locate(std::vector<std::pair<Piece, Square>> pieces, bool flip, int stm) const {
        // Sorting by square gives the index code the same placement whatever order the caller
        // lists the pieces in. The vector is taken by value, so the caller's list stays as it was.
        std::sort(pieces.begin(), pieces.end(), [](auto a, auto b) { return a.second < b.second; });
        Placement p;
        for (auto [piece, square] : pieces) {
            p.pieces[p.count] = piece;
            p.squares[p.count++] = square;
        }
        TableLocation where;
        EXPECT_TRUE(locate_placement(record, p, flip, stm, &where));
        return where;
    }
    TablebaseTable record;
};

TEST(TablebaseIndex, PartConstantsOfTheLeadingGroup) {
    const Table krk("KRvK");
    // The total is the sum of four cases, by which square is the first off the long diagonal: 6 x
    // 63 x 62 = 23436, then 4 x 28 x 62 = 6944, 4 x 7 x 28 = 784 and 4 x 7 x 6 = 168. The running
    // sums 23436, 30380 and 31164 are the bases used in the cases below.
    EXPECT_EQ(krk.positions(), 31332u);
    EXPECT_EQ(krk.record.subtables[0][0].group_length[0], 3);
    // Hand-computed: rook b1, king a1, black king c3: (0 x 63 + 0) x 62 + 18 - 2.
    EXPECT_EQ(
        krk.locate({{white_rook, sq("b1")}, {white_king, sq("a1")}, {black_king, sq("c3")}}, false, 0).index,
        16u);
    struct Case {
        const char* rook;
        const char* king;
        const char* other;
        std::uint64_t index;
    };
    // The first square of each diagonal case: s0 off, s1 off, s2 off, all three on it.
    const Case cases[] = {
        {"a1", "b1", "c1", 23436 + 0 * 1736 + 0 * 62 + 2 - 2},
        {"a1", "b2", "c1", 30380 + 0 * 196 + (1 - 1) * 28 + 1},
        {"a1", "c3", "h8", 31164 + 0 * 42 + (2 - 1) * 6 + 7 - 2},
        {"d4", "a1", "b2", 31164 + 3 * 42 + 0 * 6 + 1 - 1},
    };
    // Pieces count in the order rook, white king, black king, and a later square drops by one for
    // each earlier one below it. In the last case d4 is diagonal square 3, a1 is 0 and b2 is 1
    // less 1 for a1, giving 31164 + 126 = 31290. Some cases put the kings side by side: the
    // three-piece numbering has room for them although no legal position does.
    for (const Case& c : cases)
        EXPECT_EQ(krk.locate({{white_rook, sq(c.rook)}, {white_king, sq(c.king)}, {black_king, sq(c.other)}},
                             false, 0)
                      .index,
                  c.index)
            << c.rook << c.king << c.other;
}

// The eight symmetries of the board (without pawns) or the file mirror alone (with pawns).
Square symmetric(Square s, int g) {
    // The three bits of g act in this order, so 0 to 7 give all eight symmetries. Numbers 0 and 1
    // are the identity and the file mirror, which is why a loop that stops at 2 suits pawns.
    // Example: b1 with g = 5 goes to g1, then to a7.
    int f = file_of(s), r = rank_of(s);
    if (g & 1) f = 7 - f;
    if (g & 2) r = 7 - r;
    if (g & 4) std::swap(f, r);
    return make_square(f, r);
}

struct ProofCase {
    const char* code;
    bool quick;
    bool exact_classes;  // the leading group holds every piece: classes and indices match one to one
};

// Walks through every placement of the pieces, reduces each to a canonical form and notes which
// form first claimed its index. A second form at the same index fails the proof.
void prove_index(const ProofCase& c) {
    const Table t(c.code);
    const std::vector<Piece> pieces = tbtest::pieces_of_code(c.code);
    const int n = int(pieces.size());
    const bool pawns = t.record.has_pawns;
    const int symmetries = pawns ? 2 : 8;
    // Per sub-table file, the canonical placement first seen at each index.
    std::vector<std::vector<std::uint64_t>> owner(4);
    // All ones marks an index nobody has claimed. No canonical form can equal it, since seven
    // squares fill only 42 bits.
    for (int f = 0; f < t.record.file_count(); ++f) owner[std::size_t(f)].assign(t.positions(f), ~0ull);
    const std::uint64_t total = std::uint64_t(1) << (6 * n);
    Square s[7], m[7];
    for (std::uint64_t code = 0; code < total; ++code) {
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            // The code is read as base-64 digits, the lowest six bits being the square of piece 0.
            // Three pieces give 262144 codes, four give 16777216.
            s[i] = Square((code >> (6 * i)) & 63);
            for (int j = 0; j < i; ++j) ok &= s[i] != s[j];
            if (type_of(pieces[std::size_t(i)]) == pawn) ok &= rank_of(s[i]) != 0 && rank_of(s[i]) != 7;
        }
        if (!ok) continue;
        int kings[2], k = 0;
        for (int i = 0; i < n; ++i)
            if (type_of(pieces[std::size_t(i)]) == king) kings[k++] = i;
        if (std::abs(file_of(s[kings[0]]) - file_of(s[kings[1]])) <= 1 &&
            std::abs(rank_of(s[kings[0]]) - rank_of(s[kings[1]])) <= 1)
            continue;
        // Canonical form: the smallest tuple over the symmetries, equal pieces sorted.
        std::uint64_t canonical = ~0ull;
        for (int g = 0; g < symmetries; ++g) {
            for (int i = 0; i < n; ++i) m[i] = symmetric(s[i], g);
            // Equal pieces are put in ascending order after each symmetry; otherwise two rooks
            // that merely changed places would look like two classes.
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    if (pieces[std::size_t(i)] == pieces[std::size_t(j)] && m[j] < m[i])
                        std::swap(m[i], m[j]);
            std::uint64_t v = 0;
            for (int i = n - 1; i >= 0; --i) v = v * 64 + m[i];
            canonical = std::min(canonical, v);
        }
        std::vector<std::pair<Piece, Square>> placed;
        for (int i = 0; i < n; ++i) placed.push_back({pieces[std::size_t(i)], s[i]});
        const TableLocation where = t.locate(placed, false, 0);
        // Must come before the access to owner, which an index out of range would overrun.
        ASSERT_LT(where.index, t.positions(where.file)) << c.code << " " << code;
        std::uint64_t& o = owner[std::size_t(where.file)][where.index];
        if (o == ~0ull) {
            o = canonical;
        } else {
            ASSERT_EQ(o, canonical) << c.code << ": two classes meet at index " << where.index;
        }
    }
    // Count the classes themselves: the distinct canonical forms.
    std::vector<std::uint64_t> forms;
    // An index that was claimed contributes one form, so a form listed twice belongs to a class
    // spread over two indices. Unclaimed indices are gaps and do not count.
    for (const auto& file : owner)
        for (std::uint64_t o : file)
            if (o != ~0ull) forms.push_back(o);
    const std::uint64_t indices = forms.size();
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    if (c.exact_classes) {
        EXPECT_EQ(indices, forms.size()) << c.code << ": a class spread over several indices";
    }
    EXPECT_GE(indices, forms.size());
}

TEST(TablebaseIndex, DistinctClassesNeverShareAnIndex) {
    for (const ProofCase& c : {ProofCase{"KRvK", true, true}, ProofCase{"KPvK", true, true}}) prove_index(c);
}

// With all of the leading group on the long diagonal, the mirror across it leaves that group
// unchanged while the other pieces can move, so one class may own two indices and KRRvK and KRvKR
// are not exact. With pawns, the leading pawn's file already settles the only mirror.
TEST(TablebaseIndex, SlowFourPieceClassesNeverShareAnIndex) {
    // Two rooks form one group; pawns of both colours; symmetric material.
    for (const ProofCase& c : {ProofCase{"KRRvK", false, false}, ProofCase{"KPvKP", false, true},
                               ProofCase{"KRvKR", false, false}})
        prove_index(c);
}

TEST(TablebaseIndex, MirrorsTranspositionAndColourFlipShareAnIndex) {
    const Table krk("KRvK");
    const Table kpk("KPvK");
    struct Case {
        const Table* table;
        const char* squares[3];  // white king, white piece, black king
        int symmetries;
    };
    const Case cases[] = {
        {&krk, {"g6", "b3", "e2"}, 8},
        {&krk, {"c3", "f6", "a8"}, 8},  // king and rook on the long diagonal: the black king decides
        {&kpk, {"f4", "g5", "b2"}, 2},
    };
    for (const Case& c : cases) {
        // The bit 8 added to this piece further down turns it black, and the xor with 56 mirrors
        // the rank alone: g6 is 46 and becomes 22, g3.
        const Piece strong = c.table == &krk ? white_rook : white_pawn;
        const TableLocation base = c.table->locate(
            {{white_king, sq(c.squares[0])}, {strong, sq(c.squares[1])}, {black_king, sq(c.squares[2])}},
            false, 1);
        for (int g = 1; g < c.symmetries; ++g) {
            const TableLocation w = c.table->locate({{white_king, symmetric(sq(c.squares[0]), g)},
                                                     {strong, symmetric(sq(c.squares[1]), g)},
                                                     {black_king, symmetric(sq(c.squares[2]), g)}},
                                                    false, 1);
            EXPECT_EQ(w.index, base.index) << c.squares[0] << " symmetry " << g;
            EXPECT_EQ(w.file, base.file);
        }
        // The same position with the colours exchanged is read with the flip.
        const TableLocation flipped = c.table->locate({{black_king, Square(sq(c.squares[0]) ^ 56)},
                                                       {Piece(strong | 8), Square(sq(c.squares[1]) ^ 56)},
                                                       {white_king, Square(sq(c.squares[2]) ^ 56)}},
                                                      true, 0);
        EXPECT_EQ(flipped.index, base.index);
        // The base was read with side 1 to move and the exchanged position with side 0, so the
        // flip has to swap the side as well as the colours and ranks.
        EXPECT_EQ(flipped.side, base.side);
        EXPECT_EQ(flipped.file, base.file);
    }
}

TEST(TablebaseIndex, LeadingPawnOnTheKingSideIsMirroredToItsFile) {
    const Table kpk("KPvK");
    const TableLocation e2 =
        kpk.locate({{white_king, sq("a1")}, {white_pawn, sq("e2")}, {black_king, sq("h8")}}, false, 0);
    // This is the first position with every piece mirrored, kings included: e2 to d2, a1 to h1, h8
    // to a8. Moving the pawn alone would give a different position and another index.
    const TableLocation d2 =
        kpk.locate({{white_king, sq("h1")}, {white_pawn, sq("d2")}, {black_king, sq("a8")}}, false, 0);
    EXPECT_EQ(e2.file, 3);
    EXPECT_EQ(e2.index, d2.index);
}

TEST(TablebaseIndex, OrderOfEqualPiecesDoesNotMatter) {
    const Table krrk("KRRvK");
    const auto a = krrk.locate(
        {{white_king, sq("b1")}, {white_rook, sq("e4")}, {white_rook, sq("g7")}, {black_king, sq("h3")}},
        false, 0);
    const auto b = krrk.locate(
        {{white_rook, sq("g7")}, {white_king, sq("b1")}, {black_king, sq("h3")}, {white_rook, sq("e4")}},
        false, 0);
    EXPECT_EQ(a.index, b.index);
    // The rooks are not single pieces, so they stand outside the leading group and form the second
    // one, with length 2.
    EXPECT_EQ(krrk.record.subtables[0][0].group_length[1], 2);
}

}  // namespace
