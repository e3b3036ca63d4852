/*
 * Finds out what the machine has done by decoding the piece bytes the firmware keeps in RAM. The
 * move reader compares the decoded board with the game record's, and the status dump prints it or
 * falls back to raw bytes when decoding fails. No machine time runs here, so a result describes
 * the moment of the call.
 */
#include "machines/victoria/readers.h"

#include <cstdio>
#include <cstring>

#include "machines/common/board_reader.h"
#include "machines/victoria/game.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/unit_io.h"

namespace brisel::victoria {
namespace {

// Firmware piece byte / 2 -> RulesBoard piece code.
constexpr int8_t kTypeOfPair[6] = {toolkit::pawn,   toolkit::knight, toolkit::king,
                                   toolkit::bishop, toolkit::rook,   toolkit::queen};

}  // namespace

int vic_read_machine_board(toolkit::RulesBoard* board) {
    const uint8_t* memory = vic_machine().block.memory;
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            // Rows are 16 bytes apart though only 8 are used: e4 (rank 3, file 4) is at 0x0534.
            const uint8_t byte = memory[kBoardBase + 16 * rank + file];
            int8_t code = 0;
            if (byte == 0xFF) {
                code = 0;
            } else if (byte <= 11) {
                // Half the byte picks the type and an odd byte means black: 9 / 2 = 4 is a rook,
                // stored as -4.
                code = kTypeOfPair[byte / 2];
                if (byte & 1) code = static_cast<int8_t>(-code);
            } else {
                // Squares decoded before the bad byte stay written, so the board must not be used
                // after a 0.
                return 0;
            }
            board->squares[rank * 8 + file] = code;
        }
    }
    return 1;
}

int vic_read_move(toolkit::RulesMove* move) {
    toolkit::RulesBoard machine{};
    if (!vic_read_machine_board(&machine)) return 0;
    return machines::read_one_legal_move(vic_game().board, machine, move);
}

void vic_status_dump(const char* word) {
    const VicMachine& m = vic_machine();
    // Sized for the longer hex form: eight rows of 16 digits and a slash, plus the terminator.
    char text[8 * 17 + 1] = {};
    toolkit::RulesBoard board{};
    if (vic_read_machine_board(&board)) {
        static const char kLetters[] = ".PNBRQKpnbrqk";
        char* p = text;
        for (int rank = 7; rank >= 0; --rank) {
            for (int file = 0; file < 8; ++file) {
                const int c = board.squares[rank * 8 + file];
                *p++ = kLetters[c >= 0 ? c : 6 - c];
            }
            *p++ = '/';
        }
        *p = '\0';
    } else {
        char* p = text;
        for (int row = 0x70; row >= 0; row -= 0x10) {
            for (int file = 0; file < 8; ++file) {
                // Size 3 leaves room for two digits and a terminator, which the next write
                // replaces.
                std::snprintf(p, 3, "%02x", m.block.memory[kBoardBase + row + file]);
                p += 2;
            }
            *p++ = '/';
        }
        *p = '\0';
    }
    const uint8_t* d = m.io.leds;
    vic_unit().journal_write("  %s : diodes %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x echiquier %s",
                             word, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], text);
}

}  // namespace brisel::victoria
