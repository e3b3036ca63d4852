// The position of the last "position" command as a machine unit keeps it: start position
// or FEN, and the moves after it as texts.
//
// The FEN text's room is the unit's: 100 bytes for most machines, 128 for one. Two limits
// are enforced rather than cut silently: a FEN whose kept fields do not fit the FEN text is
// refused as unreadable, and a position with more moves than a game
// can hold (the machine's answer must still fit the 1,200-move record) is refused as a
// whole, so that no machine ever plays on a shortened game. A "position" line too long to
// be read at all, holding a NUL byte, or of more words than a command holds, is refused
// too (the main sets refused_line, with refused_nul_at, or refused_words), never left to
// the one before.
#pragma once

#include <cstddef>

#include "machines/common/snapshot_store.h"
#include "toolkit/rules.h"

namespace brisel::machines {

// Moves kept from a "position" line: one fewer than the record, for the machine's answer.
inline constexpr int kReceivedMoves = kGameMoves - 1;

// The fields of a received position that the parse fills, whatever the FEN room.
struct ReceivedPositionParts {
    int* fen_flag;
    char* fen_text;
    size_t fen_room;
    toolkit::RulesBoard* fen_board;
    char (*moves)[kMoveTextRoom];
    int* move_count;
    int* refused_moves;
    int* refused_words;
    unsigned long long* refused_line;
    unsigned long long* refused_nul_at;
};

template <size_t FenRoom>
struct BasicReceivedPosition {
    static constexpr size_t kFenRoom = FenRoom;
    int fen_flag = 0;             // 1: a FEN that is not the start position
    char fen_text[FenRoom] = {};  // kept FEN fields; empty with fen_flag 1 = unreadable
    toolkit::RulesBoard fen_board{};
    char moves[kGameMoves][kMoveTextRoom] = {};
    int move_count = 0;
    int refused_moves = 0;                // > 0: the line had this many moves, more than kept
    int refused_words = 0;                // > 0: the line had this many words, more than a command holds
    unsigned long long refused_line = 0;  // > 0: the line had this many characters, too many to read
    // > 0: the refused line (of refused_line characters) was not too long but held a NUL
    // byte, its first one at this character (from 1)
    unsigned long long refused_nul_at = 0;

    ReceivedPositionParts parts() {
        return {&fen_flag,   fen_text,       FenRoom,        &fen_board,    moves,
                &move_count, &refused_moves, &refused_words, &refused_line, &refused_nul_at};
    }
};

// The received position of the units whose FEN text holds 99 characters.
using ReceivedPosition = BasicReceivedPosition<kFenTextRoom>;

// What the parse found worth a journal line (French, with the values); empty otherwise.
struct PositionNote {
    char text[256];
};

// Rebuilds the position from the tokens of a "position" line (tokens[0] is "position"):
// "startpos" or "fen" and its fields, then nothing or "moves" and the moves. Any other line
// (another second word, none, a word after "startpos" that is not "moves") names no
// position: it is kept as an unreadable FEN, without moves, and the note says why.
void received_position_parse(const ReceivedPositionParts& position, char* const* tokens, int token_count,
                             PositionNote* note);
template <size_t R>
void received_position_parse(BasicReceivedPosition<R>* position, char* const* tokens, int token_count,
                             PositionNote* note) {
    received_position_parse(position->parts(), tokens, token_count, note);
}

// True when the FEN was named but could not be read.
template <size_t R>
bool fen_unreadable(const BasicReceivedPosition<R>& p) {
    return p.fen_flag && p.fen_text[0] == '\0';
}

// The board the received moves start from: the FEN board, or the start position.
template <size_t R>
void received_start_board(const BasicReceivedPosition<R>& p, toolkit::RulesBoard* board) {
    if (p.fen_text[0] != '\0')
        *board = p.fen_board;
    else
        toolkit::rules_init(board);
}

// Plays `count` moves of `moves` on `board`. Returns -1 when all are legal, else the index
// of the first move that is not (the board then holds the position before it).
int play_move_texts(const char (*moves)[kMoveTextRoom], int count, toolkit::RulesBoard* board);

// Plays the received moves on `board` (from received_start_board), as play_move_texts.
template <size_t R>
int received_play_moves(const BasicReceivedPosition<R>& p, toolkit::RulesBoard* board) {
    return play_move_texts(p.moves, p.move_count, board);
}

}  // namespace brisel::machines
