// The set-up path of the family whose play the MM IV's describes (the MM IV, the Modena,
// the Corona): when the machine does not hold the received game but for one move, it is
// brought there from the instantane store or from the power-on instantane, with the unit's
// FEN set-up and its replay mode (the mode in which the moves of both sides are entered
// without an answer), in at most two attempts with a power-cycle between them.
//
// One attempt:
//   - the stored-game case (restore_store_prefix): the slot after the longest common prefix,
//     the sensors set from the record's board, the remaining moves entered;
//   - else the power-on case: the power-on instantane (never taken: the attempt fails), the
//     record at the start position, the machine's board checked (kNewGameMismatch, status
//     "nouvelle"); then the FEN set-up when the position has a FEN; without moves the
//     machine is placed; else the replay mode is entered and the store begun;
//   - the moves entered one by one (replay_moves), then the replay mode left and the
//     machine's board checked against the record's (texts.leave_mismatch, texts.leave_label).
//
// Access has the members of reach_position.h's Access and these:
//   static bool board_is(const toolkit::RulesBoard&);   the machine's board has these squares
//   static void status_dump(const char* label);
//   static void set_sensors(const toolkit::RulesBoard&);
//   static int fen_set_up(const ReceivedPosition&);     1: the machine shows the FEN, the
//                                                       record starts from it
//   static int enter_replay_mode();                     1: the machine shows the mode (or void)
//   static void leave_replay_mode();                    the key and the wait after it
//   static int start();                                 power-on; 1 on success
#pragma once

#include <cstring>
#include <type_traits>

#include "machines/common/reach_position.h"
#include "machines/common/real_clock.h"
#include "toolkit/game_record.h"

namespace brisel::machines {

struct PlacementTexts {
    const char* leave_mismatch;  // the machine's board differs after the replay mode
    const char* leave_label;     // the status dump's label then
};

// The unit's entry into the replay mode: one that returns a status may report that the
// machine did not show the mode (the attempt fails); one that returns nothing always
// succeeds here (the unit checks the board at the end).
template <class Access>
bool replay_mode_entered() {
    if constexpr (std::is_void_v<decltype(Access::enter_replay_mode())>) {
        Access::enter_replay_mode();
        return true;
    } else {
        return Access::enter_replay_mode() != 0;
    }
}

template <class Access, size_t R>
int place_attempt(const BasicReceivedPosition<R>& p, int n, const PlacementTexts& texts) {
    auto& f = Access::front();
    toolkit::FrontEndUnit& io = Access::io();
    toolkit::GameRecord& record = io.record;
    int held = 0;
    const StoreRestore restored = restore_store_prefix<Access>(p, n, &held);
    if (restored == StoreRestore::kFailed) return 0;
    if (restored == StoreRestore::kRestored) {
        Access::set_sensors(record.board);
    } else {
        if (!f.power_on_snapshot.valid) return 0;
        Access::restore(f.power_on_snapshot);
        toolkit::RulesBoard start{};
        toolkit::rules_init(&start);
        toolkit::game_record_reset(&record, &start);
        f.record_fen[0] = '\0';
        if (!Access::board_is(start)) {
            f.in_step = 0;
            io.journal_write("nouvelle partie : echiquier de l'instantane different");
            Access::status_dump("nouvelle");
            return 0;
        }
        f.in_step = 1;
        if (p.fen_text[0] != '\0' && !Access::fen_set_up(p)) return 0;
        if (n == 0) return 1;
        if (!replay_mode_entered<Access>()) return 0;
        store_begin<Access>(p);
    }
    if (!replay_moves<Access>(p, held, n)) {
        f.store.count = 0;
        return 0;
    }
    Access::leave_replay_mode();
    if (!Access::board_is(record.board)) {
        io.journal_write("%s", texts.leave_mismatch);
        Access::status_dump(texts.leave_label);
        f.store.count = 0;
        return 0;
    }
    return 1;
}

// The set-up path: attempts until one succeeds ("partie remise en place (%d coups%s) en
// %.3f s" journalled), or the second fails or a power-cycle fails ("info string echiquier de
// la machine different de la partie", in-step cleared). 1 when placed.
template <class Access, size_t R>
int place(const BasicReceivedPosition<R>& p, int n, const PlacementTexts& texts) {
    auto& f = Access::front();
    toolkit::FrontEndUnit& io = Access::io();
    const double t0 = real_seconds();
    for (int attempt = 1;; ++attempt) {
        if (place_attempt<Access>(p, n, texts)) {
            io.journal_write("partie remise en place (%d coups%s) en %.3f s", n,
                             p.fen_text[0] != '\0' ? ", depuis une FEN" : "", real_seconds() - t0);
            return 1;
        }
        io.journal_write("remise en place ratee, essai %d : machine rallumee", attempt);
        f.store.count = 0;
        if (!Access::start() || attempt == 2) {
            io.uci_send("info string echiquier de la machine different de la partie");
            f.in_step = 0;
            return 0;
        }
    }
}

}  // namespace brisel::machines
