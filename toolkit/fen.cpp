// FEN fields to RulesBoard, with the checks that keep the rules board within positions it
// handles soundly.
#include "toolkit/fen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace toolkit {

namespace {

void square_name(int square, char name[3]) {
    name[0] = static_cast<char>('a' + square % 8);
    name[1] = static_cast<char>('1' + square / 8);
    name[2] = '\0';
}

// Adds one remark to the report, remarks separated by " ; ".
[[gnu::format(printf, 2, 3)]] void note(FenReport* report, const char* format, ...) {
    if (report == nullptr) return;
    std::size_t used = std::strlen(report->text);
    if (used > 0 && used + 3 < sizeof report->text) {
        std::memcpy(report->text + used, " ; ", 4);
        used += 3;
    }
    if (used + 1 >= sizeof report->text) return;
    va_list values;
    va_start(values, format);
    std::vsnprintf(report->text + used, sizeof report->text - used, format, values);
    va_end(values);
}

bool read_placement(RulesBoard* board, const char* placement, FenReport* report) {
    static constexpr char letters[] = "PNBRQK";
    int rank = 7, file = 0;
    for (const char* c = placement; *c != '\0'; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            continue;
        }
        char upper = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        const char* found = ch < 0x80 && upper != '\0' ? std::strchr(letters, upper) : nullptr;
        if (found == nullptr) {
            if (ch >= 0x21 && ch < 0x7F)
                note(report, "FEN illisible : caractere '%c' inattendu dans le placement", ch);
            else
                note(report, "FEN illisible : octet 0x%02X inattendu dans le placement", ch);
            return false;
        }
        if (file > 7 || rank < 0) {
            note(report, "FEN illisible : piece '%c' hors de l'echiquier", ch);
            return false;
        }
        int code = static_cast<int>(found - letters) + 1;
        board->squares[rank * 8 + file] =
            static_cast<std::int8_t>(ch == static_cast<unsigned char>(upper) ? code : -code);
        ++file;
    }
    return true;
}

bool check_pieces(const RulesBoard& board, FenReport* report) {
    int white_kings = 0, black_kings = 0, pieces = 0;
    for (int square = 0; square < 64; ++square) {
        int code = board.squares[square];
        if (code != 0) ++pieces;
        if (code == king) ++white_kings;
        if (code == -king) ++black_kings;
    }
    bool ok = true;
    if (white_kings == 0) {
        note(report, "FEN illisible : pas de roi blanc");
        ok = false;
    }
    if (black_kings == 0) {
        note(report, "FEN illisible : pas de roi noir");
        ok = false;
    }
    if (white_kings > 1) {
        note(report, "FEN illisible : %d rois blancs", white_kings);
        ok = false;
    }
    if (black_kings > 1) {
        note(report, "FEN illisible : %d rois noirs", black_kings);
        ok = false;
    }
    if (pieces > 32) {
        note(report, "FEN illisible : %d pieces (32 au plus)", pieces);
        ok = false;
    }
    for (int square = 0; square < 64; ++square) {
        bool back_rank = square < 8 || square >= 56;
        if (back_rank && (board.squares[square] == pawn || board.squares[square] == -pawn)) {
            char name[3];
            square_name(square, name);
            note(report, "FEN illisible : pion en %s, sur la premiere ou la derniere rangee", name);
            ok = false;
            break;
        }
    }
    return ok;
}

// Keeps only the castling rights whose king and rook stand on their home squares.
void check_castling(RulesBoard* board, FenReport* report) {
    static constexpr struct {
        int bit;
        char letter;
        int king_square;
        int rook_square;
        int sign;
    } rights[4] = {{white_king_side, 'K', 4, 7, 1},
                   {white_queen_side, 'Q', 4, 0, 1},
                   {black_king_side, 'k', 60, 63, -1},
                   {black_queen_side, 'q', 60, 56, -1}};
    for (const auto& right : rights) {
        if (!(board->castling & right.bit)) continue;
        if (board->squares[right.king_square] == king * right.sign &&
            board->squares[right.rook_square] == rook * right.sign)
            continue;
        board->castling &= ~right.bit;
        note(report, "FEN : droit de roque '%c' sans son roi et sa tour, ignore", right.letter);
    }
}

// Keeps the en-passant square only when an opponent's pawn can just have passed over it:
// the square is on the third rank from the opponent's side and empty, the pawn's start
// square behind it is empty, and the pawn stands in front of it.
void check_en_passant(RulesBoard* board, FenReport* report) {
    int ep = board->ep_square;
    if (ep < 0) return;
    bool white_to_move = board->side != 0;
    int wanted_rank = white_to_move ? 5 : 2;
    int forward = white_to_move ? -8 : 8;  // from the square towards the pawn that passed
    int pawn_code = white_to_move ? -pawn : pawn;
    bool possible = ep / 8 == wanted_rank && board->squares[ep] == 0 && board->squares[ep - forward] == 0 &&
                    board->squares[ep + forward] == pawn_code;
    if (possible) return;
    char name[3];
    square_name(ep, name);
    note(report, "FEN : case en passant %s impossible, ignoree", name);
    board->ep_square = -1;
}

}  // namespace

int rules_read_fen(RulesBoard* board, const char* const* fields, int field_count, FenReport* report) {
    if (report != nullptr) report->text[0] = '\0';
    std::memset(board->squares, 0, sizeof board->squares);
    board->side = 1;
    board->castling = 0;
    board->ep_square = -1;
    char field[4][fen_field_room] = {};
    for (int i = 0; i < field_count && i < 4; ++i) {
        if (fields[i] == nullptr) continue;
        std::strncpy(field[i], fields[i], fen_field_room - 1);
        field[i][fen_field_room - 1] = '\0';
    }
    if (field_count < 1) {
        note(report, "FEN illisible : aucun champ");
        return 0;
    }
    if (!read_placement(board, field[0], report)) return 0;
    if (field_count >= 2) board->side = field[1][0] == 'b' ? 0 : 1;
    if (field_count >= 3) {
        if (std::strchr(field[2], 'K')) board->castling |= white_king_side;
        if (std::strchr(field[2], 'Q')) board->castling |= white_queen_side;
        if (std::strchr(field[2], 'k')) board->castling |= black_king_side;
        if (std::strchr(field[2], 'q')) board->castling |= black_queen_side;
    }
    if (field_count >= 4 && field[3][0] >= 'a' && field[3][0] <= 'h' && field[3][1] >= '1' &&
        field[3][1] <= '8')
        board->ep_square = (field[3][0] - 'a') + 8 * (field[3][1] - '1');
    if (!check_pieces(*board, report)) return 0;
    check_castling(board, report);
    check_en_passant(board, report);
    return 1;
}

int rules_read_fen_text(RulesBoard* board, const char* fen, FenReport* report) {
    char fields[6][fen_field_room] = {};
    const char* pointers[6];
    int count = 0;
    const char* c = fen != nullptr ? fen : "";
    while (*c != '\0' && count < 6) {
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == '\0') break;
        int length = 0;
        while (*c != '\0' && *c != ' ' && *c != '\t') {
            if (length < fen_field_room - 1) fields[count][length++] = *c;
            ++c;
        }
        pointers[count] = fields[count];
        ++count;
    }
    return rules_read_fen(board, pointers, count, report);
}

}  // namespace toolkit
