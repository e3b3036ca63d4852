/*
 * Answers one "go" on the emulated machine. The received moves are first checked against the
 * rules, then the machine is brought to the position, by entering what is new or by rebuilding the
 * game from an instantane, and finally it runs in small steps until a move can be read twice
 * alike. The received position, the front state and the game record are shared by all these steps;
 * the in-step flag is cleared whenever machine and record may disagree. Machine time and real time
 * are kept apart throughout: waits for the firmware use the first, the budget uses the second.
 */
#include "machines/victoria/play.h"

#include <cstring>

#include "machines/common/info_line.h"
#include "machines/common/pacing.h"
#include "machines/common/reach_position.h"
#include "machines/common/real_clock.h"
#include "machines/victoria/game.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/readers.h"
#include "machines/victoria/run_loop.h"
#include "machines/victoria/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::victoria {
namespace {

constexpr uint64_t kPieceSettle = 3072000;  // 0.5 s after a piece put during set-up
constexpr uint64_t kReread = 614400;        // 0.1 s before the move is read again
constexpr uint64_t kSlice = 122880;         // 20 ms, the pacing step
constexpr double kMaxSpeedBatch = 0.00025;  // real seconds per batch at maximum speed
constexpr double kStopRepeat = 3.0;         // machine seconds before another Stop
constexpr double kStopGiveUp = 2.0;         // real seconds after the first Stop
constexpr double kNoThinking = 20.0;        // machine seconds without a node
constexpr int kMaxStops = 4;

// Filled from outside through vic_received(); the code here only reads it.
machines::ReceivedPosition g_received{};
double g_speed = 0.0;

// Restoring an instantane also restores the cycle count, so this clock can jump backwards during
// set-up. Differences are meaningful only between readings with no restore in between.
double machine_seconds() { return static_cast<double>(vic_machine().core.cpu.cycles) / kClockHz; }

void send_info(const machines::SearchFigures& f) {
    vic_unit().uci_send("info time %d nodes %llu nps %llu", f.time_ms, f.nodes, f.nps);
}

// The FEN set-up of a machine that shows the start position. 1 when its board then shows
// the FEN board.
int set_up_fen(const machines::ReceivedPosition& p) {
    // The sensors must start out matching the start position, since the loop below lifts just the
    // pieces it finds there.
    VicMachine& m = vic_machine();
    vic_press_setup();
    for (int sq = 0; sq < 64; ++sq) {
        // Squares count from a1 along the ranks: square 12 is file 4, rank index 1, so it is bit
        // 0x02 of sensors[4], the e2 square.
        const uint8_t bit = static_cast<uint8_t>(1u << (sq >> 3));
        if (m.io.sensors[sq & 7] & bit) {
            m.io.sensors[sq & 7] = static_cast<uint8_t>(m.io.sensors[sq & 7] & ~bit);
            // The machine runs after each lift, so the firmware meets the removals one at a time
            // and not as one large change.
            vic_run_for(kSettle);
        }
    }
    // The sign of a piece code is its colour and its absolute value its type.
    int previous = 0;  // code of the previous piece put; 0 before the first
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const int code = p.fen_board.squares[rank * 8 + file];
            if (code == 0) continue;
            // Keys are pressed only when something changes. After -1, another -1 needs no key, -2
            // needs a piece key, and +1 needs only the colour key, which relies on the machine
            // keeping the chosen type across a colour change. With previous at 0 the first piece
            // gets both keys.
            if (previous == 0 || (code > 0) != (previous > 0)) vic_press(colour_key(code > 0));
            const int type = code > 0 ? code : -code;
            const int previous_type = previous > 0 ? previous : -previous;
            if (type != previous_type) vic_press(VicKey{1, kPieceKeyMask[type]});
            // The piece goes on the board only after its colour and type are chosen, because a
            // sensor tells the firmware that a square is occupied and not by what.
            m.io.sensors[file] = static_cast<uint8_t>(m.io.sensors[file] | (1u << rank));
            vic_run_for(kSettle);
            vic_run_for(kPieceSettle);
            previous = code;
        }
    }
    // The last colour key gives the side to move, and must come after the pieces because they use
    // the same keys.
    vic_press(colour_key(p.fen_board.side != 0));
    vic_press(kKeyStop);
    vic_run_for(kSettle);
    vic_press_level_a();
    vic_run_for(kSettle);
    toolkit::RulesBoard machine{};
    // No key press above is checked by itself; comparing the machine's own board with the FEN is
    // what catches a missed one.
    if (!vic_read_machine_board(&machine) || !same_squares(machine, p.fen_board)) {
        vic_unit().journal_write("position FEN : echiquier de la machine different");
        vic_status_dump("fen");
        return 0;
    }
    // The en passant right is lost but the position is still accepted, so the user is only told.
    if (p.fen_board.ep_square >= 0)
        vic_unit().uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    return 1;
}

