/*
 * Brings the emulated machine to the received position and starts its search. parex_play tries the
 * fast path first; otherwise parex_sync_game restores a stored snapshot or the power-on one,
 * replays the moves that are left and switches option C off, and the MOVE key then starts the
 * search. The machine's RAM and the game record have to advance together, and in_step drops to 0
 * when parex_play cannot synchronise them.
 */
#include "machines/parex/play.h"

#include <cstring>

#include "machines/common/reach_position.h"
#include "machines/common/real_clock.h"
#include "machines/parex/game.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"
#include "machines/parex/run_until.h"
#include "machines/parex/search.h"

namespace brisel::parex {
namespace {

// The hooks through which the shared restore and replay templates reach this machine. enter_move
// presses first and records second, because parex_move_piece needs the board as it stood before
// the move.
struct ParexAccess {
    static ParexFront& front() { return parex_front(); }
    static toolkit::FrontEndUnit& io() { return parex_unit(); }
    static void restore(const ParexInstantane& s) { parex_snapshot_restore(s); }
    static void take(ParexInstantane* s) { parex_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int) {
        parex_move_piece(move);
        parex_unit().game_record_move(&move);
        return 1;
    }
};

int fen_fail(const char* what) {
    if (what != nullptr) parex_unit().journal_write("%s", what);
    parex_unit().journal_write("position FEN ratee");
    return 0;
}

}  // namespace

int parex_fen_setup() {
    ParexMachine& m = parex_machine();
    ParexFront& f = parex_front();
    toolkit::FrontEndUnit& io = parex_unit();
    const ParexPosition& p = parex_received();
    if (m.mem[kReversedByte] != 0) {
        io.journal_write("position : echiquier retourne (0Eh = %02x)", m.mem[kReversedByte]);
        return fen_fail(nullptr);
    }
    parex_press_key(kKeyOptions);
    parex_press_key(kKeySecond);
    parex_press_square(16);
    for (int r = 0; r < 8; ++r)
        for (int file = 0; file < 8; ++file) {
            // Rows are 16 bytes apart: e4 is square 28, row 3 and file 4, so it goes to 0x80 + 48
            // + 4 = 0xB4. Only offsets 0 to 7 of a row are written, which leaves kSideByte at 0x8B
            // alone.
            const int piece = p.fen_board.squares[r * 8 + file];
            m.mem[kBoardRam + 16 * r + file] = piece == 0 ? 0x80 : piece_byte(piece);
        }
    parex_press_key(kKeyClear);
    parex_run_for(kSettle);
    if (!parex_check_machine_board())
        return fen_fail("position : echiquier de la machine different apres la mise en place");
    parex_press_key(kKeyOptions);
    const uint8_t want = p.fen_board.side == 0 ? 0x10 : 0x00;
    // Square 4 is pressed only when the side byte differs from the wanted one; the byte is read
    // again after CLEAR, and a mismatch then fails the set-up.
    if (m.mem[kSideByte] != want) parex_press_square(4);
    parex_press_square(5);
    parex_press_key(kKeyClear);
    parex_run_for(kSettle);
    if (m.mem[kSideByte] != want) {
        io.journal_write("position : trait %02x au lieu de %02x", m.mem[kSideByte], want);
        return fen_fail(nullptr);
    }
    if ((m.mem[kBookByte] & 0x80) == 0)
        io.journal_write("position : livre encore actif (0901h = %02x)", m.mem[kBookByte]);
    if (!parex_check_machine_board()) return fen_fail(nullptr);
    // The record takes the FEN only after the second board comparison, so a failed set-up leaves
    // it as it was.
    toolkit::game_record_reset(&io.record, &p.fen_board);
    std::strcpy(f.record_fen, p.fen_text);  // the same room
    return 1;
}

namespace {

int sync_steps(int move_count) {
    ParexFront& f = parex_front();
    toolkit::FrontEndUnit& io = parex_unit();
    const ParexPosition& p = parex_received();
    int from = 0;
    const machines::StoreRestore restored = machines::restore_store_prefix<ParexAccess>(p, move_count, &from);
    if (restored == machines::StoreRestore::kFailed) return 0;
    if (restored == machines::StoreRestore::kNotApplicable) {
        toolkit::RulesBoard start;
        toolkit::rules_init(&start);
        toolkit::game_record_reset(&io.record, &start);
        parex_snapshot_restore(f.power_on_snapshot);
        f.in_step = 1;
        f.record_fen[0] = '\0';
        if (p.fen_text[0] != '\0' && !parex_fen_setup()) return 0;
        if (move_count == 0) return 1;
        // Option C has to be on before the replay enters moves for both sides. A restored slot
        // skips this switch and goes straight to the replay.
        const int on = parex_set_option_c(1);
        f.store.count = 0;
        if (!on) return 0;
        machines::store_begin<ParexAccess>(p);
        from = 0;
    }
    if (!machines::replay_moves<ParexAccess>(p, from, move_count)) return 0;
    return parex_set_option_c(0);
}

}  // namespace

int parex_sync_game(int move_count) {
    const double t0 = machines::real_seconds();
    const int ok = sync_steps(move_count);
    // A failure can leave the machine partway through the moves, so the stored slots are dropped
    // with it.
    if (!ok) parex_front().store.count = 0;
    parex_unit().journal_write("partie remise en place (%d coups%s) en %.3f s", move_count,
                               parex_received().fen_text[0] != '\0' ? ", depuis une FEN" : "",
                               machines::real_seconds() - t0);
    return ok;
}

int parex_play(int move_count, double budget_s, double go_time_s, const toolkit::RulesMove* legal,
               int legal_count, toolkit::RulesMove* out) {
    ParexFront& f = parex_front();
    toolkit::FrontEndUnit& io = parex_unit();
    const ParexPosition& p = parex_received();
    SearchStart start{parex_machine().nodes, machines::real_seconds()};
    if (machines::fast_path_applies(f, io.record, p, move_count)) {
        machines::fast_path_enter<ParexAccess>(p, move_count);
        return parex_search(start, 0, budget_s, go_time_s, legal, legal_count, out);
    }
    if (!parex_sync_game(move_count)) {
        io.uci_send("info string partie non remise en place sur la machine");
        f.in_step = 0;
        return 0;
    }
    // Taken afresh so that the replay's nodes and seconds stay out of the search rate; go_time_s
    // still charges that time to the budget.
    start = SearchStart{parex_machine().nodes, machines::real_seconds()};
    parex_press_key(kKeyMove);
    return parex_search(start, 1, budget_s, go_time_s, legal, legal_count, out);
}

}  // namespace brisel::parex
