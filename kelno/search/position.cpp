// Position set-up: FEN text in and out, the material-code position, and the computation
// of a state's derived fields from the board.
#include "kelno/search/position.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "kelno/search/tablebase.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace {

// std::isspace is undefined for negative values other than EOF, hence the cast for chars above
// 127.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads a decimal number after white space; a missing number reads as 0. Values are
// kept within 0 .. 1,000,000 so that later counting cannot overflow.
int read_counter(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_space(text[at])) ++at;
    // The digits after a minus sign are still consumed, so the next counter starts reading at the
    // right place; only the result becomes 0.
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Clamping at each digit keeps the product small however long the digit run is.
        value = std::min<long long>(value * 10 + (text[at] - '0'), 1'000'000);
        ++at;
    }
    return negative ? 0 : int(value);
}

}  // namespace

// The order of the fields matters: castling rights are checked against the placed pieces, the en
// passant square against the pieces and the side to move, and compute_state needs all of them. The
// position keeps the state pointer, so the record must outlive its use here.
Position& Position::set_from_fen(std::string_view fen, bool chess960, StateInfo* state) {
    board_.fill(no_piece);
    type_sets_.fill(0);
    colour_sets_.fill(0);
    piece_counts_.fill(0);
    castling_masks_.fill(0);
    castling_rook_square_.fill(0);
    castling_path_.fill(0);
    game_ply_ = 0;
    side_to_move_ = white;
    chess960_ = false;
    scratch_piece_changes_ = {};
    scratch_threat_changes_ = {};
    std::memset(static_cast<void*>(state), 0, sizeof(StateInfo));
    state_ = state;

    std::size_t at = 0;
    // 1. Placement, from a8 on. Squares outside the board are never written.
    int sq = 56;
    for (; at < fen.size() && !is_space(fen[at]); ++at) {
        const char c = fen[at];
        if (c >= '0' && c <= '9') {
            sq += c - '0';
        } else if (c == '/') {
            // After a full rank sq is one past the h-file, so 16 back is the a-file of the rank
            // below: 56 + 8 = 64, and 64 - 16 = 48, which is a7.
            sq -= 16;
        } else if (const char* p = std::strchr(piece_letters, c); p && c != ' ' && c != '\0') {
            // An overlong rank can run onto squares already filled. put_piece does not take the
            // old piece out of the sets and counts, so an occupied square is skipped.
            if (sq >= 0 && sq < 64 && board_[sq] == no_piece) put_piece(Piece(p - piece_letters), Square(sq));
            ++sq;
        }
    }

    // 2. Side to move, then the separating blank.
    if (at < fen.size()) ++at;  // the blank after the placement
    // Any character other than 'w' means Black.
    if (at < fen.size()) side_to_move_ = fen[at++] == 'w' ? white : black;
    if (at < fen.size()) ++at;

    // 3. Castling rights.
    for (; at < fen.size() && !is_space(fen[at]); ++at) {
        const char raw = fen[at];
        const Colour c = std::islower(static_cast<unsigned char>(raw)) ? black : white;
        const char token = char(std::toupper(static_cast<unsigned char>(raw)));
        const int home = c == white ? 0 : 7;
        Square rook_square = no_square;
        if (token == 'K') {
            // The scan runs inwards from the h-file and stops at the first rook, so 'K' means the
            // rook nearest the h-file; 'Q' does the same from the a-file.
            for (int f = 7; f >= 0 && rook_square == no_square; --f)
                if (board_[make_square(f, home)] == make_piece(c, rook)) rook_square = make_square(f, home);
        } else if (token == 'Q') {
            for (int f = 0; f < 8 && rook_square == no_square; ++f)
                if (board_[make_square(f, home)] == make_piece(c, rook)) rook_square = make_square(f, home);
        } else if (token >= 'A' && token <= 'H') {
            // A file letter names the rook directly, which is the form to_fen writes for Chess960.
            rook_square = make_square(token - 'A', home);
        } else {
            continue;
        }
        // A letter grants nothing unless the colour's king stands on its home rank and one
        // of its rooks on the named square: castling must never move a piece that is absent.
        if (rook_square != no_square && board_[rook_square] == make_piece(c, rook) &&
            (pieces(c, king) & rank_bb(home)))
            add_castling_right(c, rook_square);
    }

    // 4. En passant square, kept only when a capture onto it is possible.
    state_->ep_square = no_square;
    if (at < fen.size()) ++at;  // the blank before the field
    if (at < fen.size()) {
        // For "-" only this one character is consumed, which leaves the blank before the counters
        // to read_counter.
        const char file_char = fen[at++];
        if (file_char >= 'a' && file_char <= 'h' && at < fen.size()) {
            const char rank_char = fen[at++];
            const Colour us = side_to_move_, them = ~us;
            // The square must lie behind a double step by the other side: rank 6 when White is to
            // move, rank 3 when Black is.
            if (rank_char == (us == white ? '6' : '3')) {
                const Square ep = make_square(file_char - 'a', us == white ? 5 : 2);
                const Square pushed = us == white ? Square(ep - 8) : Square(ep + 8);
                const Square origin = us == white ? Square(ep + 8) : Square(ep - 8);
                // With White to move and "e6", ep is 44, the pushed pawn must stand on 36 (e5),
                // and both 44 and 52 (e7) must be empty. A white pawn must also attack e6.
                // Dropping the square otherwise keeps it out of the position key, so the same
                // placement does not hash in two ways.
                if ((pawn_attacks(them, ep) & pieces(us, pawn)) && (pieces(them, pawn) & square_bb(pushed)) &&
                    !(pieces() & (square_bb(ep) | square_bb(origin))))
                    state_->ep_square = ep;
            }
        }
    }

    // 5. Counters.
    state_->halfmove_clock = read_counter(fen, at);
    const int fullmove = read_counter(fen, at);
    // Plies count from 0: full move 10 with Black to move gives 2 * 9 + 1 = 19. The max makes a
    // full move of 0 count like 1.
    game_ply_ = std::max(2 * (fullmove - 1), 0) + (side_to_move_ == black ? 1 : 0);

    // Variant flag and the derived state.
    chess960_ = chess960;
    compute_state();
    return *this;
}

