// Reading a position from FEN fields into a RulesBoard, for the front ends' "position fen"
// commands. Placement, side, castling and en-passant fields are read as the front ends
// read them; a position that no game can reach in the ways the rules board cannot cope
// with is refused (no king, or two, of a side; more than 32 pieces; a pawn on the first
// or last rank), and two fields that would make the board generate impossible moves are
// ignored where wrong: an en-passant square that no pawn can have passed over on the
// last move, and a castling right whose king or rook is not on its home square.
#pragma once

#include "toolkit/rules.h"

namespace toolkit {

// What the reader has to say: why it refused the FEN, or which parts it ignored, as one
// French text for the journal; empty when there is nothing to say.
struct FenReport {
    char text[256];
};

// Longest FEN field that is read; longer ones are cut (the front ends keep 99 characters).
constexpr int fen_field_room = 100;

// Reads up to the first four of field_count FEN fields (placement, side, castling,
// en passant; the move counters are not looked at) into *board, which starts empty with
// White to move, no castling right and no en-passant square. Returns 1 when the position
// is readable, 0 when not (the board then holds what was read so far). The report, when
// not null, gets the reason or the notes.
int rules_read_fen(RulesBoard* board, const char* const* fields, int field_count, FenReport* report);

// The same for a FEN given as one text, its fields separated by blanks or tabs.
int rules_read_fen_text(RulesBoard* board, const char* fen, FenReport* report);

}  // namespace toolkit
