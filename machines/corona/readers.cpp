/*
 * Reads the machine's state straight from its display memory and RAM without running a cycle, so a
 * reading is consistent as long as the caller does not run the machine in between. The state byte
 * decides what the other bytes mean: searching makes the principal variation usable, showing a
 * move makes the display usable. Squares and pieces are translated from the firmware's coding to
 * the toolkit's, and a shown move is accepted only if it matches a legal move of the board given.
 */
#include "machines/corona/readers.h"

#include <cstdio>

#include "machines/common/board_reader.h"
#include "machines/common/board_text.h"
#include "machines/common/score_word.h"
#include "machines/common/segment_display.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/unit_io.h"

namespace brisel::corona {
namespace {

// Pattern n stands for character n of the string below, so the two and the count 38 must change
// together.
constexpr uint8_t kPatterns[38] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
                                   0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x00, 0x40,
                                   0x73, 0x50, 0x38, 0x54, 0x5C, 0x31, 0x37, 0x30, 0x1C, 0x3E,
                                   0x6E, 0x08, 0x74, 0x78, 0x58, 0x10, 0x7A, 0x53};
constexpr machines::SegmentTable kTable{kPatterns, "0123456789ABCDEFGH -PrLnoTMIuUy_htciK?", 38};

// Firmware piece by its low three bits: 1 bishop, 2 rook, 3 queen, 4 knight, 5 king, 6 pawn.
constexpr int8_t kPieceOfCode[8] = {
    0, toolkit::bishop, toolkit::rook, toolkit::queen, toolkit::knight, toolkit::king, toolkit::pawn, 0};

// Each digit is two nibbles, high first, starting at cell 1 of the row's area: cells holding 3 and
// 8 give pattern 0x38, read as "L". The mask drops bit 7, which is not part of the character.
void read_row(const uint8_t* lcd, char (&row)[kRowRoom]) {
    uint8_t digits[4];
    for (int i = 0; i < 4; ++i)
        digits[i] = static_cast<uint8_t>(((lcd[1 + 2 * i] << 4) | lcd[2 + 2 * i]) & 0x7F);
    machines::decode_segment_digits(kTable, digits, 4, row, nullptr);
}

}  // namespace

void cor_read_afficheur(char (&row1)[kRowRoom], char (&row2)[kRowRoom]) {
    const CorIo& io = cor_machine().io;
    read_row(io.lcd_memory, row1);
    read_row(io.lcd_memory + 16, row2);
}

int cor_read_machine_board(toolkit::RulesBoard* board) {
    const uint8_t* m = cor_machine().block.memory;
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank) {
            const uint8_t c = m[kBoardBase + 16 * file + rank];
            int8_t piece = 0;
            if (c != 0) {
                // Bits 3 to 6 must be clear and the low three bits must name a piece; 0x84 is a
                // black knight, while 0x80 and 0x07 are refused. Squares already filled stay
                // written when this returns 0, so callers must not use the board then.
                if ((c & 0x78) != 0 || kPieceOfCode[c & 7] == 0) return 0;
                piece = (c & 0x80) != 0 ? static_cast<int8_t>(-kPieceOfCode[c & 7]) : kPieceOfCode[c & 7];
            }
            board->squares[rank * 8 + file] = piece;
        }
    }
    return 1;
}

bool cor_board_is(const toolkit::RulesBoard& board) {
    toolkit::RulesBoard machine{};
    return cor_read_machine_board(&machine) && machines::same_squares(machine, board);
}

int cor_is_thinking(const toolkit::RulesBoard& board) {
    const uint8_t* m = cor_machine().block.memory;
    if ((m[kStateByte] & 0xC0) != 0x80) return 0;
    const int from = cor_square_index(m[kPvBase]);
    // An empty square gives piece 0, which fails both comparisons below, so a leftover entry
    // pointing at an empty square does not count as thinking.
    if (from < 0) return 0;
    const int piece = board.squares[from];
    return (board.side != 0 ? piece > 0 : piece < 0) ? 1 : 0;
}

int cor_parse_move_text(const char* text, int* from, int* to) {
    // Castling sets only *from, as a side marker and not a square; *to is left as it was. "0000"
    // matches neither castling form and falls through to 0.
    if (text[0] == '0' && text[1] == '0' && text[2] == ' ' && text[3] == ' ') {
        *from = 2;
        return 2;
    }
    if (text[0] == '0' && text[1] == '0' && text[2] == '0' && text[3] == ' ') {
        *from = 3;
        return 2;
    }
    // The segment table yields both "C" and "c", "H" and "h", so files are compared in one case.
    // "E2E4" gives from 4 + 8 x 1 = 12 and to 4 + 8 x 3 = 28.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const char f1 = upper(text[0]), f2 = upper(text[2]);
    const bool shape = f1 >= 'A' && f1 <= 'H' && text[1] >= '1' && text[1] <= '8' && f2 >= 'A' && f2 <= 'H' &&
                       text[3] >= '1' && text[3] <= '8';
    if (!shape) return 0;
    *from = (f1 - 'A') + 8 * (text[1] - '1');
    *to = (f2 - 'A') + 8 * (text[3] - '1');
    return 1;
}

