// The FEN door check, on a board of its own (squares a1 = 0 .. h8 = 63, piece codes of
// rules.h), so that it relies on nothing the text has not yet proved.
#include "toolkit/fen_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/rules.h"

namespace toolkit {

namespace {

constexpr int max_fields = 7;  // one more than allowed, to count a seventh
constexpr int field_room = 100;

[[gnu::format(printf, 2, 3)]] int refuse(FenVerdict* verdict, const char* format, ...) {
    std::memcpy(verdict->reason, "FEN refusee : ", 15);
    const std::size_t used = std::strlen(verdict->reason);
    va_list values;
    va_start(values, format);
    std::vsnprintf(verdict->reason + used, sizeof verdict->reason - used, format, values);
    va_end(values);
    verdict->accepted = 0;
    return 0;
}

// Splits at blanks and tabs; fields beyond max_fields are counted, not kept. A field too
// long for its room sets *too_long (no FEN field is that long).
int split_fields(const char* text, char fields[max_fields][field_room], bool* too_long) {
    int count = 0;
    *too_long = false;
    const char* c = text;
    for (;;) {
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == '\0') return count;
        int length = 0;
        while (*c != '\0' && *c != ' ' && *c != '\t') {
            if (length >= field_room - 1) *too_long = true;
            if (count < max_fields && length < field_room - 1) fields[count][length] = *c;
            ++length;
            ++c;
        }
        if (length > field_room - 1) length = field_room - 1;
        if (count < max_fields) fields[count][length] = '\0';
        ++count;
    }
}

int piece_code(char c) {
    static constexpr char letters[] = "PNBRQK";
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const char* found = upper != '\0' ? std::strchr(letters, upper) : nullptr;
    if (found == nullptr) return 0;
    const int code = static_cast<int>(found - letters) + 1;
    return upper == c ? code : -code;
}

// The placement into board; 0 with the verdict set when it is not 8 ranks of 8 squares.
int read_placement(const char* field, RulesBoard* board, FenVerdict* verdict) {
    int rank = 7, file = 0;
    for (const char* p = field; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '/') {
            if (file != 8) return refuse(verdict, "rangee %d de %d cases", rank + 1, file);
            if (--rank < 0) return refuse(verdict, "plus de 8 rangees");
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return refuse(verdict, "rangee %d de plus de 8 cases", rank + 1);
        } else if (const int code = piece_code(c); code != 0) {
            if (file >= 8) return refuse(verdict, "rangee %d de plus de 8 cases", rank + 1);
            board->squares[rank * 8 + file++] = static_cast<std::int8_t>(code);
        } else if (static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F) {
            return refuse(verdict, "caractere '%c' dans le placement", c);
        } else {
            return refuse(verdict, "octet 0x%02X dans le placement", static_cast<unsigned char>(c));
        }
    }
    if (rank != 0 || file != 8)
        return refuse(verdict, "placement incomplet (8 rangees de 8 cases attendues)");
    return 1;
}

int check_material(const RulesBoard& board, FenVerdict* verdict) {
    int kings[2] = {0, 0}, total = 0;  // [0] Black, [1] White
    for (int square = 0; square < 64; ++square) {
        const int code = board.squares[square];
        if (code == 0) continue;
        ++total;
        if (code == king || code == -king) ++kings[code > 0 ? 1 : 0];
        if ((code == pawn || code == -pawn) && (square < 8 || square >= 56))
            return refuse(verdict, "pion sur la rangee %d", square / 8 + 1);
    }
    if (kings[1] != 1 || kings[0] != 1)
        return refuse(verdict, "il faut un roi par camp (blancs %d, noirs %d)", kings[1], kings[0]);
    if (total > 32) return refuse(verdict, "%d pieces (32 au plus)", total);
    return 1;
}

// What a castling field grants: the letters kept, in the form `fen` writes them, and the
// journal text of those left out.
struct Castling {
    char kept[16] = {};
    int kept_length = 0;
    char dropped[180] = {};
};

void drop_right(Castling* castling, char letter, const char* why) {
    const std::size_t used = std::strlen(castling->dropped);
    std::snprintf(castling->dropped + used, sizeof castling->dropped - used, "%sroque '%c' ignore (%s)",
                  used > 0 ? ", " : "", letter, why);
}

