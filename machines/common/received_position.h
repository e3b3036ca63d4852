// The position of the last "position" command as a machine unit keeps it: start position
// or FEN, and the moves after it as texts.
//
// Two limits are enforced rather than cut silently: a FEN whose kept fields do not fit the
// 100-byte FEN text is refused as unreadable, and a position with more moves than a game
// can hold (the machine's answer must still fit the 1,200-move record) is refused as a
// whole, so that no machine ever plays on a shortened game.
#pragma once

#include "machines/common/snapshot_store.h"
#include "toolkit/rules.h"

namespace brisel::machines {

// Moves kept from a "position" line: one fewer than the record, for the machine's answer.
inline constexpr int kReceivedMoves = kGameMoves - 1;

struct ReceivedPosition {
    int fen_flag = 0;                  // 1: a FEN that is not the start position
    char fen_text[kFenTextRoom] = {};  // kept FEN fields; empty with fen_flag 1 = unreadable
    toolkit::RulesBoard fen_board{};
    char moves[kGameMoves][kMoveTextRoom] = {};
    int move_count = 0;
    int refused_moves = 0;  // > 0: the line had this many moves, more than kept
};

// What the parse found worth a journal line (French, with the values); empty otherwise.
struct PositionNote {
    char text[256];
};

// Rebuilds the position from the tokens of a "position" line (tokens[0] is "position").
void received_position_parse(ReceivedPosition* position, char* const* tokens, int token_count,
                             PositionNote* note);

// True when the FEN was named but could not be read.
inline bool fen_unreadable(const ReceivedPosition& p) { return p.fen_flag && p.fen_text[0] == '\0'; }

// The board the received moves start from: the FEN board, or the start position.
void received_start_board(const ReceivedPosition& p, toolkit::RulesBoard* board);

// Plays the received moves on `board` (from received_start_board). Returns -1 when all are
// legal, else the index of the first move that is not (the board then holds the position
// before it).
int received_play_moves(const ReceivedPosition& p, toolkit::RulesBoard* board);

}  // namespace brisel::machines
