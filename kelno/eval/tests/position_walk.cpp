/*
 * Plays chess moves on a position while keeping an accumulator stack in step with it, and computes
 * accumulator values from scratch to compare with. play() and play_random() only choose a move;
 * make() carries it out and adds one ply, one state and one move, which undo() takes off again.
 * These three must stay equally deep, or later changes would be applied to the wrong ply. The
 * reference functions read just the network's weights and the position, so an error in the
 * incremental updates cannot reach them.
 */
#include "kelno/eval/tests/position_walk.h"

#include <gtest/gtest.h>

#include "kelno/eval/piece_square_features.h"
#include "kelno/eval/threat_features.h"
#include "kelno/search/movegen.h"
#include "kelno/search/uci_text.h"

namespace Kelno::Eval::NNUE::Testing {

// The third and fourth positions start with an en passant square set. In the third, White's pawns
// on b7 and g7 can also promote at once, either straight ahead or by taking a rook.
const std::vector<const char*> kWalkFens = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/pPppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBP1P/R3K2R w KQkq - 0 1",
    "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1",
    "r3k2r/8/8/2pP4/5pP1/8/8/R3K2R b KQkq g3 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
};

PositionWalk::PositionWalk(std::string_view fen, PlyAccumulators& accumulators)
    : accumulators_(accumulators) {
    // The position is handed the address of each state. A deque keeps its other elements in place
    // when one is added or removed at the end; a vector could move them and leave the position
    // with a dangling pointer.
    states_.emplace_back();
    pos_.set_from_fen(fen, false, &states_.back());
    // The accumulators belong to the caller and may still hold the plies of an earlier walk.
    accumulators_.reset_to_root();
    log_ = std::string(fen) + " :";
}

std::string PositionWalk::history() const { return log_; }

void PositionWalk::make(kelno::PackedMove m) {
    // The mover, the capture and the check are all read before make_move, while the position still
    // stands as it was before the move.
    const kelno::Piece mover = pos_.moved_piece(m);
    // Castling is never counted as a capture, whatever stands on its destination square. An en
    // passant capture gives false here, its destination being empty, but it has its own counter
    // below.
    const bool capture = !pos_.is_empty(m.to()) && m.kind() != kelno::MoveKind::castling;
    switch (m.kind()) {
        case kelno::MoveKind::castling:
            ++counts_.castling;
            break;
        case kelno::MoveKind::en_passant:
            ++counts_.en_passant;
            break;
        case kelno::MoveKind::promotion:
            ++(capture ? counts_.capturing_promotion : counts_.promotion);
            break;
        default:
            ++(capture ? counts_.capture : counts_.quiet);
            break;
    }
    // Counted on top of the kind, so a castling move raises both castling and king_moves.
    if (kelno::type_of(mover) == kelno::king) ++counts_.king_moves;
    const bool gives_check = pos_.move_gives_check(m);
    // The new ply must be pushed first, because make_move is given that ply's records for its
    // piece and threat changes.
    const PlyAccumulators::ChangeRecords records = accumulators_.push_ply();
    states_.emplace_back();
    pos_.make_move(m, states_.back(), gives_check, records.piece_change, records.threat_change);
    moves_.push_back(m);
    log_ += ' ';
    log_ += kelno::move_to_uci_text(m, false);
}

bool PositionWalk::play_random(Random& random) {
    const kelno::MoveList list(pos_);
    if (list.size() == 0) return false;
    // Rare kinds first (en passant and castling are available only now and then), then the
    // other unusual moves, then any move.
    std::vector<kelno::PackedMove> rare, notable;
    for (kelno::PackedMove m : list) {
        if (m.kind() == kelno::MoveKind::en_passant || m.kind() == kelno::MoveKind::castling)
            rare.push_back(m);
        else if (m.kind() != kelno::MoveKind::normal || !pos_.is_empty(m.to()))
            notable.push_back(m);
    }
    // The list must not be empty: range(0, -1) would take a remainder by zero. Both uses below
    // test for that first.
    auto pick = [&](const std::vector<kelno::PackedMove>& from) {
        return from[static_cast<std::size_t>(random.range(0, static_cast<int>(from.size()) - 1))];
    };
    // With both lists filled, a rare move is picked in 1/2 of the cases, a notable one in 1/3 and
    // any legal move in 1/6. An empty list uses up no draw, since its test comes first.
    if (!rare.empty() && random.range(0, 1) == 0)
        make(pick(rare));
    else if (!notable.empty() && random.range(0, 2) != 0)
        make(pick(notable));
    else
        make(*(list.begin() + random.range(0, static_cast<int>(list.size()) - 1)));
    return true;
}

