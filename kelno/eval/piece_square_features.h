// The piece-square input features of both networks: one feature per (piece, square), taken
// relative to the viewing side's own king (32 king buckets x 11 piece kinds x 64 squares).
#pragma once

#include <array>
#include <cstdint>

#include "kelno/eval/feature_index_list.h"
#include "kelno/search/move_records.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE {

struct PieceSquareFeatures {
    static constexpr std::uint32_t dimensions = 22528;

    // 7 when the king stands on files a-d, so that the features always see it on e-h.
    static constexpr std::array<std::uint8_t, 64> square_flip = [] {
        std::array<std::uint8_t, 64> t{};
        for (int s = 0; s < 64; ++s) t[s] = (s & 7) < 4 ? 7 : 0;
        return t;
    }();

    // By view and piece code: the start of the piece kind's 64 squares.
    static constexpr std::array<std::array<std::uint32_t, 16>, 2> piece_base = [] {
        std::array<std::array<std::uint32_t, 16>, 2> t{};
        for (int view = 0; view < 2; ++view)
            for (int type = 1; type <= 6; ++type)
                for (int colour = 0; colour < 2; ++colour) {
                    const bool own = colour == view;
                    t[view][colour * 8 + type] = type == 6 ? 640 : (type - 1) * 128 + (own ? 0 : 64);
                }
        return t;
    }();

    // By the king square seen by the view: 704 x ((7 - rank) x 4 + folded file).
    static constexpr std::array<std::uint32_t, 64> king_bucket_base = [] {
        std::array<std::uint32_t, 64> t{};
        for (int s = 0; s < 64; ++s) {
            const int file = s & 7, rank = s >> 3;
            t[s] = 704 * ((7 - rank) * 4 + (file < 4 ? file : 7 - file));
        }
        return t;
    }();

    static constexpr FeatureIndex make_index(int view, int square, int piece, int king_square) {
        return static_cast<FeatureIndex>(((square ^ (56 * view)) ^ square_flip[king_square]) +
                                         piece_base[view][piece] +
                                         king_bucket_base[king_square ^ (56 * view)]);
    }

    // All pieces of the position, kings included, in ascending square order.
    static void append_active(int view, const kelno::Position& pos, PieceSquareIndexList& list);

    // Removed and added indices of one move, in the order: mover off its origin, mover on its
    // destination, the other piece taken off, the other piece put on.
    static void append_changed(int view, int king_square, const kelno::PieceChangeRecord& record,
                               PieceSquareIndexList& removed, PieceSquareIndexList& added);

    // A move of the view's own king: its accumulator has to be rebuilt.
    static bool requires_refresh(const kelno::PieceChangeRecord& record, int view) {
        return record.piece == view * 8 + 6;
    }
};

}  // namespace Kelno::Eval::NNUE