// Records a right in the state and in the per-square tables. Needs the king on its home rank, as
// set_from_fen checks, because comparing king and rook squares decides the wing.
void Position::add_castling_right(Colour c, Square rook_square) {
    const Square k = king_square(c);
    const bool king_side = k < rook_square;
    const int right = c == white ? (king_side ? white_king_side : white_queen_side)
                                 : (king_side ? black_king_side : black_queen_side);
    state_->castling_rights |= right;
    // The king's square gathers the bits of both wings and a rook's square only its own, so a move
    // touching a square finds the rights it ends by one lookup.
    castling_masks_[k] |= right;
    castling_masks_[rook_square] |= right;
    castling_rook_square_[right] = rook_square;
    const int home = c == white ? 0 : 7;
    const Square king_target = make_square(king_side ? 6 : 2, home);
    const Square rook_target = make_square(king_side ? 5 : 3, home);
    // For a king on e1 and a rook on h1 the path is f1 and g1. The two starting squares are taken
    // out because in Chess960 one piece may stand on the other's way, and neither may block the
    // castling itself.
    castling_path_[right] = (between_mask[rook_square][rook_target] | between_mask[k][king_target]) &
                            ~(square_bb(k) | square_bb(rook_square));
}

std::string Position::to_fen() const {
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const Piece p = board_[make_square(f, r)];
            if (p == no_piece) {
                ++empty;
                continue;
            }
            // A run of empty squares is written only when a piece or the end of the rank closes
            // it.
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += piece_letters[p];
        }
        if (empty) fen += char('0' + empty);
        if (r > 0) fen += '/';
    }
    fen += side_to_move_ == white ? " w " : " b ";
    const int rights = state_->castling_rights;
    for (int right : {white_king_side, white_queen_side, black_king_side, black_queen_side}) {
        if (!(rights & right)) continue;
        // With Chess960 the rook's file is written instead of a wing letter, since the rook may
        // start on various files; set_from_fen reads both forms.
        if (chess960_) {
            const char file_char = char('a' + file_of(castling_rook_square_[right]));
            fen += right <= white_queen_side ? char(std::toupper(file_char)) : file_char;
        } else {
            fen += "KQkq"[right == 1 ? 0 : right == 2 ? 1 : right == 4 ? 2 : 3];
        }
    }
    if (!rights) fen += '-';
    fen += ' ';
    fen += state_->ep_square == no_square ? std::string("-") : square_to_text(state_->ep_square);
    fen += ' ';
    // Reverses the ply formula of set_from_fen: ply 19 with Black to move gives 1 + 18 / 2 = 10.
    fen += std::to_string(state_->halfmove_clock) + " " +
           std::to_string(1 + (game_ply_ - (side_to_move_ == black ? 1 : 0)) / 2);
    return fen;
}