// How the shared set-up steps reach the Victoria.
struct VicAccess {
    static VicFront& front() { return vic_front(); }
    static toolkit::FrontEndUnit& io() { return vic_unit(); }
    static void restore(const VicInstantane& s) { vic_snapshot_restore(s); }
    static void take(VicInstantane* s) { vic_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int reply_allowed) {
        return vic_enter_move(move, reply_allowed);
    }
};

// One attempt of the full set-up. 1 when the machine holds the game of the first
// move_count received moves.
int set_up_attempt(int move_count) {
    // Starts from the longest usable point: a stored instantane of this game if there is one, else
    // the power-on instantane followed by the FEN set-up. Moves still lacking are then replayed.
    // On a 0 the machine may be left half set up, and the caller must power it on again before
    // another attempt.
    VicFront& f = vic_front();
    const machines::ReceivedPosition& p = g_received;
    toolkit::GameRecord& record = vic_game();
    auto& store = f.store;

    // Number of received moves already on the machine after a restore; it stays 0 when starting
    // from power-on.
    int held = 0;
    const machines::StoreRestore restored = machines::restore_store_prefix<VicAccess>(p, move_count, &held);
    if (restored == machines::StoreRestore::kFailed) return 0;
    const bool from_store = restored == machines::StoreRestore::kRestored;
    if (!from_store) {
        // Without a valid power-on instantane there is nothing to start from; the caller's new
        // power-on is the way out.
        if (!f.power_on_snapshot.valid) return 0;
        vic_snapshot_restore(f.power_on_snapshot);
        toolkit::RulesBoard initial{};
        toolkit::rules_init(&initial);
        // Record and machine go back to the start position together, and the FEN text is emptied,
        // so that none of them still describes the previous game.
        toolkit::game_record_reset(&vic_game(), &initial);
        f.record_fen[0] = '\0';
        toolkit::RulesBoard machine{};
        if (!vic_read_machine_board(&machine) || !same_squares(machine, initial)) {
            f.in_step = 0;
            vic_unit().journal_write("nouvelle partie : echiquier de l'instantane different");
            vic_status_dump("nouvelle");
            return 0;
        }
        f.in_step = 1;
        if (p.fen_text[0] != '\0') {
            if (!set_up_fen(p)) return 0;
            // The record takes the FEN position only once the machine's board has matched it.
            toolkit::game_record_reset(&vic_game(), &p.fen_board);
            std::strcpy(f.record_fen, p.fen_text);
        }
    }

    // With 12 moves held and 14 wanted, the replay runs from 12 to 14; with 14 held there is
    // nothing to enter.
    const bool replay = move_count > held;
    if (replay) {
        // A restored instantane skips this step; only a game built from power-on presses the mode
        // key and begins a new store.
        if (!from_store) {
            vic_press_mode_arbitre();
            machines::store_begin<VicAccess>(p);
        }
        if (!machines::replay_moves<VicAccess>(p, held, move_count)) return 0;
    }
    // A position with no moves and no restore was already compared above, so it needs no second
    // check.
    if (from_store || replay) {
        vic_run_for(kSettle);
        toolkit::RulesBoard machine{};
        if (!vic_read_machine_board(&machine) || !same_squares(machine, record.board)) {
            vic_unit().journal_write("mode arbitre : echiquier de la machine different");
            vic_status_dump("arbitre");
            // The stored instantanes led to a wrong board, so they are dropped and the next
            // attempt cannot start from them.
            store.count = 0;
            return 0;
        }
    }
    return 1;
}

