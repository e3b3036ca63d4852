// The judge's chess position: piece placement as square sets and as a board, side to move,
// castling data, move counters, and a chain of caller-owned StateInfo records holding what
// each move changed and the hash keys.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "kelno/search/bitboard.h"
#include "kelno/search/move_records.h"
#include "kelno/search/position_keys.h"
#include "kelno/search/types.h"

namespace kelno {

class TranspositionTable;
struct NumaNodeHistoryTables;

struct StateInfo {
    // Copied from the previous state by make_move (material_key through ep_square).
    std::uint64_t material_key;
    std::uint64_t pawn_key;
    std::uint64_t minor_piece_key;
    std::array<std::uint64_t, 2> non_pawn_key;
    std::array<std::int32_t, 2> non_pawn_material;
    std::int32_t castling_rights;
    std::int32_t halfmove_clock;
    std::int32_t plies_since_null;
    Square ep_square;

    // Recomputed for every move.
    std::uint64_t position_key;
    Bitboard checkers;
    StateInfo* previous;
    std::array<Bitboard, 2> king_blockers;
    std::array<Bitboard, 2> pinning_pieces;
    std::array<Bitboard, 8> check_squares;
    Piece captured_piece;
    std::int32_t repetition_distance;
};

class Position {
  public:
    // --- set-up and text (position.cpp)
    // Clears the position and *state, reads the FEN and computes the state. Takes the text
    // as valid; see fen_check.h for checking text from outside.
    Position& set_from_fen(std::string_view fen, bool chess960, StateInfo* state);
    std::string to_fen() const;
    // A position from a material text such as "KRvK"; colour 0 makes the strong side White.
    Position& set_from_material_code(std::string_view code, Colour c, StateInfo* state);

    void compute_state();
    void compute_check_info();
    void compute_pins(Colour c);
    Bitboard attackers_of(Square s, Bitboard occupied) const;
    // The transposition-table key: changes every 8 plies from the 14th reversible ply on.
    std::uint64_t table_key(std::uint64_t key) const;
    // The table key of the position after m, for prefetching its cluster before the move is
    // made. En passant arrivals, promotions and castling are taken as plain moves, so their
    // keys may differ; a prefetch has no effect on the result.
    std::uint64_t table_key_after(PackedMove m) const;

    // Material-key checks (not used by the search).
    bool material_key_is_consistent() const;
    static std::uint64_t material_key_of_counts(const std::array<std::int32_t, 16>& counts);

    // --- making and unmaking moves (make_move.cpp)
    void make_move(PackedMove m, StateInfo& new_state, bool gives_check, PieceChangeRecord& piece_changes,
                   ThreatChangeRecord& threat_changes, const TranspositionTable* table = nullptr,
                   const NumaNodeHistoryTables* histories = nullptr);
    // The same with the threat record optional: null leaves the threats unrecorded (for an
    // evaluation that reads none); the prefetches stay.
    void make_move(PackedMove m, StateInfo& new_state, bool gives_check, PieceChangeRecord& piece_changes,
                   ThreatChangeRecord* threat_changes, const TranspositionTable* table = nullptr,
                   const NumaNodeHistoryTables* histories = nullptr);
    void unmake_move(PackedMove m);
    void make_null_move(StateInfo& new_state, const TranspositionTable& table);
    void unmake_null_move();

    // Makes a move without threat records and without prefetching (perft, loaders, look-ahead);
    // the piece record goes to the scratch record.
    void make_move_unrecorded(PackedMove m, StateInfo& new_state);

    void replace_piece(Square s, Piece new_piece, ThreatChangeRecord* record);
    void log_departure_threats(Piece p, Square s, ThreatChangeRecord& record, Bitboard allowed) const;
    void log_arrival_threats(Piece p, Square s, ThreatChangeRecord& record, Bitboard allowed) const;

    // Plain piece edits: board, type sets (entry 0 too), colour set and the counts.
    void put_piece(Piece p, Square s);
    void remove_piece(Square s);