// Each castling letter names a rook of its colour on the home rank, with the king on that
// rank; in standard chess the king on e1/e8 and the rook in its corner. A letter whose
// king or rook is not there is left out; a letter that is no castling letter, or a right
// named twice, refuses the FEN.
int check_castling(const char* field, const RulesBoard& board, bool chess960, Castling* castling,
                   FenVerdict* verdict) {
    if (std::strcmp(field, "-") == 0) return 1;
    // A letter given twice is a mistake in the text, whatever the board: it is refused
    // before any right is looked at, so that dropping an unusable right cannot hide it.
    for (const char* p = field; *p != '\0'; ++p)
        if (std::memchr(field, *p, static_cast<std::size_t>(p - field)) != nullptr)
            return refuse(verdict, "roque '%c' donne deux fois", *p);
    int granted = 0;
    for (const char* p = field; *p != '\0'; ++p) {
        const char raw = *p;
        const bool black = raw >= 'a' && raw <= 'z';
        const int sign = black ? -1 : 1;
        const char token = black ? static_cast<char>(raw - 'a' + 'A') : raw;
        const int home = black ? 56 : 0;
        if (token != 'K' && token != 'Q' && (token < 'A' || token > 'H'))
            return refuse(verdict, "lettre de roque '%c' inconnue", raw);
        int king_file = -1;
        for (int f = 0; f < 8; ++f)
            if (board.squares[home + f] == king * sign) king_file = f;
        if (king_file < 0) {
            drop_right(castling, raw, "sans roi sur sa rangee de depart");
            continue;
        }
        int rook_file = -1;
        if (token == 'K') {
            for (int f = 7; f > king_file && rook_file < 0; --f)
                if (board.squares[home + f] == rook * sign) rook_file = f;
        } else if (token == 'Q') {
            for (int f = 0; f < king_file && rook_file < 0; ++f)
                if (board.squares[home + f] == rook * sign) rook_file = f;
        } else if (board.squares[home + token - 'A'] == rook * sign && token - 'A' != king_file) {
            rook_file = token - 'A';
        }
        if (rook_file < 0) {
            drop_right(castling, raw, "sans sa tour");
            continue;
        }
        if (!chess960 && (king_file != 4 || (rook_file != 0 && rook_file != 7))) {
            drop_right(castling, raw, "sans roi et tour sur leurs cases de depart");
            continue;
        }
        const bool queen_side = rook_file < king_file;
        const int right = (black ? 4 : 1) << (queen_side ? 1 : 0);
        if (granted & right) return refuse(verdict, "roque '%c' donne deux fois", raw);
        granted |= right;
        char written = raw;
        if (!chess960) written = queen_side ? 'Q' : 'K';
        if (!chess960 && black) written = static_cast<char>(written - 'A' + 'a');
        castling->kept[castling->kept_length++] = written;
    }
    return 1;
}

int check_en_passant(const char* field, const RulesBoard& board, FenVerdict* verdict) {
    if (std::strcmp(field, "-") == 0) return 1;
    if (std::strlen(field) != 2 || field[0] < 'a' || field[0] > 'h' || (field[1] != '3' && field[1] != '6'))
        return refuse(verdict, "case en passant '%.20s' invalide", field);
    const bool white_to_move = board.side != 0;
    if (field[1] != (white_to_move ? '6' : '3'))
        return refuse(verdict, "case en passant %s impossible avec ce trait", field);
    const int file = field[0] - 'a';
    const int ep_rank = white_to_move ? 5 : 2, pawn_rank = white_to_move ? 4 : 3,
              origin_rank = white_to_move ? 6 : 1;
    const int their_pawn = white_to_move ? -pawn : pawn;
    if (board.squares[pawn_rank * 8 + file] != their_pawn)
        return refuse(verdict, "case en passant %s sans le pion qui vient d'avancer de deux cases", field);
    if (board.squares[ep_rank * 8 + file] != 0 || board.squares[origin_rank * 8 + file] != 0)
        return refuse(verdict, "case en passant %s : cases du double pas occupees", field);
    return 1;
}

bool is_counter(const char* field) {
    const std::size_t length = std::strlen(field);
    if (length == 0 || length > 6) return false;
    for (const char* p = field; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

int fen_check(const char* fen, bool chess960, FenVerdict* verdict) {
    *verdict = FenVerdict{};
    char fields[max_fields][field_room] = {};
    bool too_long = false;
    const int count = split_fields(fen != nullptr ? fen : "", fields, &too_long);
    if (count < 1 || count > 6) return refuse(verdict, "%d champs (1 a 6 attendus)", count);
    if (too_long) return refuse(verdict, "champ de plus de %d caracteres", field_room - 1);
    // The fields not given take their usual values.
    const char* side = count >= 2 ? fields[1] : "w";
    const char* castling_field = count >= 3 ? fields[2] : "-";
    const char* en_passant = count >= 4 ? fields[3] : "-";
    const char* half_moves = count >= 5 ? fields[4] : "0";
    const char* move_number = count >= 6 ? fields[5] : "1";

    RulesBoard board{};
    board.ep_square = -1;
    if (!read_placement(fields[0], &board, verdict)) return 0;
    // The side is one letter, not a word that begins with one.
    const bool one_letter = side[0] != '\0' && side[1] == '\0';
    if (one_letter && (side[0] == 'w' || side[0] == 'W'))
        board.side = 1;
    else if (one_letter && (side[0] == 'b' || side[0] == 'B'))
        board.side = 0;
    else
        return refuse(verdict, "trait '%.20s' (w ou b attendu)", side);
    if (!check_material(board, verdict)) return 0;
    Castling castling;
    if (!check_castling(castling_field, board, chess960, &castling, verdict)) return 0;
    if (!check_en_passant(en_passant, board, verdict)) return 0;
    if (!is_counter(half_moves)) return refuse(verdict, "compteur '%.20s' invalide", half_moves);
    if (!is_counter(move_number)) return refuse(verdict, "compteur '%.20s' invalide", move_number);

    // The side that has just moved cannot have left its king in check.
    const int their_king = board.side != 0 ? -king : king;
    int square = 0;
    while (board.squares[square] != their_king) ++square;
    if (rules_square_attacked(&board, square, board.side))
        return refuse(verdict, "le camp qui n'a pas le trait (%s) est en echec",
                      board.side != 0 ? "noirs" : "blancs");

    // Each part fits: every field has at most 99 characters, the kept rights at most four.
    std::snprintf(verdict->fen, sizeof verdict->fen, "%s %c %s %s %s %s", fields[0], board.side != 0 ? 'w' : 'b',
                  castling.kept_length > 0 ? castling.kept : "-", en_passant, half_moves, move_number);
    if (castling.dropped[0] != '\0')
        std::snprintf(verdict->note, sizeof verdict->note, "FEN : %s", castling.dropped);
    verdict->accepted = 1;
    return 1;
}

}  // namespace toolkit
