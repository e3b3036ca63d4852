/*
 * Turns moves into key and square presses, runs the machine between them, and reads the outcome
 * back from the display and the firmware's board in RAM. An opponent's move goes through
 * mod_enter_move, which presses it, polls until it is taken and only then records it in the game.
 * The machine's own move is read by mod_read_move against the legal moves of the game's position,
 * so that position must still be the one before the move. Machine time advances through
 * mod_run_for, on which the presses and polls are built.
 */
#include "machines/modena/front_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machines/common/board_reader.h"
#include "machines/common/board_text.h"
#include "machines/modena/display.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/run_loop.h"

namespace brisel::modena {
namespace {

// The raw rows of an invalid board: 8 x (16 hexadecimal digits and '/') and a NUL.
constexpr int kRawRowsRoom = 8 * 17 + 1;

// Rows start 10 bytes apart though only 8 are squares: e4 (rank 3, file 4) is at 0x0215 + 34 =
// 0x0237.
uint8_t board_byte(int rank, int file) { return mod_machine().block.memory[kBoardBase + 10 * rank + file]; }

// The piece the machine names on its promotion display, by its fourth character; 0 none.
int promotion_named(char c) {
    // The display's table has no S, so that shape comes back as '5'.
    switch (c) {
        case '5':
            return toolkit::knight;
        case 'L':
            return toolkit::bishop;
        case 'T':
            return toolkit::rook;
        case 'D':
            return toolkit::queen;
        default:
            return 0;
    }
}

}  // namespace

bool mod_board_code(uint8_t byte, int8_t* code) {
    if (byte == 0) {
        *code = 0;
        return true;
    }
    // The high nibble is the colour, 1 White or 2 Black; the low nibble must be even, and its half
    // indexes kPiece. 0x16 gives index 3, a white rook; 0x2A gives index 5, a black queen.
    const int colour = byte >> 4, low = byte & 0x0F;
    if ((colour != 1 && colour != 2) || (low & 1) != 0) return false;
    static constexpr int8_t kPiece[8] = {toolkit::pawn, toolkit::knight, toolkit::bishop, toolkit::rook,
                                         toolkit::rook, toolkit::queen,  toolkit::king,   toolkit::king};
    const int8_t p = kPiece[low >> 1];
    *code = static_cast<int8_t>(colour == 1 ? p : -p);
    return true;
}

int mod_wait_afficheur(const char* text, double limit_ms) {
    const size_t n = std::strlen(text);
    // The display is looked at before the limit is tested, so a limit of 0 still gets one look
    // without running the machine. A limit of 50 gives looks at 0, 20, 40 and 60 ms.
    for (double elapsed = 0;; elapsed += 20) {
        char shown[kDisplayRoom];
        mod_read_afficheur(shown, nullptr);
        if (std::strncmp(shown, text, n) == 0) return 1;
        if (elapsed >= limit_ms) return 0;
        mod_run_for(kDisplayPoll);
    }
}

int mod_read_machine_board(toolkit::RulesBoard* board) {
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            int8_t code = 0;
            if (!mod_board_code(board_byte(rank, file), &code)) return 0;
            board->squares[rank * 8 + file] = code;
        }
    }
    return 1;
}

bool mod_board_is(const toolkit::RulesBoard& expected) {
    toolkit::RulesBoard machine{};
    return mod_read_machine_board(&machine) && machines::same_squares(machine, expected);
}