    // --- move queries (move_queries.cpp)
    bool is_pseudo_legal(PackedMove m) const;
    bool is_legal(PackedMove m) const;
    bool move_gives_check(PackedMove m) const;
    bool exchange_at_least(PackedMove m, int threshold) const;
    bool is_attacked_by(Square s, Bitboard occupied, Colour c) const;
    bool draw_at_ply(int ply) const;
    bool repetition_draw(int ply) const;
    bool repetition_since_irreversible() const;
    bool reachable_repetition(int ply) const;
    void mirror_colours();

    // A move of the capture stage: it takes a piece (castling aside), or en passant, or
    // its promotion bits name a queen (the bits alone are tested).
    bool is_capture_stage(PackedMove m) const {
        return (board_[m.to()] != no_piece && m.kind() != MoveKind::castling) ||
               m.kind() == MoveKind::en_passant || ((m.raw() >> 12) & 3) == 3;
    }
    // A move that takes a piece.
    bool is_capture(PackedMove m) const {
        return (board_[m.to()] != no_piece && m.kind() != MoveKind::castling) ||
               m.kind() == MoveKind::en_passant;
    }

    // --- accessors
    Piece piece_on(Square s) const { return board_[s]; }
    bool is_empty(Square s) const { return board_[s] == no_piece; }
    Piece moved_piece(PackedMove m) const { return board_[m.from()]; }
    const std::array<Piece, 64>& board() const { return board_; }

    Bitboard pieces() const { return type_sets_[0]; }
    Bitboard pieces(PieceType pt) const { return type_sets_[pt]; }
    Bitboard pieces(PieceType a, PieceType b) const { return type_sets_[a] | type_sets_[b]; }
    Bitboard pieces(Colour c) const { return colour_sets_[c]; }
    Bitboard pieces(Colour c, PieceType pt) const { return colour_sets_[c] & type_sets_[pt]; }
    Bitboard pieces(Colour c, PieceType a, PieceType b) const {
        return colour_sets_[c] & (type_sets_[a] | type_sets_[b]);
    }
    Square king_square(Colour c) const { return lsb(pieces(c, king)); }

    int piece_count(Piece p) const { return piece_counts_[p]; }
    // Count of all pieces of a colour, kings included.
    int piece_count(Colour c) const { return piece_counts_[c * 8]; }
    const std::array<std::int32_t, 16>& piece_counts() const { return piece_counts_; }

    Colour side_to_move() const { return side_to_move_; }
    int game_ply() const { return game_ply_; }
    bool chess960() const { return chess960_; }

    const StateInfo* current_state() const { return state_; }
    StateInfo* current_state() { return state_; }
    std::uint64_t key() const { return state_->position_key; }
    Bitboard checkers() const { return state_->checkers; }
    Square ep_square() const { return state_->ep_square; }
    int castling_rights() const { return state_->castling_rights; }
    int halfmove_clock() const { return state_->halfmove_clock; }
    Bitboard king_blockers(Colour c) const { return state_->king_blockers[c]; }
    Bitboard pinning_pieces(Colour c) const { return state_->pinning_pieces[c]; }
    Bitboard check_squares(PieceType pt) const { return state_->check_squares[pt]; }
    Piece captured_piece() const { return state_->captured_piece; }
    int non_pawn_material(Colour c) const { return state_->non_pawn_material[c]; }
    int non_pawn_material() const {
        return state_->non_pawn_material[white] + state_->non_pawn_material[black];
    }

    Square castling_rook_square(int right) const { return castling_rook_square_[right]; }
    Bitboard castling_path(int right) const { return castling_path_[right]; }
    int castling_mask(Square s) const { return castling_masks_[s]; }
    bool can_castle(int rights) const { return (state_->castling_rights & rights) != 0; }
    bool castling_impeded(int right) const { return (pieces() & castling_path_[right]) != 0; }

    PieceChangeRecord& scratch_piece_changes() { return scratch_piece_changes_; }
    ThreatChangeRecord& scratch_threat_changes() { return scratch_threat_changes_; }

  private:
    template <bool Record>
    void make_move_with(PackedMove m, StateInfo& new_state, bool gives_check,
                        PieceChangeRecord& piece_changes, ThreatChangeRecord* threat_changes,
                        const TranspositionTable* table, const NumaNodeHistoryTables* histories);
    void add_castling_right(Colour c, Square rook_square);
    void move_piece(Square from, Square to);
    Bitboard attacks_of_piece(Piece p, Square s, Bitboard occupied) const;
    Bitboard stepping_attackers(Square s) const;
    bool en_passant_keeps_king_safe(Colour capturer, Square capturer_square, Square ep,
                                    Square double_step_to) const;