// For "KRvK" the strong side is "KR" and the weak side "K"; with White strong the text becomes
// "8/k7/8/8/8/8/KR6/8 w - - 0 10". The 'v' may be left out, as the second 'K' also ends the strong
// side. Ranks 7 and 2 keep pawns off the end ranks, and White is to move whichever side is strong.
Position& Position::set_from_material_code(std::string_view code, Colour c, StateInfo* state) {
    const std::size_t second_king = code.find('K', 1);
    std::string weak(second_king == std::string_view::npos ? std::string_view() : code.substr(second_king));
    std::string strong(code.substr(0, std::min(code.find('v'), second_king)));
    std::string& lowered = c == white ? weak : strong;
    lowered = lower_cased(lowered);
    // The digit fills the rank up to eight files; a side of eight pieces gets none.
    auto rank_text = [](const std::string& side) {
        return side + (side.size() < 8 ? std::string(1, char('0' + 8 - side.size())) : std::string());
    };
    const std::string fen = "8/" + rank_text(weak) + "/8/8/8/8/" + rank_text(strong) + "/8 w - - 0 10";
    return set_from_fen(fen, false, state);
}

// Rebuilds the keys, material, checkers and pins from the board alone, except that castling_rights
// and ep_square are inputs and must be set before the call.
void Position::compute_state() {
    StateInfo& st = *state_;
    st.pawn_key = no_pawns_key;
    st.position_key = st.minor_piece_key = 0;
    st.non_pawn_key = {0, 0};
    st.non_pawn_material = {0, 0};

    const Colour us = side_to_move_;
    // A board without this king has no king square to look up, so it gets no checkers.
    st.checkers = pieces(us, king) ? attackers_of(king_square(us), pieces()) & pieces(~us) : 0;
    compute_check_info();

    for (Bitboard b = pieces(); b;) {
        const Square s = pop_lsb(b);
        const Piece p = board_[s];
        const std::uint64_t k = piece_square_keys[p][s];
        st.position_key ^= k;
        if (type_of(p) == pawn) {
            st.pawn_key ^= k;
        } else {
            st.non_pawn_key[colour_of(p)] ^= k;
            // Kings enter non_pawn_key but not non_pawn_material.
            if (type_of(p) != king) {
                st.non_pawn_material[colour_of(p)] += piece_value(p);
                if (type_of(p) == knight || type_of(p) == bishop) st.minor_piece_key ^= k;
            }
        }
    }
    if (st.ep_square != no_square) st.position_key ^= en_passant_keys[file_of(st.ep_square)];
    // Only Black to move adds side_key, so XORing it once more switches the side, as
    // table_key_after does.
    if (us == black) st.position_key ^= side_key;
    st.position_key ^= castling_keys[st.castling_rights];
    st.material_key = material_key_of_counts(piece_counts_);
}

