/*
 * Answers a go by checking the received moves, bringing the machine to the position by the
 * shortest road that applies, and starting its search. The front state's in-step mark and store
 * say what may be reused; a failure clears them so that the next try does not build on a doubtful
 * board. Each placing step is checked against the display or the firmware's board before the next
 * one relies on it. The reference bytes are read just before the machine is set thinking and
 * passed on to the search.
 */
#include "machines/fortea/play.h"

#include <cstring>

#include "machines/common/reach_position.h"
#include "machines/common/real_clock.h"
#include "machines/fortea/game.h"
#include "machines/fortea/instantane.h"
#include "machines/fortea/panel.h"
#include "machines/fortea/power_on.h"
#include "machines/fortea/run_until.h"
#include "machines/fortea/search.h"

namespace brisel::fortea {
namespace {

// The shared store, replay and fast-path templates reach this unit through these static functions,
// so they need no knowledge of its machine.
struct FaAccess {
    static FaFront& front() { return fa_front(); }
    static toolkit::FrontEndUnit& io() { return fa_unit(); }
    static void restore(const FaInstantane& s) { fa_snapshot_restore(s); }
    static void take(FaInstantane* s) { fa_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int reply_allowed) {
        // The flag picks the check for acceptance: with a reply allowed the move-taken byte is
        // watched, otherwise the whole board is compared.
        return fa_enter_move(move, reply_allowed);
    }
};

bool display_begins(const char* word) {
    char text[11];
    fa_read_ecran(text);
    // Compares only as many characters as the word has, so whatever follows it on the display is
    // ignored.
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

void journal_display(const char* format, const char* word) {
    char text[11];
    fa_read_ecran(text);
    // The format needs two %s when a word is given, the word first and then the display, and a
    // single one when it is null.
    if (word != nullptr)
        fa_unit().journal_write(format, word, text);
    else
        fa_unit().journal_write(format, text);
}

bool board_is(const toolkit::RulesBoard& expected) {
    int8_t squares[64];
    // Also false when the firmware's board holds an invalid byte, as the read then fails.
    return fa_read_machine_board(squares) && fa_same_squares(squares, expected);
}

// The FEN's pieces from a8 to h1, a colour key before each change of colour and a piece key
// before each change of kind, then Go.
int set_up_fen(const toolkit::RulesBoard& board) {
    toolkit::FrontEndUnit& io = fa_unit();
    fa_press_key(kKeySetUp);
    fa_press_key(kKeySetUp);
    // Checked before any piece key, because the same keys have other meanings outside set-up: 7 is
    // the knight here but level elsewhere.
    if (!display_begins("set")) {
        journal_display("mise en place refusee [%s]", nullptr);
        fa_status_dump("set");
        return 0;
    }
    fa_press_key(kKeyClearBoard);
    // Starts from White with no kind chosen, so the first piece always gets its piece key and gets
    // a colour key only if it is black. A black rook on a8 and knight on b8 give colour, 9, a8, 7,
    // b8.
    int colour = 1, kind = 0;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const int square = rank * 8 + file;
            const int piece = board.squares[square];
            if (piece == 0) continue;
            const int c = piece > 0 ? 1 : 0, k = piece > 0 ? piece : -piece;
            if (c != colour) fa_press_key(kKeyColour);
            if (k != kind) fa_press_key(fa_piece_key(k));
            fa_press_square(square);
            colour = c;
            kind = k;
        }
    }
    fa_press_key(kKeyGo);
    fa_run_for(kKeyRelease);
    if (!board_is(board)) {
        io.journal_write("position FEN : echiquier de la machine different");
        fa_status_dump("fen");
        return 0;
    }
    // Not a failure: the pieces are right, so the limit is reported and the placing goes on.
    if (board.ep_square >= 0)
        io.uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    return 1;
}

// Referee mode on (with the side to move given), from the power-on instantane.
int power_on_road(const machines::ReceivedPosition& p) {
    FaFront& f = fa_front();
    toolkit::FrontEndUnit& io = fa_unit();
    if (f.power_on_snapshot.valid != 1) return 0;
    fa_snapshot_restore(f.power_on_snapshot);
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    // The restore takes the machine back to the start position, so the record must go back with
    // it; the board check below relies on the two agreeing.
    toolkit::game_record_reset(&io.record, &start);
    f.record_fen[0] = '\0';
    if (!board_is(start)) {
        f.in_step = 0;
        io.journal_write("nouvelle partie : echiquier de l'instantane different");
        fa_status_dump("nouvelle");
        return 0;
    }
    f.in_step = 1;
    // A FEN's pieces are set up before referee mode, and the record then restarts from the FEN's
    // board, so that later checks and moves count from there.
    if (p.fen_text[0] != '\0') {
        if (!set_up_fen(p.fen_board)) return 0;
        toolkit::game_record_reset(&io.record, &p.fen_board);
        std::strcpy(f.record_fen, p.fen_text);
    }
    fa_press_key(kKeyReferee);
    if (!display_begins("ref on")) {
        journal_display("mode ref %s : ecran [%s]", "on");
        return 0;
    }
    // Side 0 is Black. White to move needs no keys, while Black needs the colour key, a check of
    // the menu, then the black-to-move key.
    if (io.record.board.side == 0) {
        fa_press_key(kKeyColour);
        if (!display_begins("chn color")) {
            journal_display("Change Color : ecran [%s]", nullptr);
            return 0;
        }
        fa_press_key(kKeyBlackToMove);
    }
    // Must pass before the store begins, or slot 0 would keep a wrong board for later restores.
    if (!board_is(io.record.board)) {
        io.journal_write("mode ref : echiquier de la machine different");
        fa_status_dump("ref");
        return 0;
    }
    // The store starts here, its slot 0 taken at once.
    machines::store_begin<FaAccess>(p);
    return 1;
}

int referee_off() {
    FaFront& f = fa_front();
    toolkit::FrontEndUnit& io = fa_unit();
    fa_press_key(kKeyReferee);
    if (!display_begins("ref off")) {
        journal_display("mode ref %s : ecran [%s]", "off");
        // The stored instantanes led to this state, so they are dropped and the next attempt
        // cannot start from them.
        f.store.count = 0;
        return 0;
    }
    if (!board_is(io.record.board)) {
        io.journal_write("sortie du mode ref : echiquier de la machine different");
        fa_status_dump("ref off");
        f.store.count = 0;
        return 0;
    }
    return 1;
}

// One placing attempt: the snapshot road or the power-on road, the moves, referee mode off.
int place(const machines::ReceivedPosition& p, int move_count) {
    int from = 0;
    // On success, from is the index of the first move still to be entered. A failed restore ends
    // the attempt, whereas a store that does not apply only leads to the power-on road with every
    // move.
    const machines::StoreRestore restored = machines::restore_store_prefix<FaAccess>(p, move_count, &from);
    if (restored == machines::StoreRestore::kFailed) return 0;
    if (restored == machines::StoreRestore::kNotApplicable) {
        if (!power_on_road(p)) return 0;
        from = 0;
    }
    if (!machines::replay_moves<FaAccess>(p, from, move_count)) {
        fa_front().store.count = 0;
        return 0;
    }
    // Referee mode has to be off before the caller's Go sets the machine thinking.
    return referee_off();
}

}  // namespace

