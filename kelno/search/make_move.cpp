// Making and unmaking moves: incremental board, keys and material, the new state's check
// and en passant data, the repetition distance, and the change records for the networks.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "kelno/search/history.h"
#include "kelno/search/position.h"
#include "kelno/search/transposition_table.h"

namespace kelno {

namespace {

constexpr Bitboard all_squares = ~Bitboard(0);

constexpr bool is_minor(Piece p) { return type_of(p) == knight || type_of(p) == bishop; }

// A hint to load the cache line of the address; no effect on the program's state.
inline void prefetch_line(const void* address) { __builtin_prefetch(address); }

}  // namespace

// Pawn attacks depend on the colour and ignore the occupancy; all other pieces go through
// piece_attacks.
Bitboard Position::attacks_of_piece(Piece p, Square s, Bitboard occupied) const {
    const PieceType pt = type_of(p);
    return pt == pawn ? pawn_attacks(colour_of(p), s) : piece_attacks(pt, s, occupied);
}

// Knights, kings and pawns of both colours that attack s.
Bitboard Position::stepping_attackers(Square s) const {
    return (knight_steps(s) & pieces(knight)) | (king_steps(s) & pieces(king)) |
           (pawn_attacks(white, s) & pieces(black, pawn)) | (pawn_attacks(black, s) & pieces(white, pawn));
}

// Logs every threat that ends when p leaves s: those p makes, those sliders and steppers make on
// it, and, as additions, those sliders gain through the vacated square. It must run while p still
// stands on s. A threat word takes attacker square, target square, target piece, attacker piece
// and whether the threat is added.
void Position::log_departure_threats(Piece p, Square s, ThreatChangeRecord& record, Bitboard allowed) const {
    const Bitboard occupied = pieces();
    for (Bitboard b = attacks_of_piece(p, s, occupied) & occupied; b;) {
        const Square t = pop_lsb(b);
        record.append(make_threat_word(s, t, board_[t], p, false));
    }
    const Bitboard rook_rays = rook_attacks(s, occupied), bishop_rays = bishop_attacks(s, occupied);
    const Bitboard rays = rook_rays | bishop_rays;
    for (Bitboard b = (rook_rays & pieces(rook, queen)) | (bishop_rays & pieces(bishop, queen)); b;) {
        const Square q = pop_lsb(b);
        const Bitboard beyond = ray_beyond_mask[q][s];
        // The slider now sees through s to the next piece behind it, unless the mover only
        // slides along this very ray.
        const Bitboard xray = occupied & rays & beyond & ~between_mask[q][s];
        // With allowed holding just from and to, a move along the slider's own ray fails this
        // test. Departure would add the threat behind s and arrival would remove it again, so both
        // leave it out: a pawn going e2 to e4 in front of a rook on e1 changes nothing for a king
        // on e8.
        if (xray && (allowed & ~beyond)) {
            // The rays from s end at the first piece in each direction, so one square at most is
            // left behind s.
            const Square t = lsb(xray);
            record.append(make_threat_word(q, t, board_[t], board_[q], true));
            record.added_targets |= square_bb(t);
            record.added_attackers |= square_bb(q);
        }
        record.append(make_threat_word(q, s, p, board_[q], false));
    }
    for (Bitboard b = stepping_attackers(s); b;) {
        const Square q = pop_lsb(b);
        record.append(make_threat_word(q, s, p, board_[q], false));
    }
}

// The mirror of log_departure_threats, run once p already stands on s. Only added threats enter
// added_targets and added_attackers, so the loss of a hidden target is appended without marking
// them.
void Position::log_arrival_threats(Piece p, Square s, ThreatChangeRecord& record, Bitboard allowed) const {
    const Bitboard occupied = pieces();
    const Bitboard targets = attacks_of_piece(p, s, occupied) & occupied;
    if (targets) {
        record.added_targets |= targets;
        record.added_attackers |= square_bb(s);
    }
    for (Bitboard b = targets; b;) {
        const Square t = pop_lsb(b);
        record.append(make_threat_word(s, t, board_[t], p, true));
    }
    const Bitboard rook_rays = rook_attacks(s, occupied), bishop_rays = bishop_attacks(s, occupied);
    const Bitboard rays = rook_rays | bishop_rays;
    for (Bitboard b = (rook_rays & pieces(rook, queen)) | (bishop_rays & pieces(bishop, queen)); b;) {
        const Square q = pop_lsb(b);
        const Bitboard beyond = ray_beyond_mask[q][s];
        // The slider no longer sees the piece that s now hides.
        const Bitboard xray = occupied & rays & beyond & ~between_mask[q][s];
        if (xray && (allowed & ~beyond)) {
            const Square t = lsb(xray);
            record.append(make_threat_word(q, t, board_[t], board_[q], false));
        }
        record.added_targets |= square_bb(s);
        record.added_attackers |= square_bb(q);
        record.append(make_threat_word(q, s, p, board_[q], true));
    }
    const Bitboard steppers = stepping_attackers(s);
    if (steppers) {
        record.added_attackers |= steppers;
        record.added_targets |= square_bb(s);
    }
    for (Bitboard b = steppers; b;) {
        const Square q = pop_lsb(b);
        record.append(make_threat_word(q, s, p, board_[q], true));
    }
}

// Swaps the piece on s for a capture or a promotion. The square stays occupied, so no slider gains
// or loses a view past it and the same attackers serve for both the removed and the added threats.
void Position::replace_piece(Square s, Piece new_piece, ThreatChangeRecord* record) {
    const Piece old_piece = board_[s];
    remove_piece(s);
    if (!record) {
        put_piece(new_piece, s);
        return;
    }
    // remove_piece has just emptied s; putting its bit back keeps the rays through s blocked as
    // they are before and after the swap.
    const Bitboard occupied = pieces() | square_bb(s);
    const Bitboard attackers = attackers_of(s, occupied);
    for (Bitboard b = attacks_of_piece(old_piece, s, occupied) & occupied; b;) {
        const Square t = pop_lsb(b);
        record->append(make_threat_word(s, t, board_[t], old_piece, false));
    }
    for (Bitboard b = attackers; b;) {
        const Square q = pop_lsb(b);
        record->append(make_threat_word(q, s, old_piece, board_[q], false));
    }
    put_piece(new_piece, s);
    const Bitboard targets = attacks_of_piece(new_piece, s, occupied) & occupied;
    if (targets) {
        record->added_targets |= targets;
        record->added_attackers |= square_bb(s);
    }
    for (Bitboard b = targets; b;) {
        const Square t = pop_lsb(b);
        record->append(make_threat_word(s, t, board_[t], new_piece, true));
    }
    if (attackers) {
        record->added_attackers |= attackers;
        record->added_targets |= square_bb(s);
    }
    for (Bitboard b = attackers; b;) {
        const Square q = pop_lsb(b);
        record->append(make_threat_word(q, s, new_piece, board_[q], true));
    }
}

// With the double-stepped pawn on double_step_to captured en passant by the pawn on
// capturer_square, the capturer's king is not attacked by a slider.
bool Position::en_passant_keeps_king_safe(Colour capturer, Square capturer_square, Square ep,
                                          Square double_step_to) const {
    const Colour mover = ~capturer;
    // The board as it would stand after the capture: both pawns gone, the capturer on ep. With a
    // king on a5, pawns on b5 and c5 and an enemy rook on h5, both pawns leave the rank at once
    // and the rook hits the king, which a pin test on one pawn would miss.
    const Bitboard occupied =
        (pieces() ^ square_bb(double_step_to) ^ square_bb(capturer_square)) | square_bb(ep);
    const Square k = king_square(capturer);
    return !(rook_attacks(k, occupied) & pieces(mover, rook, queen)) &&
           !(bishop_attacks(k, occupied) & pieces(mover, bishop, queen));
}

void Position::make_move(PackedMove m, StateInfo& ns, bool gives_check, PieceChangeRecord& pcr,
                         ThreatChangeRecord& tcr, const TranspositionTable* table,
                         const NumaNodeHistoryTables* histories) {
    make_move_with<true>(m, ns, gives_check, pcr, &tcr, table, histories);
}

void Position::make_move(PackedMove m, StateInfo& ns, bool gives_check, PieceChangeRecord& pcr,
                         ThreatChangeRecord* tcr, const TranspositionTable* table,
                         const NumaNodeHistoryTables* histories) {
    if (tcr)
        make_move_with<true>(m, ns, gives_check, pcr, tcr, table, histories);
    else
        make_move_with<false>(m, ns, gives_check, pcr, nullptr, table, histories);
}

// Works out the check flag itself. The piece changes are still written, into the position's
// scratch record, because make_move_with fills that record in both variants.
void Position::make_move_unrecorded(PackedMove m, StateInfo& new_state) {
    make_move_with<false>(m, new_state, move_gives_check(m), scratch_piece_changes_, nullptr, nullptr,
                          nullptr);
}

// Record false leaves the threat record alone: walking the threats around the moving pieces
// is most of a move's cost, and only the accumulators read them.
template <bool Record>
void Position::make_move_with(PackedMove m, StateInfo& ns, bool gives_check, PieceChangeRecord& pcr,
                              ThreatChangeRecord* threat_record, const TranspositionTable* table,
                              const NumaNodeHistoryTables* histories) {
    auto departure = [&](Piece piece, Square s, Bitboard allowed) {
        if constexpr (Record) log_departure_threats(piece, s, *threat_record, allowed);
    };
    auto arrival = [&](Piece piece, Square s, Bitboard allowed) {
        if constexpr (Record) log_arrival_threats(piece, s, *threat_record, allowed);
    };
    // 1. The leading part of the state is carried over as one block.
    std::memcpy(static_cast<void*>(&ns), static_cast<const void*>(state_), offsetof(StateInfo, position_key));
    // The position now points at ns, so the caller must keep it alive and in place until the move
    // is unmade.
    ns.previous = state_;
    state_ = &ns;
    ++game_ply_;
    ++ns.halfmove_clock;
    ++ns.plies_since_null;

    // The move, its squares and its kind.
    const Colour us = side_to_move_, them = ~us;
    const Square from = m.from();
    Square to = m.to();
    const MoveKind kind = m.kind();
    const Piece p = board_[from];
    // An en passant victim does not stand on the target square. In castling, to is the own rook's
    // square, so captured holds that rook until the castling branch clears it.
    Piece captured = kind == MoveKind::en_passant ? make_piece(them, pawn) : board_[to];
    // The key is built in a local and stored near the end; position_key itself was not copied, so
    // it starts from the previous state.
    std::uint64_t k = ns.previous->position_key ^ side_key;

    pcr.piece = p;
    pcr.from = from;
    pcr.to = to;
    pcr.added_square = no_square;
    if constexpr (Record) {
        threat_record->mover = us;
        threat_record->king_from = king_square(us);
        threat_record->added_targets = threat_record->added_attackers = 0;
        threat_record->overflowed = false;
    }

    if (kind == MoveKind::castling) {
        // 4. Castling: the king takes its own rook; all four squares are emptied first.
        const Square rook_from = to;
        const bool king_side = from < rook_from;
        const int home = rank_of(from);
        // The end files are fixed whatever the start squares: g and f on the king side, c and d on
        // the queen side. A king on f1 with its rook on g1 trades places with it, so neither may
        // be placed before both are lifted.
        const Square king_to = make_square(king_side ? 6 : 2, home);
        const Square rook_to = make_square(king_side ? 5 : 3, home);
        const Piece r = make_piece(us, rook);
        pcr.to = king_to;
        pcr.removed_square = rook_from;
        pcr.removed_piece = r;
        pcr.added_square = rook_to;
        pcr.added_piece = r;
        // Each departure is logged before its removal and each arrival after its placing, so every
        // step describes the board the previous one left.
        departure(p, from, all_squares);
        remove_piece(from);
        departure(r, rook_from, all_squares);
        remove_piece(rook_from);
        put_piece(p, king_to);
        arrival(p, king_to, all_squares);
        put_piece(r, rook_to);
        arrival(r, rook_to, all_squares);
        // Only the rook's keys change here. With to set to the king's end square, the shared code
        // below moves the king's keys, and clearing captured keeps unmake_move from putting a
        // piece back.
        const std::uint64_t rook_keys = piece_square_keys[r][rook_from] ^ piece_square_keys[r][rook_to];
        ns.non_pawn_key[us] ^= rook_keys;
        k ^= rook_keys;
        to = king_to;
        captured = no_piece;
    } else if (captured) {
        // 5. Captures.
        Square capture_square = to;
        if (kind == MoveKind::en_passant) {
            capture_square = us == white ? Square(to - 8) : Square(to + 8);
            departure(captured, capture_square, all_squares);
            remove_piece(capture_square);
            ns.pawn_key ^= piece_square_keys[captured][capture_square];
        } else if (type_of(captured) == pawn) {
            ns.pawn_key ^= piece_square_keys[captured][to];
        } else {
            ns.non_pawn_material[them] -= piece_value(captured);
            ns.non_pawn_key[them] ^= piece_square_keys[captured][to];
            if (is_minor(captured)) ns.minor_piece_key ^= piece_square_keys[captured][to];
        }
        pcr.removed_piece = captured;
        pcr.removed_square = capture_square;
        k ^= piece_square_keys[captured][capture_square];
        // An en passant victim is already off the board and its count lowered; any other victim is
        // still counted. With c pieces of a kind the material key holds entries 8 to 8 + c - 1, so
        // taking one of two knights toggles entry 9.
        const int left = piece_counts_[captured] - (kind == MoveKind::en_passant ? 0 : 1);
        ns.material_key ^= piece_square_keys[captured][8 + left];
        ns.halfmove_clock = 0;
    } else {
        pcr.removed_square = no_square;
    }

    // 6.-8. Keys of the move, the old en passant square and lost castling rights.
    k ^= piece_square_keys[p][from] ^ piece_square_keys[p][to];
    if (ns.ep_square != no_square) {
        k ^= en_passant_keys[file_of(ns.ep_square)];
        ns.ep_square = no_square;
    }
    // Rights go when a king or rook leaves its square or a rook is taken on it. The key covers the
    // whole set of rights, so the old set's key goes out and the new one's comes in.
    if (ns.castling_rights && (castling_masks_[from] | castling_masks_[to])) {
        k ^= castling_keys[ns.castling_rights];
        ns.castling_rights &= ~(castling_masks_[from] | castling_masks_[to]);
        k ^= castling_keys[ns.castling_rights];
    }

    // 9. Moving the piece.
    if (kind != MoveKind::castling) {
        // The target square is empty here, an en passant victim having been lifted already.
        // Limiting allowed to the two squares drops slider changes that would cancel out.
        if (!captured || kind == MoveKind::en_passant) {
            const Bitboard allowed = square_bb(from) | square_bb(to);
            departure(p, from, allowed);
            move_piece(from, to);
            arrival(p, to, allowed);
        } else {
            // The mover leaves while the victim still stands on to; replace_piece then turns the
            // victim's threats into the mover's without emptying the square in between.
            departure(p, from, all_squares);
            remove_piece(from);
            replace_piece(to, p, Record ? threat_record : nullptr);
        }
    }

    // 10. Pawn moves and the other pieces' keys.
    bool double_step = false;
    if (type_of(p) == pawn) {
        ns.pawn_key ^= piece_square_keys[p][from] ^ piece_square_keys[p][to];
        ns.halfmove_clock = 0;
        // Only a two-rank step on one file gives 16: e2 to e4 is 12 ^ 28. Single steps give 8, 24
        // or 56, and captures change the file bits.
        if ((from ^ to) == 16) {
            double_step = true;
        } else if (kind == MoveKind::promotion) {
            const Piece n = make_piece(us, m.promotion_type());
            replace_piece(to, n, Record ? threat_record : nullptr);
            // The change record shows the pawn leaving with no arrival square and the new piece as
            // the added one.
            pcr.added_piece = n;
            pcr.added_square = to;
            pcr.to = no_square;
            k ^= piece_square_keys[n][to];
            // The pawn's count has already dropped and the new piece's has risen, so the entries
            // are 8 + count for the pawn and 8 + count - 1 for the new piece.
            ns.material_key ^=
                piece_square_keys[p][8 + piece_counts_[p]] ^ piece_square_keys[n][8 + piece_counts_[n] - 1];
            ns.non_pawn_key[us] ^= piece_square_keys[n][to];
            if (is_minor(n)) ns.minor_piece_key ^= piece_square_keys[n][to];
            ns.non_pawn_material[us] += piece_value(n);
        }
        // After a double step the en passant file may still change the key, so that fetch waits
        // for the final key below.
        if (!double_step && table) prefetch_line(table->cluster_of(k));
    } else {
        ns.non_pawn_key[us] ^= piece_square_keys[p][from] ^ piece_square_keys[p][to];
        if (is_minor(p)) ns.minor_piece_key ^= piece_square_keys[p][from] ^ piece_square_keys[p][to];
        if (table) prefetch_line(table->cluster_of(table_key(k)));
    }

    // 11. The node's shared statistics that the next node reads.
    if (histories) {
        prefetch_line(&histories->pawn_structure(ns.pawn_key)[p][to]);
        prefetch_line(&histories->correction(ns.pawn_key));
        prefetch_line(&histories->correction(ns.minor_piece_key));
        prefetch_line(&histories->correction(ns.non_pawn_key[white]));
        prefetch_line(&histories->correction(ns.non_pawn_key[black]));
    }

    // 12.-13. Check information of the new position.
    ns.captured_piece = captured;
    // The caller's gives_check decides whether the board is searched for checkers, so a wrong flag
    // leaves the new state with wrong checkers.
    ns.checkers = gives_check ? attackers_of(king_square(them), pieces()) & pieces(us) : 0;
    side_to_move_ = them;
    compute_check_info();

    // 14. After a double step the en passant square is set only when the capture is legal.
    if (double_step) {
        const Square passed = us == white ? Square(to - 8) : Square(to + 8);
        // Attacks of the moving side from the passed square are the squares from which an enemy
        // pawn could capture onto it. A check by any piece other than the stepped pawn rules the
        // capture out, as taking the pawn would not answer it.
        const Bitboard capturers = pawn_attacks(us, passed) & pieces(them, pawn);
        if (capturers && !(ns.checkers & ~square_bb(to))) {
            bool possible = false;
            if (!more_than_one(capturers)) {
                possible = en_passant_keeps_king_safe(them, lsb(capturers), passed, to);
            } else if (!more_than_one(capturers & ns.king_blockers[them])) {
                // Two pawns can capture and at most one shields its king, so the other is free to
                // do it.
                possible = true;
            } else if (const Bitboard on_king_file = capturers & file_bb_of(king_square(them));
                       on_king_file) {
                // Both pawns shield the king. The one on the king's file cannot leave it, so only
                // the other is tried; with neither on that file, no capture is recorded.
                possible = en_passant_keeps_king_safe(them, lsb(capturers & ~on_king_file), passed, to);
            }
            // An unusable en passant square stays out of the key, so the position matches the same
            // one reached without a double step.
            if (possible) {
                ns.ep_square = passed;
                k ^= en_passant_keys[file_of(passed)];
            }
        }
    }

    // Position key, table prefetch and repetition distance.
    ns.position_key = k;
    if (table) prefetch_line(table->cluster_of(table_key(k)));
    ns.repetition_distance = 0;
    // Captures and pawn moves reset one counter and null moves the other, so the walk never looks
    // past either. A position needs at least four plies to come back.
    const int reach = std::min(ns.halfmove_clock, ns.plies_since_null);
    if (reach >= 4) {
        const StateInfo* earlier = ns.previous->previous;
        // Steps two plies at a time to compare positions with the same side to move, starting four
        // plies back.
        for (int i = 4; i <= reach; i += 2) {
            earlier = earlier->previous->previous;
            if (earlier->position_key == k) {
                // The sign tells a first repeat from a later one: a position met at plies 0, 4 and
                // 8 gets 4 at ply 4 and -4 at ply 8.
                ns.repetition_distance = earlier->repetition_distance ? -i : i;
                break;
            }
        }
    }
    if constexpr (Record) threat_record->king_to = king_square(us);
}

template void Position::make_move_with<true>(PackedMove, StateInfo&, bool, PieceChangeRecord&,
                                             ThreatChangeRecord*, const TranspositionTable*,
                                             const NumaNodeHistoryTables*);
template void Position::make_move_with<false>(PackedMove, StateInfo&, bool, PieceChangeRecord&,
                                              ThreatChangeRecord*, const TranspositionTable*,
                                              const NumaNodeHistoryTables*);

// Restores only the board, side and ply count; keys, rights, clocks and checkers come back with
// the previous state. The move must be the last one made.
void Position::unmake_move(PackedMove m) {
    side_to_move_ = ~side_to_move_;
    const Colour us = side_to_move_;
    const Square from = m.from(), to = m.to();
    const MoveKind kind = m.kind();

    // The pawn is put back first, so that the general path below moves a pawn home.
    if (kind == MoveKind::promotion) {
        remove_piece(to);
        put_piece(make_piece(us, pawn), to);
    }
    if (kind == MoveKind::castling) {
        const bool king_side = from < to;
        const int home = rank_of(from);
        const Square king_to = make_square(king_side ? 6 : 2, home);
        const Square rook_to = make_square(king_side ? 5 : 3, home);
        // Both pieces are lifted before either is set down, since their start and end squares may
        // overlap; to is the rook's start square.
        remove_piece(king_to);
        remove_piece(rook_to);
        put_piece(make_piece(us, king), from);
        put_piece(make_piece(us, rook), to);
    } else {
        move_piece(to, from);
        // Read before state_ steps back, and placed only after the mover has left the square.
        if (const Piece captured = state_->captured_piece; captured) {
            Square capture_square = to;
            if (kind == MoveKind::en_passant) capture_square = us == white ? Square(to - 8) : Square(to + 8);
            put_piece(captured, capture_square);
        }
    }
    state_ = state_->previous;
    --game_ply_;
}

// Passes the turn without touching the board or game_ply_. The whole state is copied, since only
// the side, the en passant square and the data derived from them change.
void Position::make_null_move(StateInfo& ns, const TranspositionTable& table) {
    std::memcpy(static_cast<void*>(&ns), static_cast<const void*>(state_), sizeof(StateInfo));
    ns.previous = state_;
    state_ = &ns;
    if (ns.ep_square != no_square) {
        ns.position_key ^= en_passant_keys[file_of(ns.ep_square)];
        ns.ep_square = no_square;
    }
    ns.position_key ^= side_key;
    prefetch_line(table.cluster_of(table_key(ns.position_key)));
    // Keeps later repetition walks from crossing the null move.
    ns.plies_since_null = 0;
    side_to_move_ = ~side_to_move_;
    compute_check_info();
    ns.repetition_distance = 0;
}

void Position::unmake_null_move() {
    state_ = state_->previous;
    side_to_move_ = ~side_to_move_;
}

}  // namespace kelno
