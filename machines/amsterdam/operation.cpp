/*
 * Turns operator actions into changes of the emulated sensors and keys, and turns the LCD register
 * and the firmware's RAM back into text and a board. Each press, lift or placement changes the
 * device state and then lets machine time run, because the firmware notices a change only while it
 * executes. Boards read from RAM are compared with the game record, which callers therefore keep
 * up to date. Entering a move combines these parts: it works the sensors in order and, when asked,
 * waits for the promotion prompt.
 */
#include "machines/amsterdam/operation.h"

#include <cstdio>
#include <cstring>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/pace.h"

namespace brisel::amsterdam {

namespace {

// Built at compile time: 128 entries, "~" unless listed. Look-alike shapes share one character, so
// text compared with the LCD must use the one listed here: the letter O reads as the digit 0, and
// S as 5.
struct SegmentTable {
    char chars[128];
    constexpr SegmentTable() : chars() {
        for (char& c : chars) c = '~';
        const struct {
            uint8_t code;
            char c;
        } kKnown[] = {{0x00, ' '}, {0x06, '1'}, {0x07, '7'}, {0x08, '_'}, {0x31, 'T'}, {0x37, 'M'},
                      {0x38, 'L'}, {0x39, 'C'}, {0x3D, 'G'}, {0x3F, '0'}, {0x40, '-'}, {0x4F, '3'},
                      {0x50, 'r'}, {0x53, '?'}, {0x5B, '2'}, {0x5E, 'D'}, {0x66, '4'}, {0x6D, '5'},
                      {0x6E, 'Y'}, {0x6F, '9'}, {0x71, 'F'}, {0x73, 'P'}, {0x76, 'H'}, {0x77, 'A'},
                      {0x79, 'E'}, {0x7C, 'B'}, {0x7D, '6'}, {0x7F, '8'}};
        for (const auto& k : kKnown) chars[k.code] = k.c;
    }
};
constexpr SegmentTable kSegments;

void trace_action(const char* what, int square) {
    if (!ams_fe.tracing) return;
    char lcd[5];
    ams_lcd_text(lcd);
    // Squares count from a1 = 0 along the ranks: 12 gives file 4 and rank 1, printed "e2".
    ams_unit().journal_write("%s %c%c [%s]", what, 'a' + square % 8, '1' + square / 8, lcd);
}

// One byte per rank, one bit per file: square 12 (e2) is bit 4, mask 0x10, of byte 1. The other
// seven squares of the rank keep their state.
void set_sensor(int square, bool occupied) {
    uint8_t bit = static_cast<uint8_t>(1u << (square % 8));
    uint8_t& line = ams_devices.sensors[square / 8];
    line = occupied ? static_cast<uint8_t>(line | bit) : static_cast<uint8_t>(line & ~bit);
}

}  // namespace

// The mask drops bit 7 and whatever the caller's shift left above it: 0xBF becomes 0x3F, read as
// "0".
char ams_segment_char(uint32_t code) { return kSegments.chars[code & 0x7F]; }

uint32_t ams_lcd_shown_register() {
    uint32_t reg = ams_devices.lcd_register;
    return ams_devices.inversion_latch ? ~reg : reg;
}

void ams_lcd_text(char text[5]) {
    uint32_t reg = ams_lcd_shown_register();
    // The leftmost character is in the highest byte, so the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) text[i] = ams_segment_char(reg >> (24 - 8 * i));
    text[4] = '\0';
}

// Decodes one RAM byte per square and gives up with 0 at the first unknown one, leaving the output
// partly filled; use the squares only after a 1.
int ams_read_machine_board(int8_t squares[64]) {
    for (int index = 0; index < 64; ++index) {
        uint8_t b = ams_memory[ams_offset(kBoardAddress + index)];
        int code;
        // The mask leaves out bits 2, 6 and 7, so they don't affect the piece type. Bit 6 then
        // gives the sign: 0x68 masks to 0x28, a pawn, and its bit 6 makes the code negative, which
        // is black.
        switch (b & 0x3B) {
            case 0x28:
                code = toolkit::pawn;
                break;
            case 0x20:
                code = toolkit::knight;
                break;
            case 0x18:
                code = toolkit::bishop;
                break;
            case 0x0A:
                code = toolkit::rook;
                break;
            case 0x13:
                code = toolkit::queen;
                break;
            case 0x01:
                code = toolkit::king;
                break;
            case 0x00:
                // An empty square must be exactly zero; a byte with just masked-out bits set makes
                // the board unreadable.
                if (b != 0) return 0;
                code = 0;
                break;
            default:
                return 0;
        }
        if (b & 0x40) code = -code;
        // The XOR flips the rank and keeps the file: index 0 goes to 56 (a8), index 63 to 7 (h1).
        squares[index ^ 0x38] = static_cast<int8_t>(code);  // rank 8 first in RAM
    }
    return 1;
}

// Tries each move on a copy of the record's board and compares the squares alone, not the side to
// move. An unreadable board gives 0 like an unchanged one, so a polling caller simply looks again.
int ams_board_differs(const toolkit::RulesMove* moves, int count, toolkit::RulesMove* found) {
    int8_t machine[64];
    if (!ams_read_machine_board(machine)) return 0;
    const toolkit::RulesBoard& game = ams_unit().record.board;
    if (std::memcmp(machine, game.squares, 64) == 0) return 0;
    for (int i = 0; i < count; ++i) {
        toolkit::RulesBoard copy = game;
        toolkit::rules_make_move(&copy, &moves[i]);
        if (std::memcmp(machine, copy.squares, 64) == 0) {
            *found = moves[i];
            return 1;
        }
    }
    return -1;
}

int ams_board_matches() {
    toolkit::RulesMove moves[toolkit::rules_move_list_room];
    int count = toolkit::rules_generate_moves(&ams_unit().record.board, moves);
    int8_t machine[64];
    // Equality is tested here because ams_board_differs returns 0 both for an equal board and for
    // an unreadable one.
    if (ams_read_machine_board(machine) && std::memcmp(machine, ams_unit().record.board.squares, 64) == 0)
        return 1;
    toolkit::RulesMove found;
    return ams_board_differs(moves, count, &found) == 1 ? 1 : 0;
}

void ams_board_dump(const char* label) {
    int8_t machine[64];
    toolkit::FrontEndUnit& unit = ams_unit();
    if (ams_read_machine_board(machine)) {
        unit.journal_write("%s : echiquier de la machine%s", label, "");
        static const char kPieces[] = " PNBRQKkqrbnp";
        for (int rank = 7; rank >= 0; --rank) {
            char row[9];
            for (int file = 0; file < 8; ++file) {
                int code = machine[rank * 8 + file];
                // Negative codes wrap to the end of the string: -1 reads index 12, "p", and -6
                // reads index 7, "k".
                row[file] = kPieces[code >= 0 ? code : code + 13];
            }
            row[8] = '\0';
            unit.journal_write("  %s", row);
        }
        return;
    }
    unit.journal_write("%s : echiquier de la machine%s", label, " illisible");
    char hex[129];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // lands in hex[128].
    for (int i = 0; i < 64; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", ams_memory[ams_offset(kBoardAddress + i)]);
    unit.journal_write("  %s", hex);
}

void ams_set_sensors(const int8_t squares[64]) {
    for (int square = 0; square < 64; ++square) set_sensor(square, squares[square] != 0);
}

// Holds the key for 12 slices and leaves it released for 12 more, so one press costs 480 ms of
// machine time. Key 14 is bit 6 of byte 1.
void ams_press_key(int key) {
    ams_devices.keys[key / 8] |= static_cast<uint8_t>(1u << (key % 8));
    ams_pace(240);
    ams_devices.keys[key / 8] = 0;  // the release clears the whole key byte
    ams_pace(240);
    if (ams_fe.tracing) {
        char lcd[5];
        ams_lcd_text(lcd);
        ams_unit().journal_write("touche %d [%s]", key, lcd);
    }
}

void ams_lift_piece(int square) {
    set_sensor(square, false);
    ams_pace(600);
    trace_action("leve", square);
}

void ams_place_piece(int square) {
    set_sensor(square, true);
    ams_pace(600);
    trace_action("pose", square);
}

// `before` must be the board ahead of the move, since it tells which piece moves and whether the
// target is occupied; callers copy it before updating the record.
void ams_enter_move(const int8_t before[64], const toolkit::RulesMove& move, int answer_promotion) {
    int f = move.from, t = move.to;
    int p = before[f] < 0 ? -before[f] : before[f];
    if (p == toolkit::pawn && f % 8 != t % 8) {
        if (before[t] != 0) {
            ams_lift_piece(f);
            ams_lift_piece(t);
            ams_place_piece(t);
        } else {  // en passant: the pawn taken stands on f's rank, t's file
            ams_lift_piece(f);
            ams_place_piece(t);
            // For e5 to d6, 36 to 43, this is 32 + 3 = 35, the pawn on d5.
            ams_lift_piece((f / 8) * 8 + t % 8);
        }
    } else {
        ams_lift_piece(f);
        if (before[t] != 0) ams_lift_piece(t);
        ams_place_piece(t);
        int span = f % 8 - t % 8;
        // Only castling moves a king two files. The rook follows the king: h to f when the target
        // is higher, otherwise a to d.
        if (p == toolkit::king && (span == 2 || span == -2)) {
            int rank = (f / 8) * 8;
            if (t > f) {
                ams_lift_piece(rank + 7);
                ams_place_piece(rank + 5);
            } else {
                ams_lift_piece(rank + 0);
                ams_place_piece(rank + 3);
            }
        }
    }
    if (move.promotion == 0 || !answer_promotion) return;
    char lcd[5];
    bool asked = false;
    // Waits up to 100 slices, 2 s of machine time, for "Pr". Without it a line is journalled and
    // the keys are pressed all the same.
    for (int i = 0; i < 100 && !asked; ++i) {
        ams_lcd_text(lcd);
        asked = lcd[0] == 'P' && lcd[1] == 'r';
        if (!asked) ams_pace(20);
    }
    if (!asked)
        ams_unit().journal_write("promotion adverse : pas de demande de la piece a l'afficheur [%s]", lcd);
    // Indexed by piece code: 2 to 5 give keys 10 to 13, and a code above 5 is treated as 5.
    static constexpr int kPromotionKey[6] = {0, 0, 10, 11, 12, 13};
    ams_press_key(kPromotionKey[move.promotion <= 5 ? move.promotion : 5]);
    ams_press_key(kKeyEnt);
}

}  // namespace brisel::amsterdam
