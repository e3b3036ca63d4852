// Getting a machine to the received position: the building blocks that the units' set-up
// paths share. A unit orders them as its own steps say; each block does one thing:
//
//   fast_path_applies / fast_path_enter   one new move on the game the machine holds
//   restore_store_prefix                  the instantane after the longest common prefix
//   store_begin, replay_moves             entering moves, with an instantane after each
//
// Access (a struct with static members) gives the unit's parts:
//   static FrontState<...>& front();            the unit's front-end state
//   static toolkit::FrontEndUnit& io();          journal, record, UCI output
//   static void restore(const Snapshot&);        the whole machine back to an instantane
//   static void take(Snapshot*);                 the machine's state into an instantane
//   static int enter_move(const toolkit::RulesMove&, int reply_allowed);
//                                                play it on the machine; 1 when taken (and
//                                                appended to the record)
#pragma once

#include <cstring>

#include "machines/common/received_position.h"
#include "toolkit/front_end_unit.h"
#include "toolkit/game_record.h"

namespace brisel::machines {

// True when the machine holds the record's game, the record starts from the received
// start, and the received moves are the record's followed by exactly one more (at most
// `longest` moves in all).
template <class Front, size_t R>
bool fast_path_applies(const Front& f, const toolkit::GameRecord& record, const BasicReceivedPosition<R>& p,
                       int move_count, int longest = kGameMoves) {
    if (f.in_step != 1 || move_count != record.count + 1 || move_count > longest) return false;
    if (std::strcmp(f.record_fen, p.fen_text) != 0) return false;
    for (int i = 0; i < record.count; ++i) {
        if (std::strcmp(record.moves[i], p.moves[i]) != 0) return false;
    }
    return true;
}

// Enters the last received move on the machine, its answer allowed. 1 when the machine
// took it; else the in-step flag is cleared and 0 returned.
template <class Access, size_t R>
int fast_path_enter(const BasicReceivedPosition<R>& p, int move_count) {
    toolkit::GameRecord& record = Access::io().record;
    toolkit::RulesMove move{};
    if (!toolkit::rules_find_move(&record.board, p.moves[move_count - 1], &move) ||
        !Access::enter_move(move, 1)) {
        Access::front().in_step = 0;
        return 0;
    }
    return 1;
}

enum class StoreRestore {
    kNotApplicable,  // no store, empty, no moves asked, or another start: nothing was done
    kRestored,       // the machine and the record hold the first *held moves
    kFailed,         // a stored move is not legal in the record (the attempt fails)
};

// When the store holds a game from the received start: restores the slot after the longest
// common prefix of the received moves (at most move_count) and the stored ones, rebuilds the
// record from the start and that prefix without touching the machine, and drops the later
// slots.
template <class Access, size_t R>
StoreRestore restore_store_prefix(const BasicReceivedPosition<R>& p, int move_count, int* held) {
    auto& f = Access::front();
    auto& store = f.store;
    if (move_count == 0 || !store.exists() || store.count <= 0 || std::strcmp(store.fen(), p.fen_text) != 0)
        return StoreRestore::kNotApplicable;
    const int k = store.common_prefix(p.moves, move_count);
    Access::restore(store.slot(k));
    toolkit::RulesBoard start{};
    received_start_board(p, &start);
    toolkit::FrontEndUnit& io = Access::io();
    toolkit::game_record_reset(&io.record, &start);
    std::strcpy(f.record_fen, p.fen_text);  // same room: the store's FEN matched it
    for (int i = 0; i < k; ++i) {
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(&io.record.board, p.moves[i], &move)) return StoreRestore::kFailed;
        io.game_record_move(&move);
    }
    store.count = k + 1;
    *held = k;
    return StoreRestore::kRestored;
}

// Starts a new stored game from the machine's present state: the store allocated on first
// need, its FEN the received one, slot 0 taken. Without memory the store stays absent and
// the set-up goes on without it.
template <class Access, size_t R>
void store_begin(const BasicReceivedPosition<R>& p) {
    auto& store = Access::front().store;
    if (!store.ensure()) return;
    store.set_fen(p.fen_text);
    Access::take(&store.slot(0));
    store.count = 1;
}

// Enters the received moves [from, to) one by one (each checked by the unit's enter_move);
// while the store is in use, each entered move's text and the instantane after it are kept.
// A move the machine does not take journals "saisie ratee au coup %d (%s)" and empties the
// store. 1 when all were taken.
template <class Access, size_t R>
int replay_moves(const BasicReceivedPosition<R>& p, int from, int to) {
    toolkit::FrontEndUnit& io = Access::io();
    auto& store = Access::front().store;
    for (int i = from; i < to; ++i) {
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(&io.record.board, p.moves[i], &move)) return 0;
        if (!Access::enter_move(move, 0)) {
            io.journal_write("saisie ratee au coup %d (%s)", i + 1, p.moves[i]);
            store.count = 0;
            return 0;
        }
        if (store.exists() && store.count > 0 && i < kGameMoves) {
            store.set_move_text(i, p.moves[i]);
            Access::take(&store.slot(i + 1));
            store.count = i + 2;
        }
    }
    return 1;
}

}  // namespace brisel::machines