int fa_play(int move_count, double budget_s, double go_time_s, toolkit::RulesMove* out) {
    FaFront& f = fa_front();
    toolkit::FrontEndUnit& io = fa_unit();
    const machines::ReceivedPosition& p = fa_received();

    // Every received move must be legal, so that every later search for them succeeds.
    toolkit::RulesBoard board;
    // The check plays on a scratch board, so an illegal move returns 0 with the machine and the
    // held game untouched.
    machines::received_start_board(p, &board);
    for (int i = 0; i < move_count; ++i) {
        toolkit::RulesMove move;
        if (!toolkit::rules_find_move(&board, p.moves[i], &move)) {
            io.uci_send("info string coup illegal dans la position recue : %s", p.moves[i]);
            return 0;
        }
        toolkit::rules_make_move(&board, &move);
    }

    // Fast path: the held game and one move more, entered in play mode.
    if (machines::fast_path_applies(f, io.record, p, move_count)) {
        // Read before the move is entered: in play mode the machine may start thinking as soon as
        // it takes the move, and bytes read later could already have changed.
        const FaReference reference = fa_reference_bytes();
        if (machines::fast_path_enter<FaAccess>(p, move_count)) {
            f.in_step = 1;
            return fa_search(budget_s, go_time_s, out, reference);
        }
        io.journal_write("coup adverse non pris : partie remise en place");
        // A refused move may leave the machine between two positions, so the held game and its
        // store are given up and the full placing below takes over.
        f.in_step = 0;
        f.store.count = 0;
    }

    const double placing_start = machines::real_seconds();
    for (int attempt = 1;; ++attempt) {
        if (place(p, move_count)) break;
        io.journal_write("remise en place ratee, essai %d : machine rallumee", attempt);
        f.store.count = 0;
        // The restart stands first in the condition, so it also runs after the second failure: at
        // most two placings, each failure followed by a power-on.
        if (!fa_start() || attempt == 2) {
            io.journal_write("partie non remise en place");
            // A successful restart marks the machine as in step with the start position; this
            // takes the mark back because the received game is not on the board.
            f.in_step = 0;
            f.store.count = 0;
            return 2;
        }
    }
    io.journal_write("partie remise en place (%d coups%s) en %.3f s", move_count,
                     p.fen_text[0] != '\0' ? ", depuis une FEN" : "",
                     machines::real_seconds() - placing_start);
    // Read before Go, which starts the thinking on this road.
    const FaReference reference = fa_reference_bytes();
    fa_press_key(kKeyGo);
    f.in_step = 1;
    return fa_search(budget_s, go_time_s, out, reference);
}

}  // namespace brisel::fortea
