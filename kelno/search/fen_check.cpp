#include "kelno/search/fen_check.h"

#include <cstring>
#include <vector>

#include "kelno/search/position.h"

namespace kelno {

namespace {

FenCheck refuse(const std::string& reason) { return {false, "FEN refusee : " + reason}; }

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        if (at > start) fields.push_back(text.substr(start, at - start));
    }
    return fields;
}

bool is_counter(std::string_view field) {
    if (field.empty() || field.size() > 6) return false;
    for (char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads the placement into a board; returns an empty text or the reason for refusal.
std::string read_placement(std::string_view field, Piece (&board)[64]) {
    int rank = 7, file = 0;
    for (char c : field) {
        if (c == '/') {
            if (file != 8)
                return "rangee " + std::to_string(rank + 1) + " de " + std::to_string(file) + " cases";
            if (--rank < 0) return "plus de 8 rangees";
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "rangee " + std::to_string(rank + 1) + " de plus de 8 cases";
        } else if (const char* p = std::strchr(piece_letters, c); p && c != ' ' && c != '\0') {
            if (file >= 8) return "rangee " + std::to_string(rank + 1) + " de plus de 8 cases";
            board[make_square(file++, rank)] = Piece(p - piece_letters);
        } else {
            return std::string("caractere '") + c + "' dans le placement";
        }
    }
    if (rank != 0 || file != 8) return "placement incomplet (8 rangees de 8 cases attendues)";
    return {};
}

// The castling letters: each names a rook of its colour on the home rank, with the king on
// that rank; in standard chess the king on e1/e8 and the rook in its corner.
std::string check_castling(std::string_view field, const Piece (&board)[64], bool chess960) {
    if (field == "-") return {};
    int granted = 0;
    for (char raw : field) {
        const bool is_black = raw >= 'a' && raw <= 'z';
        const Colour c = is_black ? black : white;
        const char token = is_black ? char(raw - 'a' + 'A') : raw;
        const int home = c == white ? 0 : 7;
        const std::string letter(1, raw);
        int king_file = -1;
        for (int f = 0; f < 8; ++f)
            if (board[make_square(f, home)] == make_piece(c, king)) king_file = f;
        if (token != 'K' && token != 'Q' && (token < 'A' || token > 'H'))
            return "lettre de roque '" + letter + "' inconnue";
        if (king_file < 0) return "roque '" + letter + "' sans roi sur sa rangee de depart";
        int rook_file = -1;
        if (token == 'K') {
            for (int f = 7; f > king_file && rook_file < 0; --f)
                if (board[make_square(f, home)] == make_piece(c, rook)) rook_file = f;
        } else if (token == 'Q') {
            for (int f = 0; f < king_file && rook_file < 0; ++f)
                if (board[make_square(f, home)] == make_piece(c, rook)) rook_file = f;
        } else if (board[make_square(token - 'A', home)] == make_piece(c, rook) && token - 'A' != king_file) {
            rook_file = token - 'A';
        }
        if (rook_file < 0) return "roque '" + letter + "' sans sa tour";
        if (!chess960 && (king_file != 4 || (rook_file != 0 && rook_file != 7)))
            return "roque '" + letter + "' sans roi et tour sur leurs cases de depart";
        const int right = (c == white ? 1 : 4) << (rook_file < king_file ? 1 : 0);
        if (granted & right) return "roque '" + letter + "' donne deux fois";
        granted |= right;
    }
    return {};
}

std::string check_en_passant(std::string_view field, const Piece (&board)[64], Colour us) {
    if (field == "-") return {};
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || (field[1] != '3' && field[1] != '6'))
        return "case en passant '" + std::string(field) + "' invalide";
    const std::string name(field);
    if (field[1] != (us == white ? '6' : '3')) return "case en passant " + name + " impossible avec ce trait";
    const int f = field[0] - 'a';
    const Colour them = ~us;
    const int ep_rank = us == white ? 5 : 2;
    const int pawn_rank = us == white ? 4 : 3;
    const int origin_rank = us == white ? 6 : 1;
    if (board[make_square(f, pawn_rank)] != make_piece(them, pawn))
        return "case en passant " + name + " sans le pion qui vient d'avancer de deux cases";
    if (board[make_square(f, ep_rank)] != no_piece || board[make_square(f, origin_rank)] != no_piece)
        return "case en passant " + name + " : cases du double pas occupees";
    return {};
}

}  // namespace

FenCheck check_fen(std::string_view fen, bool chess960) {
    const std::vector<std::string_view> fields = split_fields(fen);
    if (fields.size() < 4 || fields.size() > 6)
        return refuse(std::to_string(fields.size()) + " champs (4 a 6 attendus)");

    Piece board[64] = {};
    if (std::string why = read_placement(fields[0], board); !why.empty()) return refuse(why);

    if (fields[1] != "w" && fields[1] != "b")
        return refuse("trait '" + std::string(fields[1]) + "' (w ou b attendu)");
    const Colour us = fields[1] == "w" ? white : black;

    int kings[2] = {0, 0}, total = 0;
    for (int s = 0; s < 64; ++s) {
        const Piece p = board[s];
        if (p == no_piece) continue;
        ++total;
        if (type_of(p) == king) ++kings[colour_of(p)];
        if (type_of(p) == pawn && (rank_of(Square(s)) == 0 || rank_of(Square(s)) == 7))
            return refuse("pion sur la rangee " + std::to_string(rank_of(Square(s)) + 1));
    }
    if (kings[white] != 1 || kings[black] != 1)
        return refuse("il faut un roi par camp (blancs " + std::to_string(kings[white]) + ", noirs " +
                      std::to_string(kings[black]) + ")");
    if (total > 32) return refuse(std::to_string(total) + " pieces (32 au plus)");

    if (std::string why = check_castling(fields[2], board, chess960); !why.empty()) return refuse(why);
    if (std::string why = check_en_passant(fields[3], board, us); !why.empty()) return refuse(why);
    for (std::size_t i = 4; i < fields.size(); ++i)
        if (!is_counter(fields[i])) return refuse("compteur '" + std::string(fields[i]) + "' invalide");

    // The side that has just moved cannot have left its king in check.
    StateInfo st;
    Position pos;
    pos.set_from_fen(fen, chess960, &st);
    const Colour them = ~us;
    if (pos.attackers_of(pos.king_square(them), pos.pieces()) & pos.pieces(us))
        return refuse(std::string("le camp qui n'a pas le trait (") + (them == white ? "blancs" : "noirs") +
                      ") est en echec");
    return {true, {}};
}

}  // namespace kelno