int cor_read_move_on(const toolkit::RulesBoard& board, toolkit::RulesMove* move) {
    const uint8_t* m = cor_machine().block.memory;
    if (m[kStateByte] != kShowsMove) return 0;
    char row1[kRowRoom], row2[kRowRoom];
    cor_read_afficheur(row1, row2);
    int from = 0, to = 0;
    int kind = cor_parse_move_text(row2, &from, &to);
    if (kind == 0) kind = cor_parse_move_text(row1, &from, &to);
    if (kind == 0) return 0;
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&board, list);
    // A king moves two files only when castling, so the step alone identifies the move: from e1
    // (4), +2 is g1 and -2 is c1. Only the side to move has moves in the list, hence no colour
    // check.
    if (kind == 2) {
        for (int i = 0; i < n; ++i) {
            const int piece = board.squares[list[i].from];
            const int step = from == 2 ? 2 : -2;
            if ((piece == toolkit::king || piece == -toolkit::king) && list[i].to == list[i].from + step) {
                *move = list[i];
                return 1;
            }
        }
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        if (list[i].from != from || list[i].to != to) continue;
        int promotion = 0;
        if (list[i].promotion != 0) {
            // Promotions to different pieces share the same from and to, and the four characters
            // do not name the piece, so it is taken from the firmware's board on the target
            // square. Any code other than rook, bishop or knight counts as a queen.
            switch (m[kBoardBase + 16 * (to & 7) + (to >> 3)] & 7) {
                case 2:
                    promotion = toolkit::rook;
                    break;
                case 1:
                    promotion = toolkit::bishop;
                    break;
                case 4:
                    promotion = toolkit::knight;
                    break;
                default:
                    promotion = toolkit::queen;
                    break;
            }
        }
        // Starting at i is enough, because no earlier entry had these squares. An ordinary move
        // matches at once with promotion 0.
        for (int k = i; k < n; ++k) {
            if (list[k].from == from && list[k].to == to && list[k].promotion == promotion) {
                *move = list[k];
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

int cor_read_move(toolkit::RulesMove* move) { return cor_read_move_on(cor_game().board, move); }

void cor_read_info(const toolkit::RulesBoard& board, machines::InfoRecord* r) {
    // Symmetric limits around 0x8000, 15999 units either way; outside them has_score stays 0.
    constexpr int kScoreLowest = 0x4181, kScoreHighest = 0xBE7F;
    const uint8_t* m = cor_machine().block.memory;
    *r = machines::InfoRecord{};
    r->depth = m[kDepthByte] + 1;
    const int v = (m[kScoreWord] << 8) | m[kScoreWord + 1];
    if (v >= kScoreLowest && v <= kScoreHighest) {
        r->has_score = 1;
        // The word counts 128 units to a pawn from White's side: 0x7F80 is -128, so -100
        // centipawns, and becomes +100 when Black is to move.
        const int cp = machines::scale_rounded(v - 0x8000, 100, 128);
        r->cp = board.side != 0 ? cp : -cp;  // UCI scores are the mover's
    }
    // A copy that follows the variation, since each entry must be legal in the position reached by
    // the ones before it.
    toolkit::RulesBoard line = board;
    for (int i = 0; i < kPvEntries; ++i) {
        const int from = cor_square_index(m[kPvBase + 3 * i]);
        const int to = cor_square_index(m[kPvBase + 3 * i + 1]);
        if (from < 0 || to < 0 || !machines::info_pv_append(&line, from, to, r)) break;
    }
}

void cor_status_dump(const char* label) {
    char row1[kRowRoom], row2[kRowRoom];
    cor_read_afficheur(row1, row2);
    const uint8_t* m = cor_machine().block.memory;
    toolkit::RulesBoard machine{};
    // Room for the raw form: 8 ranks of 16 hex digits and a "/" make 136 characters, plus the NUL.
    char text[137] = "";
    if (cor_read_machine_board(&machine)) {
        char board[machines::kBoardTextRoom];
        machines::board_text(machine, board);
        std::snprintf(text, sizeof text, "%s", board);
    } else {
        // The raw bytes, rank 8 first, files a to h, each rank followed by "/".
        int at = 0;
        for (int rank = 7; rank >= 0; --rank) {
            for (int file = 0; file < 8; ++file)
                at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%02x",
                                    m[kBoardBase + 16 * file + rank]);
            at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "/");
        }
    }
    cor_io().journal_write("  afficheur %s : [%s] [%s] etat %02x echiquier %s", label, row1, row2,
                           m[kStateByte], text);
}

}  // namespace brisel::corona