void PositionWalk::play(std::string_view text) {
    const kelno::PackedMove m = kelno::uci_text_to_move(pos_, text);
    // A failed ASSERT returns from this method only: the walk stays as it was and the caller goes
    // on unless it checks for the failure.
    ASSERT_NE(m, kelno::PackedMove::none()) << text << " in " << pos_.to_fen();
    make(m);
}

// At least one move must have been played. The position takes the move back before its state is
// dropped, as it still uses that state until then. The counts keep the undone move, and the log
// records a U instead of losing the move.
void PositionWalk::undo() {
    pos_.unmake_move(moves_.back());
    moves_.pop_back();
    states_.pop_back();
    accumulators_.pop_ply();
    log_ += " U";
}

void PositionWalk::undo_all() {
    while (!moves_.empty()) undo();
}

template <std::uint32_t L>
void reference_piece_square(const Network<L>& network, const kelno::Position& pos, int view,
                            std::int16_t* out, std::int32_t* psqt) {
    PieceSquareIndexList list;
    PieceSquareFeatures::append_active(view, pos, list);
    for (std::uint32_t j = 0; j < L; ++j) {
        // The sum is kept unsigned and cut to 16 bits at each step, so it wraps as 16-bit lanes
        // do: 32767 + 1 becomes 32768, which is stored below as -32768.
        std::uint16_t v = static_cast<std::uint16_t>(network.transformer.biases[j]);
        for (FeatureIndex i : list)
            v = static_cast<std::uint16_t>(v + static_cast<std::uint16_t>(network.transformer.weights[i][j]));
        out[j] = static_cast<std::int16_t>(v);
    }
    for (std::uint32_t b = 0; b < kPsqtBuckets; ++b) {
        // PSQT sums have no bias and start at zero. Unsigned arithmetic lets them wrap where
        // signed overflow would be undefined.
        std::uint32_t v = 0;
        for (FeatureIndex i : list) v += static_cast<std::uint32_t>(network.transformer.psqt_weights[i][b]);
        psqt[b] = static_cast<std::int32_t>(v);
    }
}

void reference_threats(const BigNetwork& network, const kelno::Position& pos, int view, std::int16_t* out,
                       std::int32_t* psqt) {
    std::vector<FeatureIndex> list;
    ThreatFeatures::for_each_active(view, pos, [&](FeatureIndex i) { list.push_back(i); });
    for (std::uint32_t j = 0; j < kBigWidth; ++j) {
        // Starts from zero because the biases are already part of the piece-square reference;
        // adding them here would count them twice.
        std::uint16_t v = 0;
        // The 8-bit weight is widened with its sign before the unsigned cast: -1 becomes 65535,
        // and adding that lowers the sum by one modulo 65536.
        for (FeatureIndex i : list)
            v = static_cast<std::uint16_t>(
                v + static_cast<std::uint16_t>(std::int16_t{network.transformer.threat_weights[i][j]}));
        out[j] = static_cast<std::int16_t>(v);
    }
    for (std::uint32_t b = 0; b < kPsqtBuckets; ++b) {
        std::uint32_t v = 0;
        for (FeatureIndex i : list)
            v += static_cast<std::uint32_t>(network.transformer.threat_psqt_weights[i][b]);
        psqt[b] = static_cast<std::int32_t>(v);
    }
}

// The header only declares the template, so a width not instantiated here would fail to link.
template void reference_piece_square<kBigWidth>(const BigNetwork&, const kelno::Position&, int, std::int16_t*,
                                                std::int32_t*);
template void reference_piece_square<kSmallWidth>(const SmallNetwork&, const kelno::Position&, int,
                                                  std::int16_t*, std::int32_t*);

}  // namespace Kelno::Eval::NNUE::Testing
