/*
 * Works the emulated machine from outside: it changes sensor bits or key rows, then runs the
 * machine for some cycles so that the firmware can notice. Answers come back through the LCD, the
 * LED accumulators and the board bytes in RAM. mm4_enter_move and mm4_read_move both need the game
 * record to hold the position before the move; the first records the move once it is taken, the
 * second leaves recording to its caller.
 */
#include "machines/mm4/front_ops.h"

#include <cstdlib>
#include <cstring>

#include "machines/common/board_text.h"
#include "machines/mm4/display.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/run_loop.h"

namespace brisel::mm4 {
namespace {

void set_sensor(int square, bool occupied) {
    // One byte per rank and one bit per file: square 28 (e4) is bit 4 of byte 3.
    uint8_t& rank = mm4_machine().io.sensors[square >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (square & 7));
    rank = occupied ? static_cast<uint8_t>(rank | bit) : static_cast<uint8_t>(rank & ~bit);
}

void sensor_then_step(int square, bool occupied) {
    set_sensor(square, occupied);
    mm4_run_for(kPieceStep);
}

bool led_seen(int square) { return ((mm4_machine().io.led_seen[square >> 3] >> (square & 7)) & 1) != 0; }

// The promotion piece the machine names on its promotion display, by its fourth character.
int promotion_of(char c, const char* display) {
    switch (c) {
        case '5':
        case 'S':
            return toolkit::knight;
        case 'L':
            return toolkit::bishop;
        case 'T':
            return toolkit::rook;
        case 'D':
            return toolkit::queen;
        default:
            mm4_io().journal_write("promotion : piece inconnue [%s]", display);
            return toolkit::queen;
    }
}

}  // namespace

bool mm4_same_squares(const toolkit::RulesBoard& a, const toolkit::RulesBoard& b) {
    return std::memcmp(a.squares, b.squares, sizeof a.squares) == 0;
}

int mm4_read_machine_board(toolkit::RulesBoard* board) {
    const uint8_t* memory = mm4_machine().block.memory;
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank) {
            const int c = memory[kBoardBase + 10 * file + rank];
            if (c > 12) return 0;
            // Codes 7 to 12 become -1 to -6, the sign the front end gives to black: 10 gives 6 -
            // 10 = -4.
            board->squares[rank * 8 + file] = static_cast<int8_t>(c <= 6 ? c : 6 - c);
        }
    }
    return 1;
}

void mm4_set_sensors(const toolkit::RulesBoard& board) {
    // Cleared first because the loop only sets bits. No cycles run in between, so the firmware
    // meets the new set-up as a whole.
    std::memset(mm4_machine().io.sensors, 0, 8);
    for (int sq = 0; sq < 64; ++sq)
        if (board.squares[sq] != 0) set_sensor(sq, true);
}

void mm4_press_key(int key_code) {
    // Key 13 is bit 5 of row 1. The run after the release lets the firmware see the key up before
    // another press.
    uint8_t& row = mm4_machine().io.key_rows[(key_code >> 3) & 1];
    row = static_cast<uint8_t>(row | (1u << (key_code & 7)));
    mm4_run_for(kKeyHeld);
    row = 0;
    mm4_run_for(kKeyReleased);
}

void mm4_move_piece(const toolkit::RulesMove& move) {
    const toolkit::RulesBoard& before = mm4_game().board;
    const int from = move.from, to = move.to;
    // The sensors tell only occupied from empty, so the kind of move is worked out from the
    // record's board, which stays unchanged here.
    const int p = before.squares[from];
    // Emptied before the lift, or a light seen earlier would pass for the answer to this one.
    std::memset(mm4_machine().io.led_seen, 0, 8);
    set_sensor(from, false);
    bool lit = false;
    // At most 200 polls of 10 ms, or 2 s of machine time. A missing light is journalled and the
    // move goes on.
    for (int i = 0; i < kLedPolls && !lit; ++i) {
        mm4_run_for(kLedPoll);
        lit = led_seen(from);
    }
    if (!lit) {
        char text[toolkit::rules_move_text_room];
        toolkit::rules_move_text(&move, text);
        mm4_io().journal_write("%s : piece levee sans diode", text);
    }
    mm4_run_for(kPieceStep);
    const int taken = before.squares[to];
    // The target's sensor is already on, so a capture has to switch it off and on again to be
    // noticed.
    if (taken != 0) {
        sensor_then_step(to, false);
        sensor_then_step(to, true);
    } else if (std::abs(p) == toolkit::pawn && to == before.ep_square) {
        sensor_then_step(to, true);
        // The captured pawn stands behind the target square: a white pawn reaching d6 (43) clears
        // d5 (35).
        sensor_then_step(p > 0 ? to - 8 : to + 8, false);
    } else if (std::abs(p) == toolkit::king && std::abs(to - from) == 2) {
        sensor_then_step(to, true);
        // The king lands before the rook moves. From e1 (4), king side clears 7 and sets 5, queen
        // side clears 0 and sets 3.
        const bool king_side = to > from;
        sensor_then_step(king_side ? from + 3 : from - 4, false);
        sensor_then_step(king_side ? from + 1 : from - 1, true);
    } else {
        sensor_then_step(to, true);
    }
}

