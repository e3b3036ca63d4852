#include "kelno/engine/tablebase_index.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kelno::Tablebases {

std::int32_t BelowDiagonalIndex[64];
std::int32_t TriangleIndex[64];
std::int32_t KingPairIndex[10][64];
std::int32_t BinomialTable[6][64];
std::int32_t PawnSquareOrder[64];
std::int32_t LeadPawnIndex[6][64];
std::int32_t LeadPawnGroupSize[6][4];

namespace {

bool off_diagonal(int s) { return rank_of(Square(s)) != file_of(Square(s)); }
bool above_diagonal(int s) { return rank_of(Square(s)) > file_of(Square(s)); }
int transposed(int s) { return (s >> 3) | ((s & 7) << 3); }
bool adjacent(int a, int b) {
    return std::abs(rank_of(Square(a)) - rank_of(Square(b))) <= 1 &&
           std::abs(file_of(Square(a)) - file_of(Square(b))) <= 1;
}

}  // namespace

void build_index_tables() {
    int below = 0;
    for (int s = 0; s < 64; ++s)
        BelowDiagonalIndex[s] = rank_of(Square(s)) < file_of(Square(s)) ? below++ : 0;

    static constexpr int triangle[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    std::fill(std::begin(TriangleIndex), std::end(TriangleIndex), 0);
    for (int t = 0; t < 10; ++t) TriangleIndex[triangle[t]] = t;

    for (auto& row : KingPairIndex) std::fill(std::begin(row), std::end(row), 0);
    int counter = 0;
    std::pair<int, int> aside[64];
    int aside_count = 0;
    for (int t = 0; t < 10; ++t) {
        const int s1 = triangle[t];
        for (int s2 = 0; s2 < 64; ++s2) {
            if (s2 == s1 || adjacent(s1, s2)) continue;
            if (!off_diagonal(s1)) {
                if (above_diagonal(s2)) continue;
                if (!off_diagonal(s2)) {
                    aside[aside_count++] = {t, s2};
                    continue;
                }
            }
            KingPairIndex[t][s2] = counter++;
        }
    }
    for (int i = 0; i < aside_count; ++i) KingPairIndex[aside[i].first][aside[i].second] = counter++;

    for (int k = 0; k < 6; ++k)
        for (int n = 0; n < 64; ++n) {
            std::int64_t c = 1;
            if (k > n) c = 0;
            for (int i = 0; i < k && c; ++i) c = c * (n - i) / (i + 1);
            BinomialTable[k][n] = std::int32_t(c);
        }

    std::fill(std::begin(PawnSquareOrder), std::end(PawnSquareOrder), 0);
    int order = 47;
    for (int f = 0; f < 4; ++f)
        for (int r = 1; r <= 6; ++r) {
            PawnSquareOrder[make_square(f, r)] = order--;
            PawnSquareOrder[make_square(7 - f, r)] = order--;
        }

    for (auto& row : LeadPawnIndex) std::fill(std::begin(row), std::end(row), 0);
    for (auto& row : LeadPawnGroupSize) std::fill(std::begin(row), std::end(row), 0);
    for (int c = 1; c <= 5; ++c)
        for (int f = 0; f < 4; ++f) {
            int total = 0;
            for (int r = 1; r <= 6; ++r) {
                const Square s = make_square(f, r);
                LeadPawnIndex[c][s] = total;
                total += BinomialTable[c - 1][PawnSquareOrder[s]];
            }
            LeadPawnGroupSize[c][f] = total;
        }
}

bool compute_groups(const TablebaseTable& record, SubtableInfo& d, int leading_order, int remaining_order,
                    int file) {
    const bool both_pawns = record.has_pawns && record.pawn_count[1] > 0;
    int first_length = record.has_pawns ? 0 : record.has_unique_pieces ? 3 : 2;
    int n = 0;
    std::fill(std::begin(d.group_length), std::end(d.group_length), 0);
    std::fill(std::begin(d.group_factor), std::end(d.group_factor), 0);
    d.group_length[0] = 1;
    for (int i = 1; i < record.piece_count; ++i) {
        if (--first_length > 0 || d.pieces[i] == d.pieces[i - 1])
            ++d.group_length[n];
        else
            d.group_length[++n] = 1;
    }
    ++n;
    if (record.has_pawns && d.group_length[0] != record.pawn_count[0]) return false;
    if (both_pawns && (n < 2 || d.group_length[1] != record.pawn_count[1])) return false;

    int next = both_pawns ? 2 : 1;
    int free_squares = 64 - d.group_length[0] - (both_pawns ? d.group_length[1] : 0);
    std::uint64_t factor = 1;
    bool leading_done = false;
    bool remaining_done = !both_pawns;
    for (int k = 0; next < n || k == leading_order || k == remaining_order; ++k) {
        if (k >= 8) return false;
        if (k == leading_order) {
            d.group_factor[0] = factor;
            factor *= record.has_pawns           ? std::uint64_t(LeadPawnGroupSize[d.group_length[0]][file])
                      : record.has_unique_pieces ? 31332
                                                 : 462;
            leading_done = true;
        } else if (k == remaining_order) {
            if (!both_pawns) return false;
            d.group_factor[1] = factor;
            factor *= std::uint64_t(BinomialTable[d.group_length[1]][48 - d.group_length[0]]);
            remaining_done = true;
        } else {
            if (next >= n) return false;
            d.group_factor[next] = factor;
            factor *= std::uint64_t(BinomialTable[d.group_length[next]][free_squares]);
            free_squares -= d.group_length[next];
            ++next;
        }
    }
    if (!leading_done || !remaining_done) return false;
    d.group_factor[n] = factor;
    return true;
}

bool locate_placement(const TablebaseTable& record, const Placement& placement, bool flip, int side_to_move,
                      TableLocation* out) {
    const int n = placement.count;
    if (n != record.piece_count) return false;
    Square squares[7];
    std::uint8_t pieces[7];
    const int flip_square = flip ? 56 : 0;
    const int flip_piece = flip ? 8 : 0;
    const int stored_side = (flip ? 1 : 0) ^ side_to_move;
    int size = 0;
    int lead_pawns = 0;
    int file = 0;

    if (record.has_pawns) {
        const std::uint8_t lead_piece = record.subtables[0][0].pieces[0];
        for (int i = 0; i < n; ++i)
            if ((placement.pieces[i] ^ flip_piece) == lead_piece) {
                squares[size] = Square(placement.squares[i] ^ flip_square);
                pieces[size++] = lead_piece;
            }
        lead_pawns = size;
        if (lead_pawns == 0) return false;
        int best = 0;
        for (int i = 1; i < lead_pawns; ++i)
            if (PawnSquareOrder[squares[i]] > PawnSquareOrder[squares[best]]) best = i;
        std::swap(squares[0], squares[best]);
        file = std::min(file_of(squares[0]), 7 - file_of(squares[0]));
    }
    const std::uint8_t lead_piece = record.has_pawns ? pieces[0] : 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t p = std::uint8_t(placement.pieces[i] ^ flip_piece);
        if (record.has_pawns && p == lead_piece) continue;
        squares[size] = Square(placement.squares[i] ^ flip_square);
        pieces[size++] = p;
    }

    const int side = record.kind == TableKind::WDL ? stored_side : 0;
    if (side >= record.side_count()) return false;
    const SubtableInfo& d = record.subtables[file][side];
    out->side = stored_side;
    out->file = file;

    for (int i = lead_pawns; i < n - 1; ++i) {
        int j = i + 1;
        while (j < n && pieces[j] != d.pieces[i]) ++j;
        if (j < n) {
            std::swap(pieces[i], pieces[j]);
            std::swap(squares[i], squares[j]);
        } else if (pieces[i] != d.pieces[i]) {
            return false;
        }
    }
    if (pieces[n - 1] != d.pieces[n - 1]) return false;

    if (file_of(squares[0]) > 3)
        for (int i = 0; i < n; ++i) squares[i] = Square(squares[i] ^ 7);

    std::uint64_t index;
    if (record.has_pawns) {
        index = std::uint64_t(LeadPawnIndex[lead_pawns][squares[0]]);
        std::stable_sort(squares + 1, squares + lead_pawns, lead_pawn_precedes);
        for (int i = 1; i < lead_pawns; ++i)
            index += std::uint64_t(BinomialTable[i][PawnSquareOrder[squares[i]]]);
    } else {
        if (rank_of(squares[0]) > 3)
            for (int i = 0; i < n; ++i) squares[i] = Square(squares[i] ^ 56);
        for (int i = 0; i < d.group_length[0]; ++i) {
            if (!off_diagonal(squares[i])) continue;
            if (above_diagonal(squares[i]))
                for (int j = i; j < n; ++j) squares[j] = Square(transposed(squares[j]));
            break;
        }
        if (record.has_unique_pieces) {
            const int s0 = squares[0], s1 = squares[1], s2 = squares[2];
            const int a1 = s1 > s0 ? 1 : 0;
            const int a2 = (s2 > s0) + (s2 > s1);
            if (off_diagonal(s0))
                index = std::uint64_t((TriangleIndex[s0] * 63 + s1 - a1) * 62 + s2 - a2);
            else if (off_diagonal(s1))
                index =
                    std::uint64_t(23436 + rank_of(Square(s0)) * 1736 + BelowDiagonalIndex[s1] * 62 + s2 - a2);
            else if (off_diagonal(s2))
                index = std::uint64_t(30380 + rank_of(Square(s0)) * 196 + (rank_of(Square(s1)) - a1) * 28 +
                                      BelowDiagonalIndex[s2]);
            else
                index = std::uint64_t(31164 + rank_of(Square(s0)) * 42 + (rank_of(Square(s1)) - a1) * 6 +
                                      rank_of(Square(s2)) - a2);
        } else {
            index = std::uint64_t(KingPairIndex[TriangleIndex[squares[0]]][squares[1]]);
        }
    }

    index *= d.group_factor[0];
    bool remaining_pawns = record.has_pawns && record.pawn_count[1] > 0;
    int start = d.group_length[0];
    for (int g = 1; g < 8 && d.group_length[g] != 0; ++g) {
        const int len = d.group_length[g];
        if (start + len > n) return false;
        std::stable_sort(squares + start, squares + start + len);
        std::uint64_t sum = 0;
        for (int i = 0; i < len; ++i) {
            const int q = squares[start + i];
            int adjust = 0;
            for (int j = 0; j < start; ++j) adjust += squares[j] < q;
            const int t = remaining_pawns ? q - adjust - 8 : q - adjust;
            if (t < 0) return false;
            sum += std::uint64_t(BinomialTable[i + 1][t]);
        }
        remaining_pawns = false;
        index += sum * d.group_factor[g];
        start += len;
    }
    out->index = index;
    return true;
}

}  // namespace kelno::Tablebases
