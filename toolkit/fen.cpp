// FEN text to RulesBoard, behind the FEN door check.
#include "toolkit/fen.h"

#include <cstdio>
#include <cstring>

#include "toolkit/fen_check.h"

namespace toolkit {

namespace {

// Both readers end at fen_check, and the position is read from the normalised text it leaves in
// the verdict, not from the caller's. That is why read_checked can walk the fields without testing
// syntax or bounds. The board is emptied before that check, so a refusal leaves no half-read
// position.
constexpr int fen_text_room = 1024;

void empty_board(RulesBoard* board) {
    std::memset(board->squares, 0, sizeof board->squares);
    board->side = 1;
    board->castling = 0;
    board->ep_square = -1;
}

void refuse(FenReport* report, const char* reason) {
    if (report != nullptr) std::snprintf(report->text, sizeof report->text, "%s", reason);
}

// Reads the six fields the check wrote: every field is known to be well formed.
void read_checked(RulesBoard* board, const char* fen) {
    const char* c = fen;
    while (*c == ' ' || *c == '\t') ++c;
    // FEN lists the eighth rank first while squares count from a1 = 0, so reading starts at square
    // 56 and works down.
    int rank = 7, file = 0;
    for (; *c != ' ' && *c != '\t'; ++c) {
        static constexpr char letters[] = "PNBRQK";
        if (*c == '/') {
            --rank;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            const bool white = *c >= 'A' && *c <= 'Z';
            const char upper = white ? *c : static_cast<char>(*c - 'a' + 'A');
            // The index in letters plus one is the piece code, negated for Black: 'N' gives 2 and
            // 'n' gives -2.
            const int code = static_cast<int>(std::strchr(letters, upper) - letters) + 1;
            board->squares[rank * 8 + file++] = static_cast<std::int8_t>(white ? code : -code);
        }
    }
    while (*c == ' ' || *c == '\t') ++c;
    board->side = *c == 'w' ? 1 : 0;
    ++c;
    while (*c == ' ' || *c == '\t') ++c;
    for (; *c != ' ' && *c != '\t'; ++c) {
        if (*c == 'K') board->castling |= white_king_side;
        if (*c == 'Q') board->castling |= white_queen_side;
        if (*c == 'k') board->castling |= black_king_side;
        if (*c == 'q') board->castling |= black_queen_side;
    }
    while (*c == ' ' || *c == '\t') ++c;
    // For "e3" this gives 4 + 8 * 2 = 20; "-" keeps the -1 set by empty_board.
    if (*c != '-') board->ep_square = (c[0] - 'a') + 8 * (c[1] - '1');
}

}  // namespace

int rules_read_fen_text(RulesBoard* board, const char* fen, FenReport* report) {
    if (report != nullptr) report->text[0] = report->note[0] = '\0';
    empty_board(board);
    FenVerdict verdict;
    // Passing false selects standard chess, where the rights come back as K, Q, k and q, the
    // letters read_checked knows.
    if (!fen_check(fen, false, &verdict)) {
        refuse(report, verdict.reason);
        return 0;
    }
    read_checked(board, verdict.fen);
    if (report != nullptr) std::snprintf(report->note, sizeof report->note, "%s", verdict.note);
    return 1;
}

int rules_read_fen(RulesBoard* board, const char* const* fields, int field_count, FenReport* report) {
    char text[fen_text_room];
    std::size_t used = 0;
    for (int i = 0; i < field_count; ++i) {
        const char* field = fields[i] != nullptr ? fields[i] : "";
        const std::size_t length = std::strlen(field);
        // The 2 leaves space for a separator and the terminator, so a single field may have 1022
        // characters.
        if (used + length + 2 > sizeof text) {
            if (report != nullptr) {
                report->note[0] = '\0';
                std::snprintf(report->text, sizeof report->text, "FEN refusee : plus de %d caracteres",
                              fen_text_room - 2);
            }
            empty_board(board);
            return 0;
        }
        if (i > 0) text[used++] = ' ';
        std::memcpy(text + used, field, length);
        used += length;
    }
    // With no fields the text is empty, and fen_check refuses it for having 0 fields.
    text[used] = '\0';
    return rules_read_fen_text(board, text, report);
}

}  // namespace toolkit
