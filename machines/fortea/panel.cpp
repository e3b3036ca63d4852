/*
 * Turns board squares, keys and moves into input bits held while the emulated machine runs, and
 * turns its LEDs and RAM back into squares, text and moves. Entering a move joins both directions:
 * the squares are pressed, then RAM is polled until the firmware shows that it took the move, and
 * only then does the game record advance. Presses and LED readings let machine time pass, while
 * display and board reads do not, so the order of calls decides which moment a reading belongs to.
 */
#include "machines/fortea/panel.h"

#include <cstring>

#include "machines/fortea/machine.h"
#include "machines/fortea/run_until.h"
#include "machines/fortea/unit_io.h"

namespace brisel::fortea {
namespace {

// Board byte to RulesBoard piece kind by its low nibble: pawn, king, knight, rook, bishop, queen.
constexpr int8_t kKindOfNibble[6] = {1, 6, 2, 4, 3, 5};

// 0 empty, a piece code, or 127 for an invalid byte.
int8_t decode_board_byte(uint8_t b) {
    // The high nibble is the colour, 1 for White and 2 for Black: 0x10 gives 1, a white pawn, and
    // 0x25 gives -5, a black queen. A zero byte must be caught first, as its colour nibble would
    // make it invalid.
    if (b == 0) return 0;
    const int colour = b >> 4, kind = b & 0x0F;
    if ((colour != 1 && colour != 2) || kind > 5) return 127;
    return static_cast<int8_t>(colour == 1 ? kKindOfNibble[kind] : -kKindOfNibble[kind]);
}

int single_bit(uint8_t v) {
    // v & (v - 1) drops the lowest set bit, so anything left means several: 0x28 leaves 0x20 and
    // gives -1, while 0x08 leaves 0 and gives 3.
    if (v == 0 || (v & (v - 1)) != 0) return -1;
    int b = 0;
    while ((v >> b) != 1) ++b;
    return b;
}

FaPressLog* g_press_log = nullptr;

void log_press(int entry) {
    // Once the log is full, further presses still happen but are no longer noted.
    if (g_press_log != nullptr && g_press_log->count < FaPressLog::kRoom)
        g_press_log->entries[g_press_log->count++] = entry;
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

int fa_piece_key(int kind) {
    // Indexed by piece kind, with no key for 0. Knight and king share keys 7 and 1 with level and
    // referee, so these codes mean pieces only while the firmware expects a piece.
    static constexpr int kKeys[7] = {-1, 11, 7, 5, 9, 3, 1};
    return kind >= 1 && kind <= 6 ? kKeys[kind] : -1;
}

void fa_attach_press_log(FaPressLog* log) {
    g_press_log = log;
    if (log != nullptr) log->count = 0;
}

void fa_press_key(int code) {
    log_press(100 + code);
    FaIo& io = fa_machine().io;
    // Code 13 is bit 1 of column 6. The hold and the release each run the machine for 0.3 s, so
    // that the firmware can see the key go down and come up before the next press.
    io.keys[code >> 1] = static_cast<uint8_t>(io.keys[code >> 1] | (1u << (code & 1)));
    fa_run_for(kKeyHold);
    io.keys[code >> 1] = 0;
    fa_run_for(kKeyRelease);
}

void fa_press_square(int square) {
    log_press(square);
    FaIo& io = fa_machine().io;
    // Square 28 (e4) is bit 4 of sensor byte 3. The release clears the whole byte, so one square
    // at a time is held.
    io.sensors[square >> 3] = static_cast<uint8_t>(io.sensors[square >> 3] | (1u << (square & 7)));
    fa_run_for(kSquareHold);
    io.sensors[square >> 3] = 0;
    fa_run_for(kSquareRelease);
}

void fa_read_ecran(char text[11]) {
    const uint8_t* mem = fa_machine().mem;
    for (int i = 0; i < 10; ++i) {
        // With bit 7 dropped, 0x85 reads as the digit 5 and 0x8A as a blank.
        const uint8_t v = mem[kDisplay + i] & 0x7F;
        char c = '?';
        if (v <= 9)
            c = static_cast<char>('0' + v);
        else if (v == 10)
            c = ' ';
        else if (v >= 0x20 && v <= 0x7E)
            c = static_cast<char>(v);
        text[i] = c;
    }
    text[10] = '\0';
}

int fa_read_machine_board(int8_t squares[64]) {
    const uint8_t* mem = fa_machine().mem;
    for (int rank = 1; rank <= 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            // Ranks lie 16 bytes apart with rank 8 first: e4 is read at 0x0300 + 16 x 4 + 4 =
            // 0x0344 and stored in squares[28].
            const int8_t piece = decode_board_byte(mem[kBoardBase + 16 * (8 - rank) + file]);
            if (piece == 127) return 0;
            squares[(rank - 1) * 8 + file] = piece;
        }
    }
    return 1;
}

bool fa_same_squares(const int8_t squares[64], const toolkit::RulesBoard& board) {
    // Compares the pieces alone; side to move and en passant square play no part.
    return std::memcmp(squares, board.squares, 64) == 0;
}

int fa_lit_square(double ms, uint8_t* trait) {
    FaIo& io = fa_machine().io;
    std::memset(io.led_acc, 0, sizeof io.led_acc);
    // 5,000 cycles make one millisecond, so a window of 100 ms runs 500,000 cycles.
    fa_run_for(static_cast<uint64_t>(ms * 5000.0));
    if (trait != nullptr) *trait = static_cast<uint8_t>(io.led_acc[0] & 0xC0);
    const uint8_t ranks = io.led_acc[1], files = io.led_acc[2];
    if (ranks == 0 && files == 0) return -1;
    const int r = single_bit(ranks), f = single_bit(files);
    if (r < 0 || f < 0) return -2;
    // Bit 0 of the rank LEDs is rank 8: ranks 0x10 and files 0x10 give (7 - 4) x 8 + 4 = 28, e4.
    return (7 - r) * 8 + f;
}

int fa_read_move(toolkit::RulesMove* move) {
    const int lit = fa_lit_square(100, nullptr);
    if (lit < 0) return 0;
    const toolkit::RulesBoard& board = fa_unit().record.board;
    char text[11];
    // Read after the LED window, which runs the machine; the text is then the one standing at the
    // window's end.
    fa_read_ecran(text);
    // White's move starts at character 2 of the display, Black's at character 6.
    const char* shown = text + (board.side == 1 ? 2 : 6);
    if (!is_file(shown[0]) || !is_rank(shown[1]) || !is_file(shown[2]) || !is_rank(shown[3])) return 0;
    const int from = (shown[0] - 'a') + 8 * (shown[1] - '1');
    const int to = (shown[2] - 'a') + 8 * (shown[3] - '1');
    if (from != lit) return 0;
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&board, list);
    for (int i = 0; i < n; ++i) {
        if (list[i].from != from || list[i].to != to) continue;
        *move = list[i];
        // The four characters read name no promotion piece, so the first listed promotion with
        // these squares is turned into the queen's.
        if (move->promotion != 0) move->promotion = 5;
        return 1;
    }
    return 0;
}

void fa_status_dump(const char* label) {
    char text[11];
    fa_read_ecran(text);
    int8_t squares[64];
    // Room for 64 squares, 8 slashes and the NUL. The text stays empty when the firmware's board
    // holds an invalid byte.
    char board_text[73] = "";
    if (fa_read_machine_board(squares)) {
        static constexpr char kLetters[] = ".PNBRQK";
        int k = 0;
        for (int rank = 7; rank >= 0; --rank) {
            for (int file = 0; file < 8; ++file) {
                const int8_t p = squares[rank * 8 + file];
                const char c = kLetters[p < 0 ? -p : p];
                board_text[k++] = p < 0 ? static_cast<char>(c - 'A' + 'a') : c;
            }
            board_text[k++] = '/';
        }
        board_text[k] = '\0';
    }
    uint8_t trait = 0;
    // Comes last because it runs the machine for 300 ms; the display and board above are from
    // before that.
    const int lit = fa_lit_square(300, &trait);
    fa_unit().journal_write("  ecran %s : [%s] diode %d trait %02x echiquier %s", label, text, lit, trait,
                            board_text);
}

void fa_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int wait) {
    int squares[4] = {move.from, move.to, -1, -1};
    int count = 2;
    const int piece = before.squares[move.from];
    const int from = move.from, to = move.to;
    if ((piece == 6 || piece == -6) && (to - from == 2 || from - to == 2)) {
        // The rook follows the king: for e1g1 (4 to 6) it goes from 7 to 5, for e1c1 (4 to 2) from
        // 0 to 3.
        squares[2] = from < to ? from + 3 : from - 4;
        squares[3] = from < to ? from + 1 : from - 1;
        count = 4;
    } else if ((piece == 1 || piece == -1) && to == before.ep_square && before.squares[to] == 0) {
        // The captured pawn stands behind the target square: a white pawn going to d6 (43) takes
        // the one on d5 (35).
        squares[2] = piece > 0 ? to - 8 : to + 8;
        count = 3;
    }
    const bool waits = (wait & 1) != 0;
    char move_text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, move_text);
    for (int i = 0; i < count; ++i) {
        const int sq = squares[i];
        if (i >= 2 || waits) {
            int tries = 0;
            while (tries < kLedTries && fa_lit_square(100, nullptr) != sq) ++tries;
            // After 15 windows of 100 ms without the expected LED, the miss is noted and the
            // square is pressed all the same.
            if (tries == kLedTries)
                fa_unit().journal_write("%s : diode de la case %d absente", move_text, sq);
        }
        fa_press_square(sq);
        // The promotion key follows the target square at once. A display that does not ask for it
        // is journalled, and the key is still pressed.
        if (sq == move.to && i == 1 && move.promotion != 0 && !waits) {
            char text[11];
            fa_read_ecran(text);
            if (std::strncmp(text, "pro", 3) != 0) fa_unit().journal_write("promotion : ecran [%s]", text);
            fa_press_key(fa_piece_key(move.promotion));
        }
    }
}

