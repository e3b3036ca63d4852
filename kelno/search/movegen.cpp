/*
 * Writes the moves of a position through a pointer into the caller's buffer. The public functions
 * choose a GenType, generate turns the side to move into a template argument, and generate_all
 * computes a target bitboard that limits where knights, bishops, rooks and queens may land. Each
 * step returns the advanced write pointer to the next, so pawns come first and the king's moves
 * last. Apart from generate_legal_moves, the generators may leave the king attacked; that function
 * takes such a list and drops in place what Position::is_legal refuses.
 */
#include "kelno/search/movegen.h"

namespace kelno {

namespace {

// Promotions are divided between captures and quiets; evasions and non_evasions write both halves
// in one pass.
enum class GenType { captures, quiets, evasions, non_evasions };

// One promotion square: queen, rook, bishop, knight, or a part of that group.
template <bool Queen, bool Under>
PackedMove* make_promotions(PackedMove* list, Square from, Square to) {
    if constexpr (Queen) *list++ = PackedMove(MoveKind::promotion, from, to, queen);
    if constexpr (Under) {
        *list++ = PackedMove(MoveKind::promotion, from, to, rook);
        *list++ = PackedMove(MoveKind::promotion, from, to, bishop);
        *list++ = PackedMove(MoveKind::promotion, from, to, knight);
    }
    return list;
}

// Only evasions read target here, for pushes and the en passant test. The other types derive every
// destination from the empty and enemy squares.
template <Colour Us, GenType Type>
[[gnu::always_inline]] inline PackedMove* generate_pawn_moves(const Position& pos, PackedMove* list,
                                                              Bitboard target) {
    constexpr Colour them = Colour(Us ^ 1);
    // The ranks are named from White's side: rank_7 holds the pawns one step from promotion, which
    // is rank_bb(1) for Black.
    constexpr Bitboard rank_7 = Us == white ? rank_bb(6) : rank_bb(1);
    constexpr Bitboard rank_3 = Us == white ? rank_bb(2) : rank_bb(5);
    constexpr int up = Us == white ? north : south;
    // Capture directions: towards the h-file first for White, the a-file first for Black.
    constexpr int first = Us == white ? north_east : south_west;
    constexpr int second = Us == white ? north_west : south_east;

    const Bitboard empty = ~pos.pieces();
    // With a single checker, the only ordinary capture that answers the check is of the checker
    // itself.
    const Bitboard enemies = Type == GenType::evasions ? pos.checkers() : pos.pieces(them);
    const Bitboard on_7 = pos.pieces(Us, pawn) & rank_7;
    const Bitboard not_on_7 = pos.pieces(Us, pawn) & ~rank_7;

    if constexpr (Type != GenType::captures) {
        // Double steps are derived from single before target is applied, because a pawn may block
        // a check on its second step only. With the block needed on e4, e2 passes through e3,
        // which target would have removed.
        Bitboard single = shift<up>(not_on_7) & empty;
        Bitboard twice = shift<up>(single & rank_3) & empty;
        if constexpr (Type == GenType::evasions) {
            single &= target;
            twice &= target;
        }
        // The shift moved all pawns at once, so each origin is recovered by subtracting the same
        // step from the destination.
        while (single) {
            const Square to = pop_lsb(single);
            *list++ = PackedMove(Square(to - up), to);
        }
        while (twice) {
            const Square to = pop_lsb(twice);
            *list++ = PackedMove(Square(to - 2 * up), to);
        }
    }

    if (on_7) {
        constexpr bool all = Type == GenType::evasions || Type == GenType::non_evasions;
        if constexpr (Type != GenType::quiets) {
            for (Bitboard b = shift<first>(on_7) & enemies; b;) {
                const Square to = pop_lsb(b);
                list = make_promotions<true, true>(list, Square(to - first), to);
            }
            for (Bitboard b = shift<second>(on_7) & enemies; b;) {
                const Square to = pop_lsb(b);
                list = make_promotions<true, true>(list, Square(to - second), to);
            }
        }
        Bitboard pushes = shift<up>(on_7) & empty;
        if constexpr (Type == GenType::evasions) pushes &= target;
        while (pushes) {
            const Square to = pop_lsb(pushes);
            // A promoting push is split by stage: captures writes just the queen, quiets just
            // rook, bishop and knight. Running both therefore yields each of the four once, while
            // the combined types write them all here.
            list = make_promotions < Type == GenType::captures || all,
            Type == GenType::quiets || all > (list, Square(to - up), to);
        }
    }

    if constexpr (Type != GenType::quiets) {
        for (Bitboard b = shift<first>(not_on_7) & enemies; b;) {
            const Square to = pop_lsb(b);
            *list++ = PackedMove(Square(to - first), to);
        }
        for (Bitboard b = shift<second>(not_on_7) & enemies; b;) {
            const Square to = pop_lsb(b);
            *list++ = PackedMove(Square(to - second), to);
        }
        const Square ep = pos.ep_square();
        if (ep != no_square) {
            // A discovered check through the double-stepped pawn's origin cannot be
            // answered by taking that pawn.
            if (Type == GenType::evasions && (target & square_bb(Square(ep + up)))) return list;
            // The pawns able to take on ep stand where an enemy pawn on ep would attack, hence the
            // lookup with the opposite colour. Pawns on rank_7 cannot reach ep and are already
            // left out.
            for (Bitboard b = not_on_7 & pawn_attacks(them, ep); b;)
                *list++ = PackedMove(MoveKind::en_passant, pop_lsb(b), ep);
        }
    }
    return list;
}

template <Colour Us, PieceType Pt>
[[gnu::always_inline]] inline PackedMove* generate_piece_moves(const Position& pos, PackedMove* list,
                                                               Bitboard target) {
    for (Bitboard pieces = pos.pieces(Us, Pt); pieces;) {
        const Square from = pop_lsb(pieces);
        // The full occupancy goes into the attack lookup so that sliders stop at the first piece;
        // target then removes own pieces or squares of no use to this type.
        for (Bitboard b = piece_attacks(Pt, from, pos.pieces()) & target; b;)
            *list++ = PackedMove(from, pop_lsb(b));
    }
    return list;
}

template <Colour Us, GenType Type>
PackedMove* generate_all(const Position& pos, PackedMove* list) {
    const Square k = pos.king_square(Us);
    Bitboard target = 0;
    // In double check no other piece can help, so this block is skipped and only king moves are
    // written. With one checker, between_mask must include the checker's own square, since target
    // is also what lets pieces capture it.
    if (Type != GenType::evasions || !more_than_one(pos.checkers())) {
        if constexpr (Type == GenType::evasions)
            target = between_mask[k][lsb(pos.checkers())];
        else if constexpr (Type == GenType::non_evasions)
            target = ~pos.pieces(Us);
        else if constexpr (Type == GenType::captures)
            target = pos.pieces(Colour(Us ^ 1));
        else
            target = ~pos.pieces();

        list = generate_pawn_moves<Us, Type>(pos, list, target);
        list = generate_piece_moves<Us, knight>(pos, list, target);
        list = generate_piece_moves<Us, bishop>(pos, list, target);
        list = generate_piece_moves<Us, rook>(pos, list, target);
        list = generate_queen_moves<Us>(pos, list, target);
    }

    // In check the king may go to any square not held by its own side, because stepping off the
    // line is an answer too. Attacked squares are not filtered out here.
    for (Bitboard b = king_steps(k) & (Type == GenType::evasions ? ~pos.pieces(Us) : target); b;)
        *list++ = PackedMove(k, pop_lsb(b));

    // Castling is encoded as the king moving to its own rook's square. Its origin is therefore k,
    // which keeps it in the block of king moves that generate_legal_moves looks for at the end of
    // the list.
    if constexpr (Type == GenType::quiets || Type == GenType::non_evasions) {
        constexpr int king_side = Us == white ? white_king_side : black_king_side;
        constexpr int queen_side = Us == white ? white_queen_side : black_queen_side;
        for (int right : {king_side, queen_side})
            if (pos.can_castle(right) && !pos.castling_impeded(right))
                *list++ = PackedMove(MoveKind::castling, k, pos.castling_rook_square(right));
    }
    return list;
}

template <GenType Type>
PackedMove* generate(const Position& pos, PackedMove* list) {
    return pos.side_to_move() == white ? generate_all<white, Type>(pos, list)
                                       : generate_all<black, Type>(pos, list);
}

}  // namespace

template <Colour C>
PackedMove* generate_queen_moves(const Position& pos, PackedMove* list, Bitboard target) {
    return generate_piece_moves<C, queen>(pos, list, target);
}
// The template body is visible only in this file, so both colours are instantiated for callers
// that see just the declaration.
template PackedMove* generate_queen_moves<white>(const Position&, PackedMove*, Bitboard);
template PackedMove* generate_queen_moves<black>(const Position&, PackedMove*, Bitboard);

PackedMove* generate_capture_moves(const Position& pos, PackedMove* list) {
    return generate<GenType::captures>(pos, list);
}

PackedMove* generate_quiet_moves(const Position& pos, PackedMove* list) {
    return generate<GenType::quiets>(pos, list);
}

// Requires at least one checker: generate_all takes the lowest bit of checkers to find the line to
// block.
PackedMove* generate_evasion_moves(const Position& pos, PackedMove* list) {
    return generate<GenType::evasions>(pos, list);
}

PackedMove* generate_pseudo_legal_moves(const Position& pos, PackedMove* list) {
    return generate<GenType::non_evasions>(pos, list);
}

PackedMove* generate_legal_moves(const Position& pos, PackedMove* list) {
    const Colour us = pos.side_to_move();
    // Blockers of the king's lines can belong to either side; only our own are restricted in how
    // they move.
    const Bitboard pinned = pos.king_blockers(us) & pos.pieces(us);
    const Square k = pos.king_square(us);
    PackedMove* end =
        pos.checkers() ? generate_evasion_moves(pos, list) : generate_pseudo_legal_moves(pos, list);
    // Walk the list from its start, testing only the moves that can be illegal. Without
    // pinned pieces and en passant moves those are the king's moves, which every generator
    // writes last, so the walk may begin at them: the moves before pass untested anyway.
    PackedMove* cur = list;
    const Square ep = pos.ep_square();
    if (!pinned && (ep == no_square || !(pawn_attacks(~us, ep) & pos.pieces(us, pawn)))) {
        cur = end;
        while (cur != list && (cur - 1)->from() == k) --cur;
    }
    while (cur != end) {
        // Only pinned pieces, king moves (castling included) and en passant can be illegal.
        const bool needs_test =
            (pinned & square_bb(cur->from())) || cur->from() == k || cur->kind() == MoveKind::en_passant;
        // An illegal move is overwritten by the last one and cur stays put, so the move brought in
        // is tested next. From A B C D with B illegal the list becomes A D C; this reordering is
        // part of the fixed output order.
        if (needs_test && !pos.is_legal(*cur))
            *cur = *--end;
        else
            ++cur;
    }
    return end;
}

}  // namespace kelno
