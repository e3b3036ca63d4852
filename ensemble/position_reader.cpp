#include "ensemble/position_reader.h"

#include <cctype>
#include <cstring>

#include "ensemble/text.h"

namespace brisel::ensemble {

namespace {

constexpr int kMaxWords = 1399;
constexpr std::size_t kFieldRoom = 100;  // a FEN field keeps at most 99 characters

void set_start_position(RulesBoard& b) {
    static const int back[8] = {4, 2, 3, 5, 6, 3, 2, 4};
    for (int i = 0; i < 64; ++i) b.squares[i] = 0;
    for (int f = 0; f < 8; ++f) {
        b.squares[f] = static_cast<std::int8_t>(back[f]);
        b.squares[8 + f] = 1;
        b.squares[48 + f] = -1;
        b.squares[56 + f] = static_cast<std::int8_t>(-back[f]);
    }
    b.side = 1;
    b.castling = 15;
    b.ep_square = -1;
}

// The placement field onto an empty board. False when it cannot be read.
bool read_placement(const char* field, RulesBoard& b) {
    static const char kPieces[] = "PNBRQK";
    int rank = 7, file = 0;
    for (const char* p = field; *p != '\0'; ++p) {
        char c = *p;
        if (c == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;  // a rank of more than eight squares
            continue;
        }
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const char* found = upper != '\0' ? std::strchr(kPieces, upper) : nullptr;
        if (found == nullptr || file > 7 || rank < 0) return false;
        int code = static_cast<int>(found - kPieces) + 1;
        b.squares[rank * 8 + file] = static_cast<std::int8_t>(upper == c ? code : -code);
        ++file;
    }
    return true;
}

// Castling rights whose king and rook are not on their squares are dropped, and an
// en-passant square that no pawn can just have passed over is none: both would make the
// rules board play moves of pieces that are not there.
void drop_impossible_rights(RulesBoard& b) {
    struct Right {
        int bit, king_square, rook_square, king;
    } rights[] = {{1, 4, 7, 6}, {2, 4, 0, 6}, {4, 60, 63, -6}, {8, 60, 56, -6}};
    for (const Right& r : rights) {
        int rook = r.king > 0 ? 4 : -4;
        if (b.squares[r.king_square] != r.king || b.squares[r.rook_square] != rook) b.castling &= ~r.bit;
    }
    if (b.ep_square >= 0) {
        // White to move: the square is on rank 6 with a black pawn in front of it (rank 5).
        int rank = b.ep_square / 8;
        int pawn_square = b.side == 1 ? b.ep_square - 8 : b.ep_square + 8;
        int pawn = b.side == 1 ? -1 : 1;
        bool possible =
            rank == (b.side == 1 ? 5 : 2) && b.squares[b.ep_square] == 0 && b.squares[pawn_square] == pawn;
        if (!possible) b.ep_square = -1;
    }
}

// A board the rules cannot play on: not exactly one king per side, a pawn on the first or
// last rank, or the side that just moved left in check.
const char* impossible_board(const RulesBoard& b) {
    int white_kings = 0, black_kings = 0, black_king = -1, white_king = -1;
    for (int sq = 0; sq < 64; ++sq) {
        int piece = b.squares[sq];
        if (piece == 6) ++white_kings, white_king = sq;
        if (piece == -6) ++black_kings, black_king = sq;
        if ((piece == 1 || piece == -1) && (sq < 8 || sq >= 56))
            return "pion sur la premiere ou la derniere rangee";
    }
    if (white_kings != 1 || black_kings != 1) return "nombre de rois impossible";
    int other_king = b.side == 1 ? black_king : white_king;
    if (square_attacked(b, other_king, b.side)) return "le camp qui ne joue pas est en echec";
    return nullptr;
}

// Appends word and a blank to text (room bytes). False when it does not fit.
bool append_word(char* text, std::size_t room, const char* word) {
    std::size_t used = std::strlen(text);
    std::size_t n = std::strlen(word);
    if (used + n + 1 >= room) return false;
    std::memcpy(text + used, word, n);
    text[used + n] = ' ';
    text[used + n + 1] = '\0';
    return true;
}

}  // namespace

int ens_read_position(const char* line, GoState& g, const char** refusal) {
    *refusal = nullptr;
    set_start_position(g.board);
    copy_cut(g.position_text, sizeof g.position_text, "startpos");
    std::memset(g.moves_text, 0, sizeof g.moves_text);
    g.root_count = 0;

    char copy[16384];
    copy_cut(copy, sizeof copy, line);
    char* words[kMaxWords];
    int n = split_words(copy, " ", words, kMaxWords);

    int next = 2;  // where the search for "moves" begins
    if (n >= 2 && std::strcmp(words[1], "fen") == 0) {
        g.position_text[0] = '\0';
        char fields[6][kFieldRoom] = {};
        int field_count = 0;
        int i = 2;
        while (i < n && field_count < 6 && std::strcmp(words[i], "moves") != 0) {
            if (!copy_whole(fields[field_count], kFieldRoom, words[i])) {
                *refusal = "champ FEN de plus de 99 caracteres";
                return 0;
            }
            if (!append_word(g.position_text, sizeof g.position_text, words[i])) {
                *refusal = "texte FEN de plus de 199 caracteres";
                return 0;
            }
            ++field_count;
            ++i;
        }
        if (field_count == 0) return 0;
        g.position_text[std::strlen(g.position_text) - 1] = '\0';
        RulesBoard& b = g.board;
        for (int sq = 0; sq < 64; ++sq) b.squares[sq] = 0;
        b.side = 1;
        b.castling = 0;
        b.ep_square = -1;
        if (!read_placement(fields[0], b)) return 0;
        if (field_count >= 2 && fields[1][0] == 'b') b.side = 0;
        if (field_count >= 3) {
            if (std::strchr(fields[2], 'K')) b.castling |= 1;
            if (std::strchr(fields[2], 'Q')) b.castling |= 2;
            if (std::strchr(fields[2], 'k')) b.castling |= 4;
            if (std::strchr(fields[2], 'q')) b.castling |= 8;
        }
        if (field_count >= 4) {
            const char* ep = fields[3];
            if (ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8')
                b.ep_square = (ep[0] - 'a') + 8 * (ep[1] - '1');
        }
        bool has_white_king = false, has_black_king = false;
        for (int sq = 0; sq < 64; ++sq) {
            has_white_king |= b.squares[sq] == 6;
            has_black_king |= b.squares[sq] == -6;
        }
        if (!has_white_king || !has_black_king) return 0;
        if (const char* why = impossible_board(b)) {
            *refusal = why;
            return 0;
        }
        drop_impossible_rights(b);
        next = i;
    }
    int moves_at = -1;
    for (int i = next; i < n; ++i) {
        if (std::strcmp(words[i], "moves") == 0) {
            moves_at = i;
            break;
        }
    }
    if (moves_at >= 0) {
        for (int i = moves_at + 1; i < n; ++i) {
            RulesMove move{};
            if (!find_move(g.board, words[i], &move)) return 0;
            make_move(g.board, move);
            if (!append_word(g.moves_text, sizeof g.moves_text, words[i])) {
                *refusal = "liste de coups trop longue";
                return 0;
            }
        }
    }
    g.root_count = generate_moves(g.board, g.root_moves);
    return g.root_count;
}

}  // namespace brisel::ensemble
