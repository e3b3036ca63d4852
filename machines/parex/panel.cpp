/*
 * Works the machine as a player's hand would: keys and squares are held and released for set
 * stretches of machine time, moves and options are made of such presses, and results are read back
 * from the LEDs or RAM. The functions at the end decide whether a running search is held back,
 * goes on or stops.
 */
#include "machines/parex/panel.h"

#include "machines/common/pacing.h"
#include "machines/parex/game.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/run_until.h"

namespace brisel::parex {
namespace {

std::vector<int>* g_press_log = nullptr;

// list_code_byte: the firmware's piece codes 0-11 as piece bytes.
constexpr uint8_t kListCodeByte[12] = {0x40, 0x50, 0x48, 0x58, 0x4F, 0x5F,
                                       0x4E, 0x5E, 0x4C, 0x5C, 0x4A, 0x5A};

}  // namespace

// The result is a mask for fkeys: codes 2 to 5 give bits 2 to 5, and other codes give 0, no key
// held.
uint8_t promotion_key(int code) {
    switch (code) {
        case 2:
            return 0x04;
        case 3:
            return 0x08;
        case 4:
            return 0x10;
        case 5:
            return 0x20;
        default:
            return 0;
    }
}

uint8_t piece_byte(int piece) {
    static constexpr uint8_t kWhite[7] = {0, 0x40, 0x48, 0x4A, 0x4C, 0x4E, 0x4F};
    const int k = piece > 0 ? piece : -piece;
    if (k < 1 || k > 6) return 0x80;
    // The sign is the colour: -1 gives 0x40 + 0x10 = 0x50.
    return static_cast<uint8_t>(kWhite[k] + (piece < 0 ? 0x10 : 0));
}

void parex_attach_press_log(std::vector<int>* log) { g_press_log = log; }

void parex_press_key(uint8_t code) {
    ParexMachine& m = parex_machine();
    // Key entries start at 0x100, clear of the squares 0 to 63 that parex_press_square logs.
    if (g_press_log) g_press_log->push_back(0x100 + code);
    m.io.fkeys = code;
    parex_run_for(kPressHold);
    m.io.fkeys = 0;
    parex_run_for(kPressRelease);
}

void parex_press_square(int square) {
    ParexMachine& m = parex_machine();
    if (g_press_log) g_press_log->push_back(square);
    m.io.pressed_square = square;
    parex_run_for(kPressHold);
    m.io.pressed_square = -1;
    parex_run_for(kPressRelease);
}

int parex_set_option_c(int want) {
    parex_press_key(kKeyOptions);
    const LedScan s = parex_scan_leds(2, 200.0);
    // Bit 10 is the fixed LED of column 2, the column of the square pressed below; a blinking one
    // would be bit 26 and count as off.
    if (static_cast<int>((s >> 10) & 1) == want) {
        parex_press_key(kKeyClear);
        parex_run_for(kSettle);
        return 1;
    }
    parex_press_square(2);
    const LedScan s2 = parex_scan_leds(2, 200.0);
    parex_press_key(kKeyClear);
    parex_run_for(kSettle);
    const int state = static_cast<int>((s2 >> 10) & 1);
    if (state != want) {
        parex_unit().journal_write("option C (saisie des deux camps) : etat %d au lieu de %d", state, want);
        parex_journal_scan("options", s2);
        return 0;
    }
    return 1;
}

void parex_move_piece(const toolkit::RulesMove& move) {
    // The record must still stand before the move, as the moving piece is read from its start
    // square.
    const toolkit::RulesBoard& b = parex_unit().record.board;
    const int from = move.from, to = move.to;
    const int p = b.squares[from];
    const int kind = p > 0 ? p : -p;
    parex_press_square(from);
    parex_press_square(to);
    if (kind == 6 && (to - from == 2 || to - from == -2)) {
        if (from < to) {
            // The rook follows the king: with the king going from 4 to 6 it moves from 7 to 5, and
            // with the king going from 4 to 2 from 0 to 3.
            parex_press_square(from + 3);
            parex_press_square(from + 1);
        } else {
            parex_press_square(from - 4);
            parex_press_square(from - 1);
        }
    } else if (kind == 1 && to == b.ep_square) {
        // The captured pawn stands one rank behind the target: square 36 for a white capture on
        // 44.
        parex_press_square(p > 0 ? to - 8 : to + 8);
    }
    if (move.promotion != 0) parex_press_key(promotion_key(move.promotion));
}

int parex_check_machine_board() {
    const ParexMachine& m = parex_machine();
    const toolkit::RulesBoard& e = parex_received().fen_board;
    for (int r = 0; r < 8; ++r) {
        for (int f = 0; f < 8; ++f) {
            // Ranks lie 16 bytes apart, so square 28 (rank 3, file 4) is at offset 52. An occupied
            // byte is an index into the piece list, whose code must translate to the expected
            // piece.
            const uint8_t c = m.mem[kBoardRam + 16 * r + f];
            const int piece = e.squares[r * 8 + f];
            if (piece == 0) {
                if (c != 0x80) return 0;
                continue;
            }
            // Tested before the lookup, so that the index stays within 32 entries.
            if (c > 0x1F) return 0;
            const uint8_t k = m.mem[kPieceList + c];
            if (k > 11 || kListCodeByte[k] != piece_byte(piece)) return 0;
        }
    }
    return 1;
}

void parex_throttle() {
    const ParexPace& p = parex_pace();
    machines::pace(machines::PaceOrigin{p.machine_base, p.real_base}, parex_machine_seconds(), parex_speed(),
                   parex_unit().stop_flag, parex_unit().answer_due);
}

// Gives 1 when no preparation is running, be it that none was or that it ends here, and 0 while it
// goes on.
int parex_preparation_check() {
    ParexPace& p = parex_pace();
    if (p.preparation_active == 0) return 1;
    const char* why = nullptr;
    const double now = machines::real_seconds();
    const double due = parex_unit().answer_due;
    if (parex_machine_seconds() - p.preparation_start > 300.0)
        why = "plus de 300 s de machine";
    else if (parex_unit().stop_flag.load() != 0)
        why = "interrompue par stop";
    else if (now >= p.search_deadline || (due > 0 && now >= due))
        why = "interrompue, le temps du coup est passe";
    if (why == nullptr) return 0;
    // The search's deadline, a stop and the answer's due time end it too: the machine is
    // then told to move like any searching machine.
    p.preparation_active = 0;
    // Pacing starts afresh here, so machine time run during the preparation is not counted in the
    // search's pace.
    p.real_base = now;
    p.machine_base = parex_machine_seconds();
    parex_unit().journal_write("  preparation : %s", why);
    return 1;
}

int parex_run_callback() {
    // A running preparation is not throttled. The answer 0 lets the machine go on, 1 ends the run.
    if (parex_preparation_check() == 0) return 0;
    parex_throttle();
    if (parex_unit().stop_flag.load() != 0) return 1;
    return machines::real_seconds() >= parex_pace().search_deadline ? 1 : 0;
}

}  // namespace brisel::parex