int mm4_enter_move(const toolkit::RulesMove& move, int display_mode) {
    char text0[kDisplayRoom];
    int point0 = 0;
    mm4_read_afficheur(text0, &point0);
    // Worked out on a copy, since mm4_move_piece still needs the record's board as it was before
    // the move.
    toolkit::RulesBoard expected = mm4_game().board;
    toolkit::rules_make_move(&expected, &move);
    mm4_move_piece(move);
    if (move.promotion >= toolkit::knight && move.promotion <= toolkit::queen) {
        mm4_run_for(kPromotionPause);
        mm4_press_key(kPromotionKey[move.promotion]);
        mm4_press_key(kKeyEnt);
    }
    mm4_run_for(kTakenPoll);
    // Up to 300 polls, about 3 s of machine time. Failure leaves the game record as it was, though
    // the sensors already show the move.
    for (int attempt = 0; attempt < kTakenPolls; ++attempt) {
        if (display_mode == kTakenByBoard) {
            toolkit::RulesBoard machine{};
            // A board that cannot be read, or that differs in one square, counts as not taken yet.
            if (mm4_read_machine_board(&machine) && mm4_same_squares(machine, expected)) {
                mm4_run_for(kTakenSettle);
                return mm4_io().game_record_move(&move);
            }
        } else {
            char text[kDisplayRoom];
            int point = 0;
            mm4_read_afficheur(text, &point);
            // A change in the text or the point is enough here, whatever the display now says.
            if (std::strcmp(text, text0) != 0 || point != point0) return mm4_io().game_record_move(&move);
        }
        mm4_run_for(kTakenPoll);
    }
    char move_text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, move_text);
    mm4_io().journal_write("coup %s non pris par la machine", move_text);
    mm4_status_dump("coup non pris");
    return 0;
}

int mm4_read_move(toolkit::RulesMove* move) {
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
    // Tested before the arithmetic below, which needs letters A to H and digits 1 to 8; "E2E4"
    // gives 12 and 28.
    const bool shape = text[0] >= 'A' && text[0] <= 'H' && text[1] >= '1' && text[1] <= '8' &&
                       text[2] >= 'A' && text[2] <= 'H' && text[3] >= '1' && text[3] <= '8';
    if (!shape) return 0;
    const int from = (text[0] - 'A') + 8 * (text[1] - '1');
    const int to = (text[2] - 'A') + 8 * (text[3] - '1');
    const toolkit::RulesBoard& board = mm4_game().board;
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&board, list);
    int first = -1;
    // Promotions share their two squares, so the first match only tells whether a piece must be
    // asked for. Other moves return without a key being pressed.
    for (int i = 0; i < n && first < 0; ++i)
        if (list[i].from == from && list[i].to == to) first = i;
    if (first < 0) return 0;
    if (list[first].promotion == 0) {
        *move = list[first];
        return 1;
    }
    mm4_press_key(kKeyShow);
    mm4_press_key(kNumberKey[1]);
    int piece = toolkit::queen;
    // Six readings with five key presses between them. If "Pr" never shows, the piece stays a
    // queen.
    for (int read = 0; read < 6; ++read) {
        char shown[kDisplayRoom];
        mm4_read_afficheur(shown, nullptr);
        if (shown[0] == 'P' && shown[1] == 'r') {
            piece = promotion_of(shown[3], shown);
            break;
        }
        if (read < 5) mm4_press_key(kKeyWhite);
    }
    mm4_press_key(kKeyShow);
    for (int i = 0; i < n; ++i) {
        if (list[i].from == from && list[i].to == to && list[i].promotion == piece) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

void mm4_status_dump(const char* label) {
    char text[kDisplayRoom];
    int point = 0;
    mm4_read_afficheur(text, &point);
    char board[machines::kBoardTextRoom] = "";
    toolkit::RulesBoard machine{};
    // An unreadable board leaves the text empty, and the line is still written.
    if (mm4_read_machine_board(&machine)) machines::board_text(machine, board);
    mm4_io().journal_write("  afficheur %s : [%s]%s diodes d'etat %02x echiquier %s", label, text,
                           point ? " (point)" : "", mm4_machine().io.control_latch, board);
}

}  // namespace brisel::mm4