int mod_read_move(toolkit::RulesMove* move) {
    char c[kDisplayRoom];
    mod_read_afficheur(c, nullptr);
    const bool shape = c[0] >= 'A' && c[0] <= 'H' && c[1] >= '1' && c[1] <= '8' && c[2] >= 'A' &&
                       c[2] <= 'H' && c[3] >= '1' && c[3] <= '8';
    if (!shape) return 0;
    // "E2E4" gives from = 4 + 8 = 12 and to = 4 + 24 = 28.
    const int from = (c[0] - 'A') + 8 * (c[1] - '1');
    const int to = (c[2] - 'A') + 8 * (c[3] - '1');
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&mod_game().board, list);
    int promotion = -1;
    // The first legal move between the two squares settles whether a promotion piece is needed.
    // With no such move, promotion stays -1 and the second loop matches nothing, so an illegal
    // reading returns 0.
    for (int i = 0; i < n && promotion < 0; ++i) {
        if (list[i].from != from || list[i].to != to) continue;
        promotion = 0;
        if (list[i].promotion != 0) {
            switch (board_byte(to >> 3, to & 7) & 0x0F) {
                case 6:
                case 8:
                    promotion = toolkit::rook;
                    break;
                case 4:
                    promotion = toolkit::bishop;
                    break;
                case 2:
                    promotion = toolkit::knight;
                    break;
                // A low nibble of 0, which a pawn or an empty square has, also ends here as a
                // queen.
                default:
                    promotion = toolkit::queen;
                    break;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (list[i].from == from && list[i].to == to && list[i].promotion == promotion) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

void mod_press_key(uint8_t key) {
    ModIoState& io = mod_machine().io;
    // Replaces the whole key byte, so one key is held at a time. The released run keeps two
    // presses of the same key apart.
    io.key_byte = key;
    mod_run_for(kPressHeld);
    io.key_byte = 0;
    mod_run_for(kPressReleased);
}

void mod_press_square(int square) {
    uint8_t& row = mod_machine().io.sensors[square >> 3];
    // Square 28 (e4) sets bit 4 of sensors[3]; the assignment drops any other square held in that
    // row.
    row = static_cast<uint8_t>(1u << (square & 7));
    mod_run_for(kPressHeld);
    row = 0;
    mod_run_for(kPressReleased);
}

void mod_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int machine_move) {
    const int from = move.from, to = move.to;
    const int p = before.squares[from];
    mod_press_square(from);
    mod_press_square(to);
    if (std::abs(p) == toolkit::pawn && to == before.ep_square && before.squares[to] == 0) {
        // The captured pawn stands behind the destination: for White's e5d6, to is 43 and the
        // third press is 35, d5.
        mod_press_square(p > 0 ? to - 8 : to + 8);
        return;
    }
    if (std::abs(p) == toolkit::king && std::abs((to & 7) - (from & 7)) == 2) {
        const bool king_side = to > from;
        // The rook follows the king, corner first: e1g1 presses h1 (7) then f1 (5), e1c1 presses
        // a1 (0) then d1 (3).
        mod_press_square(king_side ? from + 3 : from - 4);
        mod_press_square(king_side ? from + 1 : from - 1);
        return;
    }
    if (move.promotion == 0) return;
    char text[kDisplayRoom];
    mod_read_afficheur(text, nullptr);
    char move_text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, move_text);
    // A missing "Pr" prompt is only journaled; the promotion is still completed below.
    if (!(text[0] == 'P' && text[1] == 'r')) {
        mod_io().journal_write("%s : pas de demande de piece de promotion", move_text);
        mod_status_dump("promotion");
    }
    if (machine_move) {
        if (promotion_named(text[3]) != move.promotion)
            mod_io().journal_write("promotion de la machine : piece %d lue sur son echiquier, afficheur [%s]",
                                   move.promotion, text);
        mod_press_square(to);
    } else {
        mod_press_key(piece_key(move.promotion));
    }
}

int mod_enter_move(const toolkit::RulesMove& move, int play_mode) {
    // The move is made on a copy, since the game's own board must stay unchanged until the machine
    // has taken the move.
    toolkit::RulesBoard expected = mod_game().board;
    toolkit::rules_make_move(&expected, &move);
    mod_move_piece(mod_game().board, move, 0);
    mod_run_for(kTakenPoll);
    // Up to 300 looks 10 ms apart, about 3 s of machine time. Play mode takes a display without
    // "--" and not starting with "Pr" as acceptance; otherwise the firmware's board must equal the
    // expected one.
    for (int check = 0; check < kTakenPolls; ++check) {
        if (check > 0) mod_run_for(kTakenPoll);
        if (play_mode) {
            char text[kDisplayRoom];
            mod_read_afficheur(text, nullptr);
            if (std::strstr(text, "--") == nullptr && !(text[0] == 'P' && text[1] == 'r'))
                return mod_io().game_record_move(&move);
        } else if (mod_board_is(expected)) {
            mod_run_for(kTakenSettle);
            return mod_io().game_record_move(&move);
        }
    }
    // Out of polls: the game record is left as it was, and the caller gets 0.
    char move_text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, move_text);
    mod_io().journal_write("coup %s non pris par la machine", move_text);
    mod_status_dump("coup non pris");
    return 0;
}

void mod_status_dump(const char* label) {
    char text[kDisplayRoom];
    int point = 0;
    mod_read_afficheur(text, &point);
    char board[kRawRowsRoom] = "";
    toolkit::RulesBoard machine{};
    if (mod_read_machine_board(&machine)) {
        char text72[machines::kBoardTextRoom];
        machines::board_text(machine, text72);
        std::memcpy(board, text72, sizeof text72);
    } else {
        // The raw rows, rank 8 first: eight bytes in hexadecimal and a slash each.
        char* at = board;
        // The limit of 3 counts snprintf's NUL, which the next byte or slash overwrites, so a row
        // takes 17 characters.
        for (int rank = 7; rank >= 0; --rank) {
            for (int file = 0; file < 8; ++file) at += std::snprintf(at, 3, "%02x", board_byte(rank, file));
            *at++ = '/';
        }
        *at = '\0';
    }
    mod_io().journal_write("  afficheur %s : [%s]%s echiquier %s", label, text, point ? " (point)" : "",
                           board);
}

}  // namespace brisel::modena
