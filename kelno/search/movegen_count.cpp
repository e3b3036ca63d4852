// The number of legal moves of a position, counted without writing the moves: perft's
// bulk count at its last level. It counts exactly the moves generate_legal_moves keeps,
// by the same rules: unpinned pieces need no test, a pinned piece keeps the destinations
// on its pin line, king moves, castling and en passant go through Position::is_legal.
#include "kelno/search/movegen.h"

namespace kelno {

namespace {

template <Colour Us>
int count_legal(const Position& pos) {
    constexpr Colour them = Colour(Us ^ 1);
    constexpr int up = Us == white ? north : south;
    constexpr int first = Us == white ? north_east : south_west;
    constexpr int second = Us == white ? north_west : south_east;
    constexpr Bitboard rank_3 = Us == white ? rank_bb(2) : rank_bb(5);
    constexpr Bitboard last_rank = Us == white ? rank_8_bb : rank_1_bb;

    const Square k = pos.king_square(Us);
    const Bitboard own = pos.pieces(Us);
    const Bitboard occupied = pos.pieces();
    const Bitboard checkers = pos.checkers();

    int count = 0;
    for (Bitboard b = king_steps(k) & ~own; b;)
        if (!pos.is_attacked_by(pop_lsb(b), occupied ^ square_bb(k), them)) ++count;
    if (more_than_one(checkers)) return count;

    const Bitboard target = checkers ? between_mask[k][lsb(checkers)] : ~own;
    const Bitboard pinned = pos.king_blockers(Us) & own;

    if (!checkers) {
        constexpr int king_side = Us == white ? white_king_side : black_king_side;
        constexpr int queen_side = Us == white ? white_queen_side : black_queen_side;
        for (int right : {king_side, queen_side})
            if (pos.can_castle(right) && !pos.castling_impeded(right) &&
                pos.is_legal(PackedMove(MoveKind::castling, k, pos.castling_rook_square(right))))
                ++count;
    }

    auto piece_destinations = [&](PieceType pt, Bitboard pieces) {
        for (Bitboard b = pieces; b;) {
            const Square s = pop_lsb(b);
            Bitboard to = piece_attacks(pt, s, occupied) & target;
            if (pinned & square_bb(s)) to &= line_mask[k][s];
            count += popcount(to);
        }
    };
    piece_destinations(knight, pos.pieces(Us, knight));
    piece_destinations(bishop, pos.pieces(Us, bishop));
    piece_destinations(rook, pos.pieces(Us, rook));
    piece_destinations(queen, pos.pieces(Us, queen));

    // Pawns: a move onto the last rank stands for its four promotions.
    const Bitboard empty = ~occupied;
    const Bitboard capture_target = pos.pieces(them) & target;
    auto add_pawn_moves = [&](Bitboard to) {
        count += popcount(to & ~last_rank) + 4 * popcount(to & last_rank);
    };
    const Bitboard pawns = pos.pieces(Us, pawn);
    const Bitboard free_pawns = pawns & ~pinned;
    const Bitboard single = shift<up>(free_pawns) & empty;
    add_pawn_moves(single & target);
    count += popcount(shift<up>(single & rank_3) & empty & target);
    add_pawn_moves(shift<first>(free_pawns) & capture_target);
    add_pawn_moves(shift<second>(free_pawns) & capture_target);
    for (Bitboard b = pawns & pinned; b;) {
        const Square s = pop_lsb(b);
        const Bitboard line = line_mask[k][s];
        const Bitboard one = shift<up>(square_bb(s)) & empty;
        add_pawn_moves(one & target & line);
        count += popcount(shift<up>(one & rank_3) & empty & target & line);
        add_pawn_moves(pawn_attacks(Us, s) & capture_target & line);
    }

    const Square ep = pos.ep_square();
    if (ep != no_square && !(checkers && (target & square_bb(Square(ep + up))))) {
        for (Bitboard b = pawns & ~(Us == white ? rank_bb(6) : rank_bb(1)) & pawn_attacks(them, ep); b;)
            if (pos.is_legal(PackedMove(MoveKind::en_passant, pop_lsb(b), ep))) ++count;
    }
    return count;
}

}  // namespace

int count_legal_moves(const Position& pos) {
    return pos.side_to_move() == white ? count_legal<white>(pos) : count_legal<black>(pos);
}

}  // namespace kelno