// The key depends on the counts alone, not on the squares: the first copy of a piece uses entry 8,
// the second entry 9, and so on. Starting at 8 passes over entries 0 to 7, which are zero for
// black pawns and would leave those pawns uncounted.
std::uint64_t Position::material_key_of_counts(const std::array<std::int32_t, 16>& counts) {
    std::uint64_t key = 0;
    for (Piece p : all_pieces)
        for (int i = 0; i < counts[p] && 8 + i < 64; ++i) key ^= piece_square_keys[p][8 + i];
    return key;
}

bool Position::material_key_is_consistent() const {
    return material_key_of_counts(piece_counts_) == state_->material_key;
}

// Looks outwards from s: a white pawn on s would attack just the squares from which a black pawn
// attacks s, hence the crossed colours. Attackers of both colours are returned, so compute_state
// masks the result. Passing occupied separately lets a caller ask about a changed board.
Bitboard Position::attackers_of(Square s, Bitboard occupied) const {
    return (pawn_attacks(white, s) & pieces(black, pawn)) | (pawn_attacks(black, s) & pieces(white, pawn)) |
           (knight_steps(s) & pieces(knight)) | (rook_attacks(s, occupied) & pieces(rook, queen)) |
           (bishop_attacks(s, occupied) & pieces(bishop, queen)) | (king_steps(s) & pieces(king));
}

namespace {

// Clocks 14 to 21 share one altered key, 22 to 29 the next. The added constant makes even the
// first group, where the quotient is 0, differ from the plain key.
std::uint64_t table_key_at_clock(std::uint64_t key, int clock) {
    if (clock < 14) return key;
    return key ^ (std::uint64_t((clock - 14) / 8) * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL);
}

}  // namespace

std::uint64_t Position::table_key(std::uint64_t key) const {
    return table_key_at_clock(key, state_->halfmove_clock);
}

// Must run while m is still unmade, because it reads the moving and the captured piece from the
// board.
std::uint64_t Position::table_key_after(PackedMove m) const {
    const Square from = m.from(), to = m.to();
    const Piece p = board_[from], captured = board_[to];
    std::uint64_t k = state_->position_key ^ side_key ^ piece_square_keys[p][from] ^ piece_square_keys[p][to];
    if (captured) k ^= piece_square_keys[captured][to];
    if (state_->ep_square != no_square) k ^= en_passant_keys[file_of(state_->ep_square)];
    const int rights = state_->castling_rights;
    // Old rights are XORed out and the remaining ones in. With rights 15 and a white king leaving
    // a square of mask 3, castling_keys[15] is exchanged for castling_keys[12].
    if (rights && (castling_masks_[from] | castling_masks_[to]))
        k ^= castling_keys[rights] ^ castling_keys[rights & ~(castling_masks_[from] | castling_masks_[to])];
    // A capture or pawn move restarts the clock, which leaves the key unaltered; a quiet move from
    // clock 13 reaches 14 and gets the first altered key.
    const bool resets_clock = captured || type_of(p) == pawn;
    return table_key_at_clock(k, resets_clock ? 0 : state_->halfmove_clock + 1);
}

TablebaseBoardLines tablebase_board_lines = nullptr;

std::ostream& print_position_board(std::ostream& out, const Position& pos) {
    out << "\n +---+---+---+---+---+---+---+---+\n";
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) out << " | " << piece_letters[pos.piece_on(make_square(f, r))];
        out << " | " << (r + 1) << "\n +---+---+---+---+---+---+---+---+\n";
    }
    // The key shown is the clock-adjusted table key, not the raw position key. It is padded to 16
    // hex digits, then the stream is set back to decimal, lower case and blank fill.
    out << "   a   b   c   d   e   f   g   h\n"
        << "\nFen: " << pos.to_fen() << "\nKey: " << std::hex << std::uppercase << std::setfill('0')
        << std::setw(16) << pos.table_key(pos.key()) << std::setfill(' ') << std::nouppercase << std::dec
        << "\nCheckers: ";
    for (Bitboard b = pos.checkers(); b;) out << square_to_text(pop_lsb(b)) << " ";
    // The tablebase lines belong to the engine shell's tablebase code, which installs them.
    if (tablebase_board_lines) tablebase_board_lines(out, pos);
    return out;
}

}  // namespace kelno