// Brings the machine to the position by the fast path or the full set-up; 1 when the search
// may start.
int bring_to_position(int move_count) {
    VicFront& f = vic_front();
    const machines::ReceivedPosition& p = g_received;
    toolkit::GameRecord& record = vic_game();

    // The fast path returns its own result directly: if it fails, the full set-up is not tried in
    // this call.
    if (machines::fast_path_applies(f, record, p, move_count))
        return machines::fast_path_enter<VicAccess>(p, move_count);

    const double set_up_start = machines::real_seconds();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (set_up_attempt(move_count)) {
            vic_unit().journal_write("partie remise en place (%d coups%s) en %.3f s", move_count,
                                     p.fen_text[0] != '\0' ? ", depuis une FEN" : "",
                                     machines::real_seconds() - set_up_start);
            // Pressed only after a full set-up that succeeded, for the side to move in the record,
            // which by now includes the replayed moves.
            vic_press(colour_key(record.board.side != 0));
            return 1;
        }
        vic_unit().journal_write("remise en place ratee, essai %d : machine rallumee", attempt);
        f.store.count = 0;
        // The power-on comes first in this condition, so it also happens after the second failure
        // and leaves a restarted machine behind. A failed power-on ends the attempts early.
        if (!vic_start() || attempt == 2) break;
    }
    vic_unit().uci_send("info string echiquier de la machine different de la partie");
    f.in_step = 0;
    return 0;
}

}  // namespace

machines::ReceivedPosition& vic_received() { return g_received; }
double& vic_speed() { return g_speed; }

