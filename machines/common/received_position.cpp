#include "machines/common/received_position.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/fen.h"

namespace brisel::machines {
namespace {

const char* const kStartFields[4] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-"};

void empty_board(toolkit::RulesBoard* b) {
    std::memset(b->squares, 0, sizeof b->squares);
    b->side = 1;
    b->castling = 0;
    b->ep_square = -1;
}

// A position that names none: the line is refused as an unreadable FEN is, with the
// journal line saying why; no move of it is kept.
[[gnu::format(printf, 3, 4)]] void refuse_line(const ReceivedPositionParts& p, PositionNote* note,
                                                const char* format, ...) {
    empty_board(p.fen_board);
    *p.fen_flag = 1;
    p.fen_text[0] = '\0';
    *p.move_count = 0;
    va_list values;
    va_start(values, format);
    std::vsnprintf(note->text, sizeof note->text, format, values);
    va_end(values);
}

}  // namespace

void received_position_parse(const ReceivedPositionParts& p, char* const* tokens, int n, PositionNote* note) {
    note->text[0] = '\0';
    *p.refused_moves = 0;
    *p.refused_words = 0;
    *p.refused_line = 0;
    *p.refused_nul_at = 0;
    // "startpos" or "fen" and its fields, then nothing or "moves" and the moves: any other
    // line names no position, and playing the start position (or the one before) on it
    // would answer a position nobody sent.
    if (n <= 1) {
        refuse_line(p, note, "position refusee : ni startpos ni fen");
        return;
    }
    const bool startpos = std::strcmp(tokens[1], "startpos") == 0;
    if (!startpos && std::strcmp(tokens[1], "fen") != 0) {
        refuse_line(p, note, "position refusee : '%.100s' au lieu de startpos ou fen", tokens[1]);
        return;
    }
    p.fen_text[0] = '\0';
    int moves_at = n;
    for (int i = 2; i < n; ++i) {
        if (std::strcmp(tokens[i], "moves") == 0) {
            moves_at = i;
            break;
        }
    }
    if (startpos && n > 2 && moves_at != 2) {
        refuse_line(p, note, "position refusee : '%.100s' apres startpos (moves attendu)", tokens[2]);
        return;
    }
    const int given = moves_at < n ? n - moves_at - 1 : 0;
    if (given > kReceivedMoves) {
        *p.refused_moves = given;
        *p.move_count = 0;
        std::snprintf(note->text, sizeof note->text,
                      "position refusee : %d coups, la partie en tient au plus %d", given, kReceivedMoves);
    } else {
        *p.move_count = given;
        for (int i = 0; i < given; ++i) {
            std::strncpy(p.moves[i], tokens[moves_at + 1 + i], kMoveTextRoom - 1);
            p.moves[i][kMoveTextRoom - 1] = '\0';
        }
    }

    if (startpos) {
        *p.fen_flag = 0;
        return;
    }
    const char* const* fields = tokens + 2;
    const int field_count = moves_at - 2;
    if (field_count <= 0) {
        empty_board(p.fen_board);
        *p.fen_flag = 1;
        return;
    }
    *p.fen_flag = 1;
    const int kept = field_count < 4 ? field_count : 4;
    size_t length = 0;
    for (int i = 0; i < kept; ++i) length += std::strlen(fields[i]) + (i ? 1 : 0);
    if (length >= p.fen_room) {
        empty_board(p.fen_board);
        if (note->text[0] == '\0')
            std::snprintf(note->text, sizeof note->text,
                          "FEN refusee : %llu caracteres, le texte FEN en tient au plus %llu",
                          static_cast<unsigned long long>(length),
                          static_cast<unsigned long long>(p.fen_room - 1));
        return;
    }
    // The toolkit's reader runs the one FEN door check (the ensemble's and the judge's):
    // all fields go to it, the start position's too, so that a seventh field or a bad
    // counter is refused here as everywhere, and the board is the one every door reads
    // (missing fields filled in, unusable castling rights left out). The text keeps the
    // fields as received: it names the position for the machine's game and instantanes.
    toolkit::FenReport report{};
    if (!toolkit::rules_read_fen(p.fen_board, fields, field_count, &report)) {
        if (note->text[0] == '\0' && report.text[0] != '\0')
            std::snprintf(note->text, sizeof note->text, "%.250s", report.text);
        return;
    }
    if (field_count >= 4) {
        bool start = true;
        for (int i = 0; i < 4; ++i) start = start && std::strcmp(fields[i], kStartFields[i]) == 0;
        if (start) {
            *p.fen_flag = 0;
            return;
        }
    }
    for (int i = 0; i < kept; ++i) {
        if (i) std::strcat(p.fen_text, " ");
        std::strcat(p.fen_text, fields[i]);  // fits: length checked above
    }
    // Read without the castling rights whose king or rook is missing: said in the journal.
    if (note->text[0] == '\0' && report.note[0] != '\0')
        std::snprintf(note->text, sizeof note->text, "%.250s", report.note);
}

int play_move_texts(const char (*moves)[kMoveTextRoom], int count, toolkit::RulesBoard* board) {
    for (int i = 0; i < count; ++i) {
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(board, moves[i], &move)) return i;
        toolkit::rules_make_move(board, &move);
    }
    return -1;
}

}  // namespace brisel::machines
