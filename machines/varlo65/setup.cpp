// Game set-up on the machine: the choice of the way and the POS and MEM sequences.
#include <cstdio>
#include <cstring>

#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/play.h"
#include "machines/varlo65/power_on.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/unit_io.h"

namespace brisel::varlo65 {
namespace {

// Brings the machine to the received game and starts its search, by the shortest of three ways. A
// game one move longer than the record gets just that move, played on the sensors; an untouched
// start position needs ENT alone; otherwise the machine is started again, given the FEN through
// POS and the moves through MEM, compared, and sent ENT. The front end's received game and the
// game record are the shared state: POS must reset the record before MEM replays moves on it.
constexpr const char* kPosInfo = "info string position FEN non mise en place sur la machine";

// Clearing game_in_place closes both short ways, so the next call rebuilds the game from
// varlo_start instead of building on a half-entered one.
SetUp fail() {
    varlo_front().game_in_place = 0;
    return SetUp::kFailed;
}

// The received game extends the record by exactly one move.
bool one_new_move() {
    const VarloFront& f = varlo_front();
    const toolkit::GameRecord& record = varlo_game();
    if (!f.game_in_place || f.received.move_count != record.count + 1) return false;
    if (std::strcmp(f.received.fen_text, f.setup_text) != 0) return false;
    for (int i = 0; i < record.count; ++i)
        if (std::strcmp(f.received.moves[i], record.moves[i]) != 0) return false;
    return true;
}

// ENT alone is enough only if nothing was played or set up, the sensors' game matches the record,
// and the cycle count is still within kFreshStartLimit.
bool start_position_at_once() {
    const VarloFront& f = varlo_front();
    const toolkit::GameRecord& record = varlo_game();
    return f.game_in_place && record.count == 0 && f.setup_text[0] == '\0' && varlo_state() == kStateIdle &&
           varlo_board_matches(record.board) && varlo_cpu().cycles <= kFreshStartLimit &&
           f.received.fen_text[0] == '\0' && f.received.move_count == 0;
}

// Names every piece of the board through the POS mode, then the side to move.
bool pos_set_up(const toolkit::RulesBoard& board) {
    varlo_set_sensors(board.squares);
    varlo_press_key(kKeyPos);
    if (!varlo_wait_state(kStateSetUp, kStateWaitTries)) {
        varlo_io().journal_write("mise en place : la machine n'entre pas en mode POS (etat %d)",
                                 varlo_state());
        varlo_io().uci_send("%s", kPosInfo);
        return false;
    }
    // Squares count from a1 by file, then rank; positive codes are white, negative black. A white
    // pawn (1) on e4, square 28, gives the white key, kKeyCodes[1], kKeyCodes[5] for file 28 & 7 =
    // 4, kKeyCodes[4] for rank 28 >> 3 = 3, then ENT.
    for (int s = 0; s < 64; ++s) {
        const int c = board.squares[s];
        if (c == 0) continue;
        varlo_press_key(c > 0 ? kKeyWhite : kKeyBlack);
        varlo_press_key(kKeyCodes[c > 0 ? c : -c]);
        varlo_press_key(kKeyCodes[1 + (s & 7)]);
        varlo_press_key(kKeyCodes[1 + (s >> 3)]);
        varlo_press_key(kKeyEnt);
    }
    varlo_press_key(board.side != 0 ? kKeyWhite : kKeyBlack);
    varlo_press_key(kKeyEnt);
    varlo_press_key(kKeyLeave);
    if (!varlo_wait_state(kStateIdle, kStateWaitTries) || !varlo_board_matches(board)) {
        varlo_io().journal_write("mise en place : position de la machine differente (etat %d)",
                                 varlo_state());
        varlo_io().uci_send("%s", kPosInfo);
        return false;
    }
    // Differing castling rights are reported but do not fail the set-up, since the board itself
    // already matches.
    const int machine_rights = varlo_ram(kRamCastling);
    if (machine_rights != board.castling) {
        varlo_io().journal_write("mise en place : droits de roque de la machine %x, de la FEN %x",
                                 machine_rights, static_cast<unsigned>(board.castling));
        varlo_io().uci_send(
            "info string roques : la machine deduit ses droits de roque de la place des rois et des tours "
            "(%x), "
            "la FEN dit %x",
            machine_rights, static_cast<unsigned>(board.castling));
    }
    if (board.ep_square >= 0)
        varlo_io().uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    VarloFront& f = varlo_front();
    // The record restarts from the FEN position because mem_moves looks up its moves there; the
    // saved text lets one_new_move recognise the same game later.
    toolkit::game_record_reset(&varlo_game(), &board);
    std::snprintf(f.setup_text, sizeof f.setup_text, "%s", f.received.fen_text);
    return true;
}

// Every received move through the edit mode.
bool mem_moves() {
    varlo_press_key(kKeyMem);
    if (!varlo_wait_state(kStateEdit, kStateWaitTries)) {
        varlo_io().journal_write("mode edition (MEM) refuse, etat %d", varlo_state());
        return false;
    }
    const VarloFront& f = varlo_front();
    for (int i = 0; i < f.received.move_count; ++i) {
        toolkit::RulesMove move{};
        // Each text is resolved on the record's current board, which varlo_enter_move advances
        // when the machine takes a move, so the moves must go in order.
        if (!toolkit::rules_find_move(&varlo_game().board, f.received.moves[i], &move)) return false;
        if (!varlo_enter_move(move)) return false;
    }
    varlo_press_key(kKeyLeave);
    if (!varlo_wait_state(kStateIdle, kStateWaitTries)) {
        varlo_io().journal_write("sortie du mode edition refusee, etat %d", varlo_state());
        return false;
    }
    return true;
}

}  // namespace

// Tests the state before each run and once after the last, so a state already reached costs no
// cycles and zero tries still gives one test.
bool varlo_wait_state(int wanted, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (varlo_state() == wanted) return true;
        varlo_run_for(kStateWaitStep);
    }
    return varlo_state() == wanted;
}

SetUp varlo_set_up(const VarloGo& go) {
    VarloFront& f = varlo_front();
    if (one_new_move() && varlo_state() == kStateIdle) {
        toolkit::RulesMove move{};
        // The index is valid: one_new_move has proved that move_count is record.count + 1, hence
        // at least 1.
        const char* text = f.received.moves[f.received.move_count - 1];
        if (!toolkit::rules_find_move(&varlo_game().board, text, &move) || !varlo_enter_move(move))
            return fail();
        return SetUp::kSearchingOnItsOwn;
    }
    if (start_position_at_once()) {
        varlo_press_key(kKeyEnt);
        return SetUp::kSearchingAfterEnt;
    }
    varlo_io().journal_write("partie remise en place (%d coups%s)", f.received.move_count,
                             f.received.fen_text[0] != '\0' ? ", depuis une FEN" : "");
    if (!varlo_start()) return SetUp::kFailed;
    if (f.received.fen_text[0] != '\0' && !pos_set_up(go.setup_board)) return fail();
    if (f.received.move_count > 0 && !mem_moves()) return fail();
    // Last comparison before ENT; it also covers a restart with neither FEN nor moves.
    if (!varlo_board_matches(varlo_game().board)) {
        varlo_io().journal_write("partie remise en place : position de la machine differente");
        return fail();
    }
    varlo_press_key(kKeyEnt);
    return SetUp::kSearchingAfterEnt;
}

}  // namespace brisel::varlo65
