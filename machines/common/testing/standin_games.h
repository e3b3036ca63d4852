// The UCI conversations that every unit whose stand-in firmware plays by the shared move
// finder (standin/move_finder.inc) answers alike: that finder's moves are known in advance
// from the position alone, whatever the machine. Each case runs one session of the unit and
// checks what all such units must do; it returns the session's journal, for the checks the
// unit's own test adds.
#pragma once

#include <cstdint>
#include <string>

#include "machines/common/testing/uci_session.h"

namespace brisel::machines::testing {

// Two moves from the start position, the second after the first and e7e5: the first sets
// the game up, the second takes the fast path; an info line carries the score and the PV.
// The defaults are the shared move finder's; a stand-in of its own gives its replies.
struct FastPathGame {
    const char* first_reply = "b1c3";
    const char* second_reply = "g1h3";
    const char* score_part = " score cp 150 time ";  // found in the info line
    const char* pv_part = " pv ";
};
std::string expect_fast_path_game(const SessionUnit& unit, const uint8_t* firmware,
                                  const FastPathGame& game = {});

// A game with castling and an en-passant capture is replayed on the machine, then another
// continuation after its first six moves is set up from the stored game.
std::string expect_replay_then_stored_game(const SessionUnit& unit, const uint8_t* firmware);

// A FEN with Black to move is set up on the machine, which answers with its knight.
std::string expect_fen_set_up_with_black_to_move(const SessionUnit& unit, const uint8_t* firmware);

// A pawn reaching the last rank: the machine promotes to a bishop, and the answer says so.
std::string expect_promotion_to_bishop(const SessionUnit& unit, const uint8_t* firmware);

// A stand-in that answers from its book: an info line of depth 0, then its move.
std::string expect_book_reply_at_depth_zero(const SessionUnit& unit, const uint8_t* book_firmware);

// A stand-in that never searches: after "go infinite" and "stop", ENT gives no move twice
// (one retry), then the fallback.
std::string expect_fallback_after_one_retry(const SessionUnit& unit, const uint8_t* silent_firmware);

// A stand-in that spoils the replay of three moves (a move it does not take, or its board
// wrong once the replay mode is left): every attempt fails with `failure` journalled and,
// when `dump` is given, the status dump of that label; the machine is power-cycled between
// the two attempts of each set-up, and the game is said not to be in place.
std::string expect_spoilt_replay_fails(const SessionUnit& unit, const uint8_t* spoiling_firmware,
                                       const char* failure, const char* dump);

// A stand-in that refuses the set-up mode: two power cycles, then the fallback's king move
// with the line saying the boards differ.
std::string expect_refused_set_up_falls_back(const SessionUnit& unit, const uint8_t* refusing_firmware);

// An unreadable FEN answers its line and "bestmove 0000" (no position was given, the moves
// after it name none either); an illegal move answers "bestmove 0000".
void expect_unreadable_fen_and_illegal_moves(const SessionUnit& unit, const uint8_t* firmware);

}  // namespace brisel::machines::testing
