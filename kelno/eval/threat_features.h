// The threat input features of the big network: one feature per (attacking piece on its
// square, attacked piece on its square), numbered through empty-board attack sets. Mutual
// attacks between pieces of one type count once; some pairs are never features.
#pragma once

#include <array>
#include <cstdint>

#include "kelno/eval/feature_index_list.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/move_records.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE {

struct ThreatTables {
    std::uint32_t origin_base[16][64];
    std::uint8_t target_rank[16][64][64];
    std::uint32_t pair_base[16][16][2];
};

extern const ThreatTables kThreatTables;

// Working record of a threat double step: threats the earlier move created around the capture
// square and the capture destroys again cancel without being looked up.
struct RecaptureFilter {
    kelno::Bitboard skipped_targets = 0;
    kelno::Bitboard skipped_attackers = 0;
    std::uint8_t capture_square = 64;
};

struct ThreatFeatures {
    static constexpr std::uint32_t dimensions = 79856;

    // 0 when the king stands on files a-d, 7 on e-h: threat features see the king on a-d.
    static constexpr std::array<std::uint8_t, 64> square_flip = [] {
        std::array<std::uint8_t, 64> t{};
        for (int s = 0; s < 64; ++s) t[s] = (s & 7) < 4 ? 0 : 7;
        return t;
    }();

    static constexpr std::uint32_t word_from(kelno::ThreatWord w) { return w & 0xFF; }
    static constexpr std::uint32_t word_to(kelno::ThreatWord w) { return (w >> 8) & 0xFF; }
    static constexpr std::uint32_t word_attacked(kelno::ThreatWord w) { return (w >> 16) & 0xF; }
    static constexpr std::uint32_t word_attacker(kelno::ThreatWord w) { return (w >> 20) & 0xF; }
    static constexpr bool word_added(kelno::ThreatWord w) { return (w >> 31) != 0; }

    // The feature index of a threat for a view, or a value of at least 79,856 when the threat
    // is not a feature.
    static FeatureIndex make_index(int view, kelno::ThreatWord word, int king_square) {
        const std::uint32_t a = word_attacker(word) ^ (8u * view);
        const std::uint32_t v = word_attacked(word) ^ (8u * view);
        const std::uint32_t m = (56u * view) ^ square_flip[king_square];
        const std::uint32_t f = word_from(word) ^ m;
        const std::uint32_t t = word_to(word) ^ m;
        return kThreatTables.pair_base[a][v][f < t ? 1 : 0] + kThreatTables.origin_base[a][f] +
               kThreatTables.target_rank[a][f][t];
    }

    // Calls sink(index) for every threat of the position that is a feature for the view: the
    // view's colour first, then the other; pawns, then knights to the king.
    template <typename Sink>
    static void for_each_active(int view, const kelno::Position& pos, Sink&& sink);

    // Calls sink(index, added) for the feature changes of a move's record. With a filter, the
    // words around its capture square are filtered as a double step needs (first_pass: the
    // earlier move's record; otherwise the capturing move's).
    template <typename Sink>
    static void for_each_changed(int view, int king_square, const kelno::ThreatChangeRecord& record,
                                 RecaptureFilter* filter, bool first_pass, Sink&& sink);

    // List forms of the two walks; they stop at the list's capacity.
    static void append_active(int view, const kelno::Position& pos, ThreatIndexList& list);
    static void append_changed(int view, int king_square, const kelno::ThreatChangeRecord& record,
                               ThreatIndexList& removed, ThreatIndexList& added, RecaptureFilter* filter,
                               bool first_pass);

    // The view's king crossed between files a-d and e-h (bit 2 of the square changed).
    static bool requires_refresh(const kelno::ThreatChangeRecord& record, int view) {
        return record.mover == view && ((record.king_from ^ record.king_to) & 4) != 0;
    }
};

template <typename Sink>
void ThreatFeatures::for_each_active(int view, const kelno::Position& pos, Sink&& sink) {
    using namespace kelno;
    const int ksq = pos.king_square(Colour(view));
    const Bitboard occupied = pos.pieces();
    auto emit = [&](Square from, Bitboard targets) {
        const Piece attacker = pos.piece_on(from);
        for (Bitboard b = targets & occupied; b;) {
            const Square to = pop_lsb(b);
            const FeatureIndex index =
                make_index(view, make_threat_word(from, to, pos.piece_on(to), attacker, true), ksq);
            if (index < dimensions) sink(index);
        }
    };
    for (const Colour c : {Colour(view), Colour(view ^ 1)}) {
        for (Bitboard b = pos.pieces(c, pawn); b;) {
            const Square s = pop_lsb(b);
            emit(s, pawn_attacks(c, s));
        }
        for (const PieceType pt : {knight, bishop, rook, queen, king})
            for (Bitboard b = pos.pieces(c, pt); b;) {
                const Square s = pop_lsb(b);
                emit(s, piece_attacks(pt, s, occupied));
            }
    }
}

template <typename Sink>
void ThreatFeatures::for_each_changed(int view, int king_square, const kelno::ThreatChangeRecord& record,
                                      RecaptureFilter* filter, bool first_pass, Sink&& sink) {
    const std::uint64_t count = record.count < record.words.size() ? record.count : record.words.size();
    for (std::uint64_t i = 0; i < count; ++i) {
        const kelno::ThreatWord word = record.words[i];
        const bool added = word_added(word);
        if (filter != nullptr) {
            const std::uint32_t from = word_from(word), to = word_to(word);
            if (from == filter->capture_square) {
                if (added && first_pass) {
                    filter->skipped_targets |= kelno::Bitboard{1} << to;
                    continue;
                }
                if (!added && (filter->skipped_targets >> to & 1)) continue;
            } else if (to == filter->capture_square) {
                if (added && first_pass) {
                    filter->skipped_attackers |= kelno::Bitboard{1} << from;
                    continue;
                }
                if (!added && (filter->skipped_attackers >> from & 1)) continue;
            }
        }
        const FeatureIndex index = make_index(view, word, king_square);
        if (index < dimensions) sink(index, added);
    }
}

}  // namespace Kelno::Eval::NNUE