int fa_enter_move(const toolkit::RulesMove& move, int taken_check) {
    toolkit::FrontEndUnit& unit = fa_unit();
    toolkit::RulesBoard expected = unit.record.board;
    toolkit::rules_make_move(&expected, &move);
    // Must be read before the first press, since acceptance shows as a change from this value.
    const uint8_t noted = fa_machine().mem[kMoveTaken];
    fa_move_piece(unit.record.board, move, 0);
    // Up to 30 checks with 100 ms of machine time after each, so about 3 s before the move counts
    // as refused.
    for (int check = 0; check < kTakenChecks; ++check) {
        bool taken;
        if (taken_check != 0) {
            // Needed when the machine may reply: its own move could alter the board before the
            // check, and the comparison with the expected squares would then fail.
            taken = fa_machine().mem[kMoveTaken] != noted;
        } else {
            int8_t squares[64];
            taken = fa_read_machine_board(squares) && fa_same_squares(squares, expected);
        }
        if (taken) {
            // Recorded only once taken, so that the record's board remains the one the next move
            // and board checks can build on.
            unit.game_record_move(&move);
            return 1;
        }
        fa_run_for(kTakenWait);
    }
    char move_text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, move_text);
    unit.journal_write("coup %s non pris par la machine", move_text);
    fa_status_dump("coup non pris");
    return 0;
}

}  // namespace brisel::fortea