int vic_play(int move_count, double budget, double go_time, toolkit::RulesMove* out) {
    VicFront& f = vic_front();
    VicMachine& m = vic_machine();
    const machines::ReceivedPosition& p = g_received;
    const std::atomic<int32_t>& stop = vic_stop_flag();

    {
        // The whole move list is tried on a scratch board first, so an illegal move is refused
        // before the machine or the record is touched.
        toolkit::RulesBoard board{};
        machines::received_start_board(p, &board);
        for (int i = 0; i < move_count; ++i) {
            toolkit::RulesMove move{};
            if (!toolkit::rules_find_move(&board, p.moves[i], &move)) {
                vic_unit().uci_send("info string coup illegal dans la position recue : %s", p.moves[i]);
                return 0;
            }
            toolkit::rules_make_move(&board, &move);
        }
    }
    if (!bring_to_position(move_count)) return 0;

    // Both origins are read after the set-up, since a restore may have moved the machine's cycle
    // count.
    const double t0 = machines::real_seconds();
    const double m0 = machine_seconds();
    // Set-up time counts against the budget: a budget of 5 s with the "go" at 100.0 and t0 at
    // 100.4 leaves 4.6 s. A go_time of 0 leaves it whole. The result may be negative, and Stop is
    // then pressed as soon as a node has been seen.
    if (go_time > 0) budget -= t0 - go_time;
    const machines::SearchClock clock{t0, m.node_counter};
    const machines::PaceOrigin origin{m0, t0};

    // Set at the first counted node and never cleared; still false at the end, it means the move
    // came without a search.
    bool thinking_seen = false;
    const double due = vic_unit().answer_due;
    machines::StopEscalation stops{kStopRepeat, kStopGiveUp, kMaxStops, due};
    double last_info = t0;
    toolkit::RulesMove move{};
    for (;;) {
        bool reread_failed = false;
        // A move counts only if a second read 0.1 machine seconds later gives the same one, which
        // keeps out a display caught while changing.
        if (vic_read_move(&move)) {
            vic_run_for(kReread);
            toolkit::RulesMove again{};
            if (vic_read_move(&again) && again == move) break;
            // The board changed under the read: look again next turn, without pacing, but
            // with every time and stop check of the turn, so that this cannot go on forever.
            reread_failed = true;
        }
        if (!thinking_seen && m.node_counter != clock.start_nodes) thinking_seen = true;
        const double now = machines::real_seconds();
        // Progress lines and the first Stop belong to this block, which closes after that press. A
        // stop request that arrives before the first node is not lost, as the flag is read again
        // on later turns.
        if (thinking_seen && stops.presses == 0) {
            if (now - last_info >= 1.0) {
                send_info(clock.at(now, m.node_counter));
                last_info = now;
            }
            if (now - t0 >= budget || stop.load() != 0) {
                vic_press(kKeyStop);
                // The clocks are read afresh because the value in now was taken before the key
                // press.
                stops.pressed(machines::real_seconds(), machine_seconds(), m.node_counter);
            }
        }
        // Later presses and giving up are decided here, from the times and node count recorded at
        // the last press.
        switch (stops.next(machines::real_seconds(), machine_seconds(), m.node_counter)) {
            case machines::StopEscalation::kPressAgain:
                vic_unit().journal_write("pas de coup apres Stop : Stop encore");
                vic_press(kKeyStop);
                stops.pressed(machines::real_seconds(), machine_seconds(), m.node_counter);
                break;
            case machines::StopEscalation::kGiveUp:
                vic_unit().journal_write("pas de coup apres Stop");
                vic_status_dump("attente");
                f.in_step = 0;
                return 0;
            case machines::StopEscalation::kWait:
                break;
        }
        // Covers a machine that neither moves nor searches; a move played without a search leaves
        // the loop earlier, through the read at the top.
        if (!thinking_seen &&
            (machine_seconds() - m0 > kNoThinking ||
             machines::answer_overdue(due, machines::real_seconds(), machine_seconds() - m0))) {
            vic_unit().journal_write("la machine ne calcule pas");
            vic_status_dump("attente");
            f.in_step = 0;
            return 0;
        }
        if (reread_failed) continue;
        // At a set speed the machine advances 20 ms and is then held to the real clock. At 0 it
        // runs in short batches with no pacing.
        if (g_speed > 0) {
            vic_run_for(kSlice);
            machines::pace(origin, machine_seconds(), g_speed, stop, vic_unit().answer_due);
        } else {
            // Copied before the batch so that the test can see the byte change and end the batch
            // early; the move is then read on the next turn.
            const uint8_t marker = m.block.memory[kMoveMarker];
            machines::run_until_change([] { vic_run_for(kSlice); },
                                       [&m, marker] { return m.block.memory[kMoveMarker] != marker; }, stop,
                                       kMaxSpeedBatch);
        }
    }

    const double end = machines::real_seconds();
    const double elapsed = end - t0;
    const machines::SearchFigures figures = clock.at(end, m.node_counter);
    const char* word = "reflexion";
    if (thinking_seen) {
        send_info(figures);
    } else {
        // With no node counted there are no search figures to report, so fixed zero values are
        // sent with the time.
        word = "livre";
        vic_unit().uci_send("info depth 0 score cp 0 time %d", static_cast<int>(elapsed * 1000.0));
    }
    vic_unit().journal_write("  %s : %.2f s de machine en %.3f s reelles, %llu noeuds", word,
                             machine_seconds() - m0, elapsed, figures.nodes);
    // The record must still hold the position before the move here, as the piece is moved from
    // that board and the record advances only afterwards.
    const toolkit::RulesBoard before = vic_game().board;
    vic_move_piece(before, move);
    if (!vic_unit().game_record_move(&move)) {
        vic_unit().journal_write("partie pleine : coup %d refuse", vic_game().count + 1);
        // The machine has now played a move that the record lacks, so the two no longer agree.
        f.in_step = 0;
        return 0;
    }
    *out = move;
    return 1;
}

}  // namespace brisel::victoria
