// The evaluation that the generated networks carry: material and piece-square values per PSQT
// bucket (the buckets follow the piece count, so they give the game-phase taper), plus a
// pawn-shield term relative to the own king. Integer arithmetic only, so the generator and
// the tests that check a generated network compute the same numbers on every host.
#pragma once

#include <cstdint>

namespace Kelno::NetGen {

// Piece types as the evaluation numbers them.
enum PieceType { Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

// Internal units per 100 centipawns at each bucket (0: 2-4 pieces .. 7: 29-32 pieces). Chosen
// so that, through the static evaluation's blend, material scaling and damping and the
// reports' centipawn conversion, one pawn of PSQT advantage reads about 100 cp for a typical
// material of that bucket.
inline constexpr std::int32_t kPawnUnit[8] = {402, 387, 368, 351, 338, 328, 318, 306};

// Material in centipawns: middle game, end game.
inline constexpr std::int32_t kMaterialMg[7] = {0, 100, 320, 330, 480, 950, 0};
inline constexpr std::int32_t kMaterialEg[7] = {0, 100, 300, 320, 530, 980, 0};

// Piece-square bonuses in centipawns from the owner's side (row 0 = own first rank), files
// a-d (files e-h mirror them), middle game then end game.
struct SquareTable {
    std::int8_t mg[8][4];
    std::int8_t eg[8][4];
};

inline constexpr SquareTable kSquareTables[7] = {
    {},
    // pawn
    {{{0, 0, 0, 0},
      {0, 2, 4, -6},
      {0, 2, 8, 10},
      {0, 4, 12, 22},
      {4, 8, 14, 24},
      {10, 16, 20, 28},
      {30, 36, 40, 44},
      {0, 0, 0, 0}},
     {{0, 0, 0, 0},
      {0, 0, 0, 0},
      {4, 4, 2, 2},
      {10, 10, 8, 8},
      {22, 22, 20, 20},
      {40, 40, 38, 38},
      {70, 70, 68, 68},
      {0, 0, 0, 0}}},
    // knight
    {{{-50, -30, -24, -20},
      {-30, -12, 0, 4},
      {-22, 4, 12, 16},
      {-18, 6, 18, 24},
      {-18, 8, 20, 26},
      {-22, 6, 16, 20},
      {-30, -10, 0, 6},
      {-50, -30, -24, -20}},
     {{-40, -26, -18, -14},
      {-26, -10, -2, 4},
      {-18, -2, 8, 12},
      {-14, 4, 12, 18},
      {-14, 4, 12, 18},
      {-18, -2, 8, 12},
      {-26, -10, -2, 4},
      {-40, -26, -18, -14}}},
    // bishop
    {{{-14, -8, -10, -8},
      {-6, 8, 4, 4},
      {-4, 6, 8, 8},
      {-2, 6, 10, 12},
      {-2, 8, 10, 12},
      {-4, 4, 8, 8},
      {-6, 0, 2, 2},
      {-14, -8, -10, -8}},
     {{-12, -6, -6, -4},
      {-6, 0, 0, 2},
      {-4, 2, 4, 6},
      {-2, 4, 6, 8},
      {-2, 4, 6, 8},
      {-4, 2, 4, 6},
      {-6, 0, 0, 2},
      {-12, -6, -6, -4}}},
    // rook
    {{{-4, -2, 2, 6},
      {-8, -4, 0, 2},
      {-8, -4, 0, 2},
      {-8, -4, 0, 2},
      {-6, -2, 2, 4},
      {-2, 2, 4, 6},
      {14, 18, 20, 20},
      {4, 6, 8, 8}},
     {{0, 0, 0, 0},
      {-2, 0, 0, 0},
      {-2, 0, 0, 0},
      {0, 0, 2, 2},
      {2, 2, 4, 4},
      {4, 4, 4, 4},
      {10, 10, 10, 10},
      {6, 6, 6, 6}}},
    // queen
    {{{-10, -6, -4, 0},
      {-6, 0, 2, 2},
      {-4, 2, 4, 4},
      {-2, 2, 4, 6},
      {-2, 2, 4, 6},
      {-4, 2, 4, 4},
      {-6, 0, 2, 2},
      {-10, -6, -4, -2}},
     {{-20, -12, -8, -6},
      {-12, -4, 0, 2},
      {-8, 0, 6, 8},
      {-6, 2, 8, 12},
      {-6, 2, 8, 12},
      {-8, 0, 6, 8},
      {-12, -4, 0, 2},
      {-20, -12, -8, -6}}},
    // king
    {{{20, 30, 10, 0},
      {10, 12, -6, -12},
      {-10, -16, -20, -24},
      {-20, -26, -32, -36},
      {-30, -36, -40, -44},
      {-36, -40, -44, -48},
      {-40, -44, -48, -50},
      {-40, -44, -48, -50}},
     {{-44, -28, -18, -12},
      {-26, -10, 0, 4},
      {-18, 0, 14, 20},
      {-12, 6, 22, 30},
      {-12, 6, 22, 30},
      {-18, 0, 14, 20},
      {-26, -10, 0, 4},
      {-44, -28, -18, -12}}},
};

// Pawn shield: an own pawn one or two rows in front of the own king, on its file or a
// neighbouring one, while the king is still on its first two rows. Middle-game only.
inline constexpr std::int32_t kShieldNear = 14;
inline constexpr std::int32_t kShieldFar = 6;

constexpr int file_of(int square) { return square & 7; }
constexpr int row_of(int square) { return square >> 3; }
constexpr int folded_file(int square) { return file_of(square) < 4 ? file_of(square) : 7 - file_of(square); }

// Tapers a (middle game, end game) pair in centipawns to internal units for a bucket.
constexpr std::int32_t taper(std::int32_t mg, std::int32_t eg, int bucket) {
    const std::int64_t cp7 = std::int64_t{mg} * bucket + std::int64_t{eg} * (7 - bucket);  // 7 x cp
    const std::int64_t scaled = cp7 * kPawnUnit[bucket];
    // Round to nearest, halves away from zero, of scaled / 700.
    const std::int64_t q = scaled >= 0 ? (scaled + 350) / 700 : -((-scaled + 350) / 700);
    return static_cast<std::int32_t>(q);
}

// Value of a piece of `type` on `square`, both seen from its owner's side, in internal units.
constexpr std::int32_t piece_value(int type, int square, int bucket) {
    const SquareTable& t = kSquareTables[type];
    const int r = row_of(square);
    const int f = folded_file(square);
    return taper(kMaterialMg[type] + t.mg[r][f], kMaterialEg[type] + t.eg[r][f], bucket);
}

// Shield value of an own pawn on `pawn` for the own king on `king`, both from the owner's side.
constexpr std::int32_t shield_value(int pawn, int king, int bucket) {
    if (row_of(king) > 1) return 0;
    const int df = file_of(pawn) - file_of(king);
    if (df < -1 || df > 1) return 0;
    const int dr = row_of(pawn) - row_of(king);
    const std::int32_t cp = dr == 1 ? kShieldNear : dr == 2 ? kShieldFar : 0;
    return taper(cp, 0, bucket);
}

// The PSQT weight of one piece-square feature for one bucket, the feature given as the network
// sees it: whether the piece belongs to the viewing side, its type, its square in the viewing
// side's frame (rows from the viewing side, files mirrored so that its king is on e-h) and the
// viewing side's king square in that frame. Own pieces count +16 x value, the other side's
// -16 x value, so the side-to-move difference of the two views divided by 32 is exactly the
// material and piece-square balance.
constexpr std::int32_t feature_weight(bool own, int type, int square, int own_king, int bucket) {
    if (own) {
        std::int32_t v = piece_value(type, square, bucket);
        if (type == Pawn) v += shield_value(square, own_king, bucket);
        return 16 * v;
    }
    return -16 * piece_value(type, square ^ 56, bucket);
}

// Closed form of the network's `psqt` term for a position: pieces given by colour (0 White,
// 1 Black), type and square (a1 = 0).
struct PlacedPiece {
    int colour;
    int type;
    int square;
};

inline std::int32_t closed_form_psqt(const PlacedPiece* pieces, int count, int side_to_move) {
    const int bucket = (count - 1) / 4;
    int king[2] = {0, 0};
    for (int i = 0; i < count; ++i)
        if (pieces[i].type == King) king[pieces[i].colour] = pieces[i].square ^ (56 * pieces[i].colour);
    std::int64_t plain[2] = {0, 0};
    std::int64_t shield[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        const int c = pieces[i].colour;
        const int own_square = pieces[i].square ^ (56 * c);
        plain[c] += piece_value(pieces[i].type, own_square, bucket);
        // The shield looks at the king with files folded the same way as the features do.
        if (pieces[i].type == Pawn) {
            const int flip = file_of(king[c]) < 4 ? 7 : 0;
            shield[c] += shield_value(own_square ^ flip, king[c] ^ flip, bucket);
        }
    }
    const int us = side_to_move;
    const int them = 1 - us;
    // View c sums +16(plain_c + shield_c) - 16 plain_other.
    const std::int64_t view_us = 16 * (plain[us] + shield[us]) - 16 * plain[them];
    const std::int64_t view_them = 16 * (plain[them] + shield[them]) - 16 * plain[us];
    return static_cast<std::int32_t>((view_us - view_them) / 32);
}

}  // namespace Kelno::NetGen
