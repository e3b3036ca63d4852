// Questions the search asks about moves and the game state: possibility, legality, check,
// static exchange, attacks, draws and repetitions. None of them changes the position.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"

namespace kelno {

// Tests a move that need not have been generated here, such as a table move. Passing does not
// settle legality: a pinned piece passes, as does a king stepping onto an attacked square when not
// in check, so is_legal() is still needed.
bool Position::is_pseudo_legal(PackedMove m) const {
    const Colour us = side_to_move_, them = ~us;
    const Square from = m.from(), to = m.to();

    // 1. Special kinds: only a generated move is possible.
    if (m.kind() != MoveKind::normal) {
        PackedMove list[max_moves];
        PackedMove* end =
            checkers() ? generate_evasion_moves(*this, list) : generate_pseudo_legal_moves(*this, list);
        return std::find(list, end, m) != end;
    }

    // The moving piece is ours; the target square is not.
    const Piece p = board_[from];
    if (p == no_piece || colour_of(p) != us) return false;
    if (pieces(us) & square_bb(to)) return false;

    if (type_of(p) == pawn) {
        // 3. Promotions are never normal moves.
        if ((rank_1_bb | rank_8_bb) & square_bb(to)) return false;
        const int up = us == white ? 8 : -8;
        // A diagonal step needs an enemy man on the target, so an en passant capture marked as a
        // normal move is refused.
        const bool capture = (pawn_attacks(us, from) & pieces(them) & square_bb(to)) != 0;
        const bool single = to == from + up && is_empty(to);
        // Ranks count from 0, so a white pawn on square 12 is on rank 1 and reaches 28 only if
        // both 20 and 28 are empty.
        const bool double_step = to == from + 2 * up && rank_of(from) == (us == white ? 1 : 6) &&
                                 is_empty(to) && is_empty(Square(from + up));
        if (!capture && !single && !double_step) return false;
    } else if (!(piece_attacks(type_of(p), from, pieces()) & square_bb(to))) {
        // Other pieces must attack the target square.
        return false;
    }

    // 5. In check only moves that can answer it.
    if (checkers()) {
        if (type_of(p) != king) {
            // Two checkers cannot both be captured or blocked by one move, which leaves king moves
            // only.
            if (more_than_one(checkers())) return false;
            // The mask includes the checker's own square, so capturing it passes as well as
            // blocking the line.
            if (!(between_mask[king_square(us)][lsb(checkers())] & square_bb(to))) return false;
        } else if (is_attacked_by(to, pieces() ^ square_bb(from), them)) {
            // The king was lifted off the board for this test. Otherwise its old square would seem
            // to shield it when it retreats along a slider's line.
            return false;
        }
    }
    return true;
}

// Expects a pseudo-legal move and asks only whether it leaves or puts our king under attack.
bool Position::is_legal(PackedMove m) const {
    const Colour us = side_to_move_, them = ~us;
    const Square from = m.from(), to = m.to();
    const Square k = king_square(us);

    if (m.kind() == MoveKind::en_passant) {
        const Square captured = us == white ? Square(to - 8) : Square(to + 8);
        // Two men leave the board's lines at once, possibly on the same rank, which the blocker
        // set for single men cannot show. The resulting occupancy is built and the sliders are
        // looked up from the king instead.
        const Bitboard occupied = (pieces() ^ square_bb(from) ^ square_bb(captured)) | square_bb(to);
        return !(rook_attacks(k, occupied) & pieces(them, rook, queen)) &&
               !(bishop_attacks(k, occupied) & pieces(them, bishop, queen));
    }

    if (m.kind() == MoveKind::castling) {
        // Castling stores the rook's square in to, so the king's destination follows from the
        // direction alone: file 6 or file 2.
        const Square target = make_square(from < to ? 6 : 2, rank_of(from));
        const int step = target > from ? -1 : 1;
        // Walks from the destination back towards the king and stops before its present square. If
        // it already stands on the destination, no square is tested.
        for (int s = target; s != from; s += step)
            if (is_attacked_by(Square(s), pieces(), them)) return false;
        // In Chess960 the castling rook may be what shields the king from a slider.
        return !chess960_ || !(king_blockers(us) & square_bb(to));
    }

    if (type_of(board_[from]) == king) return !is_attacked_by(to, pieces() ^ square_bb(from), them);

    // A man shielding the king may still move along the line through it, towards or away from the
    // pinning piece.
    return !(king_blockers(us) & square_bb(from)) || (line_mask[from][to] & square_bb(k));
}

bool Position::move_gives_check(PackedMove m) const {
    const Colour us = side_to_move_, them = ~us;
    const Square from = m.from(), to = m.to();
    const Square their_king = king_square(them);

    if (check_squares(type_of(board_[from])) & square_bb(to)) return true;

    // A blocker uncovers the check unless it stays on the line to their king. Castling is excepted
    // because neither king nor rook ends up on to, so the line test says nothing about it.
    if (king_blockers(them) & square_bb(from))
        return !(line_mask[from][to] & square_bb(their_king)) || m.kind() == MoveKind::castling;

    switch (m.kind()) {
        case MoveKind::normal:
            return false;
        case MoveKind::promotion:
            // The pawn is removed first so that the new piece sees through the square it left, as
            // when a rook made on e8 checks a king further down the e-file.
            return (piece_attacks(m.promotion_type(), to, pieces() ^ square_bb(from)) &
                    square_bb(their_king)) != 0;
        case MoveKind::en_passant: {
            const Square captured = make_square(file_of(to), rank_of(from));
            const Bitboard occupied = (pieces() ^ square_bb(from) ^ square_bb(captured)) | square_bb(to);
            return (rook_attacks(their_king, occupied) & pieces(us, rook, queen)) ||
                   (bishop_attacks(their_king, occupied) & pieces(us, bishop, queen));
        }
        case MoveKind::castling: {
            // The rook's landing square is what matters here, not to, which is where it started.
            const Square rook_target = make_square(from < to ? 5 : 3, rank_of(from));
            return (check_squares(rook) & square_bb(rook_target)) != 0;
        }
    }
    return false;
}

// Plays out the captures on to with the cheapest attacker each time, without making moves. If a
// 500 piece takes a 300 piece at threshold 0, swap goes 300, then 200; a retaking 100 pawn makes
// it -100, below result 0, so the answer is false. At threshold -200 swap goes 500, then 0, and
// the answer is true at once.
bool Position::exchange_at_least(PackedMove m, int threshold) const {
    // Other kinds count as an even trade, so they pass only when the threshold is zero or
    // negative.
    if (m.kind() != MoveKind::normal) return 0 >= threshold;

    const Square from = m.from(), to = m.to();
    // What the mover has in hand above the threshold if nothing retakes; when even that is
    // negative, the move fails.
    int swap = piece_value(board_[to]) - threshold;
    if (swap < 0) return false;
    // The shortfall if the moving piece is then lost for nothing. Zero or less means the threshold
    // holds in the worst case.
    swap = piece_value(board_[from]) - swap;
    if (swap <= 0) return true;

    Bitboard occupied = pieces() ^ square_bb(from) ^ square_bb(to);
    Bitboard attackers = attackers_of(to, occupied);
    Colour side = side_to_move_;
    int result = 1;

    while (true) {
        side = ~side;
        // Men already spent were cleared from occupied only, so they are dropped from the
        // attackers here.
        attackers &= occupied;
        Bitboard side_attackers = attackers & pieces(side);
        if (!side_attackers) break;
        // Pinned men may not join in while a pinning piece is still on the board. Once those
        // pieces have been traded off, the restriction lifts.
        if (pinning_pieces(~side) & occupied) {
            side_attackers &= ~king_blockers(side);
            if (!side_attackers) break;
        }
        result ^= 1;

        Bitboard b;
        if ((b = side_attackers & pieces(pawn))) {
            // result is 0 on the opponent's turn and 1 on the mover's, so an exact balance is
            // decided in the mover's favour. Breaking here leaves result as the answer.
            if ((swap = piece_type_values[pawn] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            // Removing the pawn can open a diagonal, so sliders standing behind it join the
            // attackers.
            attackers |= bishop_attacks(to, occupied) & pieces(bishop, queen);
        } else if ((b = side_attackers & pieces(knight))) {
            if ((swap = piece_type_values[knight] - swap) < result) break;
            // No slider is added, since a knight never stands on a line leading to the square it
            // attacks.
            occupied ^= square_bb(lsb(b));
        } else if ((b = side_attackers & pieces(bishop))) {
            if ((swap = piece_type_values[bishop] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= bishop_attacks(to, occupied) & pieces(bishop, queen);
        } else if ((b = side_attackers & pieces(rook))) {
            if ((swap = piece_type_values[rook] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= rook_attacks(to, occupied) & pieces(rook, queen);
        } else if ((b = side_attackers & pieces(queen))) {
            swap = piece_type_values[queen] - swap;
            occupied ^= square_bb(lsb(b));
            attackers |= (bishop_attacks(to, occupied) & pieces(bishop, queen)) |
                         (rook_attacks(to, occupied) & pieces(rook, queen));
        } else {
            // The king may capture only when the other side has no attacker left.
            return (attackers & ~pieces(side)) ? !result : bool(result);
        }
    }
    return bool(result);
}

bool Position::draw_at_ply(int ply) const {
    if (state_->halfmove_clock >= 100) {
        if (!checkers()) return true;
        PackedMove list[max_moves];
        // Checkmate outranks the move count: in check, the draw stands only if some legal move
        // exists, that is, if the returned end lies beyond list.
        if (generate_legal_moves(*this, list) != list) return true;
    }
    return repetition_draw(ply);
}

// A distance of 4 is a draw at ply 5 but not at ply 4, so the earlier occurrence must lie inside
// the search tree. A negative distance passes at every ply from 0 up.
bool Position::repetition_draw(int ply) const {
    return state_->repetition_distance && state_->repetition_distance < ply;
}

bool Position::repetition_since_irreversible() const {
    const int reach = std::min(state_->halfmove_clock, state_->plies_since_null);
    if (reach <= 3) return false;
    const StateInfo* st = state_;
    // With reach 6 this examines the states 0, 1 and 2 plies back; older ones have fewer than four
    // reversible plies behind them.
    for (int back = 0; back <= reach - 4; ++back) {
        if (st->repetition_distance) return true;
        st = st->previous;
    }
    return false;
}

// Finds out whether the side to move has a single move leading back to an earlier position, by
// comparing keys instead of generating moves.
bool Position::reachable_repetition(int ply) const {
    const int reach = std::min(state_->halfmove_clock, state_->plies_since_null);
    if (reach < 3) return false;

    const std::uint64_t original = state_->position_key;
    const StateInfo* back = state_->previous;
    // other gathers the key changes of the opponent's moves alone. It reaches zero when they
    // cancel out, leaving a difference that one move of ours might explain.
    std::uint64_t other = original ^ back->position_key ^ side_key;

    for (int i = 3; i <= reach; i += 2) {
        // back is i - 2 plies back here; step to i - 1 and i.
        const StateInfo* one_less = back->previous;
        back = one_less->previous;
        other ^= side_key ^ one_less->position_key ^ back->position_key;
        if (other != 0) continue;

        const std::uint64_t diff = original ^ back->position_key;
        // A key can sit in either of two slots, so both are tried before deciding that no single
        // move accounts for the difference.
        int slot = cuckoo_slot_1(diff);
        if (cuckoo_keys[slot] != diff) {
            slot = cuckoo_slot_2(diff);
            if (cuckoo_keys[slot] != diff) continue;
        }
        const PackedMove move = cuckoo_moves[slot];
        const Square a = move.from(), b = move.to();
        // The xor takes the end square back out of the mask. The stored move has no fixed
        // direction, so the piece may be standing on either end and only the squares between must
        // be empty.
        if (!((between_mask[a][b] ^ square_bb(b)) & pieces())) {
            // The earlier position lies below the root when ply exceeds i. At or before the root
            // it counts only if it had itself been repeated.
            if (ply > i) return true;
            if (back->repetition_distance) return true;
        }
    }
    return false;
}

// Rebuilds this position with the colours exchanged by editing its FEN text: ranks are reversed,
// letter case is swapped, and the result is parsed again.
void Position::mirror_colours() {
    const std::string fen = to_fen();
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t blank = fen.find(' ', start);
        fields.push_back(fen.substr(start, blank - start));
        start = blank + 1;
    }
    const std::size_t ep_end = fen.find(' ', start);
    std::string ep = fen.substr(start, ep_end - start);
    // Keeps its leading blank, so the move counters can be appended unchanged.
    const std::string rest = fen.substr(ep_end);

    std::vector<std::string> ranks;
    for (std::size_t at = 0;;) {
        const std::size_t slash = fields[0].find('/', at);
        ranks.push_back(fields[0].substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string text;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it)
        text += *it + (it + 1 == ranks.rend() ? " " : "/");
    // The side to move changes with the colours (upper case here, lowered just below).
    text += fields[1] == "w" ? "B " : "W ";
    text += fields[2] + " ";
    // Swapping case recolours the pieces and castling rights together. The en passant square is
    // appended afterwards because its file letter must stay lower case.
    for (char& c : text) {
        if (std::isupper(static_cast<unsigned char>(c)))
            c = char(std::tolower(static_cast<unsigned char>(c)));
        else if (std::islower(static_cast<unsigned char>(c)))
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    // Only the rank changes, 3 to 6 or back, as the mirroring runs top to bottom and leaves files
    // alone.
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    text += ep + rest;
    set_from_fen(text, chess960_, state_);
}

}  // namespace kelno
