/*
 * Spells a board out square by square, index 0 being a1, so the output starts at index 56.
 */
#include "machines/common/board_text.h"

namespace brisel::machines {

void board_text(const toolkit::RulesBoard& board, char (&text)[kBoardTextRoom]) {
    static const char kLetters[] = ".PNBRQKpnbrqk";
    char* p = text;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            // Black codes follow White's: -1 gives 6 + 1 = 7, 'p'; -6 gives 12, 'k'.
            const int c = board.squares[rank * 8 + file];
            *p++ = c >= -6 && c <= 6 ? kLetters[c >= 0 ? c : 6 - c] : '?';
        }
        *p++ = '/';
    }
    *p = '\0';
}

}  // namespace brisel::machines