    std::array<Piece, 64> board_;
    std::array<Bitboard, 8> type_sets_;
    std::array<Bitboard, 2> colour_sets_;
    std::array<std::int32_t, 16> piece_counts_;
    std::array<std::int32_t, 64> castling_masks_;
    std::array<Square, 16> castling_rook_square_;
    std::array<Bitboard, 16> castling_path_;
    StateInfo* state_;
    int game_ply_;
    Colour side_to_move_;
    bool chess960_;
    PieceChangeRecord scratch_piece_changes_;
    ThreatChangeRecord scratch_threat_changes_;
};

inline void Position::put_piece(Piece p, Square s) {
    board_[s] = p;
    const Bitboard b = square_bb(s);
    type_sets_[0] |= b;
    type_sets_[type_of(p)] |= b;
    colour_sets_[colour_of(p)] |= b;
    ++piece_counts_[p];
    ++piece_counts_[colour_of(p) * 8];
}

inline void Position::remove_piece(Square s) {
    const Piece p = board_[s];
    const Bitboard b = square_bb(s);
    type_sets_[0] ^= b;
    type_sets_[type_of(p)] ^= b;
    colour_sets_[colour_of(p)] ^= b;
    board_[s] = no_piece;
    --piece_counts_[p];
    --piece_counts_[colour_of(p) * 8];
}

inline void Position::move_piece(Square from, Square to) {
    const Piece p = board_[from];
    const Bitboard b = square_bb(from) | square_bb(to);
    type_sets_[0] ^= b;
    type_sets_[type_of(p)] ^= b;
    colour_sets_[colour_of(p)] ^= b;
    board_[from] = no_piece;
    board_[to] = p;
}

inline void Position::compute_pins(Colour c) {
    StateInfo& st = *state_;
    st.king_blockers[c] = 0;
    st.pinning_pieces[~c] = 0;
    if (!pieces(c, king)) return;
    const Square k = king_square(c);
    const Bitboard snipers = ((empty_board_attacks[rook][k] & pieces(queen, rook)) |
                              (empty_board_attacks[bishop][k] & pieces(queen, bishop))) &
                             pieces(~c);
    const Bitboard occupancy = pieces() ^ snipers;
    for (Bitboard b = snipers; b;) {
        const Square s = pop_lsb(b);
        const Bitboard between = between_mask[k][s] & occupancy;
        if (between && !more_than_one(between)) {
            st.king_blockers[c] |= between;
            if (between & pieces(c)) st.pinning_pieces[~c] |= square_bb(s);
        }
    }
}

inline void Position::compute_check_info() {
    compute_pins(white);
    compute_pins(black);
    StateInfo& st = *state_;
    const Colour them = ~side_to_move_;
    if (!pieces(them, king)) {
        st.check_squares.fill(0);
        return;
    }
    const Square k = king_square(them);
    st.check_squares[pawn] = pawn_attacks(them, k);
    st.check_squares[knight] = knight_steps(k);
    st.check_squares[bishop] = bishop_attacks(k, pieces());
    st.check_squares[rook] = rook_attacks(k, pieces());
    st.check_squares[queen] = st.check_squares[bishop] | st.check_squares[rook];
    st.check_squares[king] = 0;
}

inline bool Position::is_attacked_by(Square s, Bitboard occupied, Colour c) const {
    return (knight_steps(s) & pieces(c, knight)) || (pawn_attacks(~c, s) & pieces(c, pawn)) ||
           (king_steps(s) & pieces(c, king)) ||
           ((empty_board_attacks[rook][s] & pieces(c, rook, queen)) &&
            (rook_attacks(s, occupied) & pieces(c, rook, queen))) ||
           ((empty_board_attacks[bishop][s] & pieces(c, bishop, queen)) &&
            (bishop_attacks(s, occupied) & pieces(c, bishop, queen)));
}

// The position as a text diagram with its FEN, key and checkers.
std::ostream& print_position_board(std::ostream& out, const Position& pos);

}  // namespace kelno
