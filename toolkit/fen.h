// Reading a position from FEN text into a RulesBoard, for the front ends' "position fen"
// commands. The text first passes the one FEN door check (fen_check.h): a FEN that check
// refuses (a malformed field, a board the rules cannot play on: kings missing or doubled,
// more than 32 pieces, a pawn on the first or last rank, the side not to move in check,
// an impossible en-passant square) is refused here too, with its reason. What passes is
// read as the check reads it: missing fields with their usual values, castling rights
// whose king or rook is missing left out (and named in the report's note).
#pragma once

#include "toolkit/rules.h"

namespace toolkit {

// Why the reader refused the FEN, as one French text for the journal; empty when it read
// it. When it read it, note names the castling rights it left out (empty: none).
struct FenReport {
    char text[256];
    char note[256];
};

// Longest FEN field the front ends keep (99 characters).
constexpr int fen_field_room = 100;

// Reads a FEN given as field_count fields (placement, side, castling, en passant and the
// two counters) into *board. Returns 1 when the position is accepted, 0 when not (the
// board is then empty, White to move). The report, when not null, gets the reason.
int rules_read_fen(RulesBoard* board, const char* const* fields, int field_count, FenReport* report);

// The same for a FEN given as one text, its fields separated by blanks or tabs.
int rules_read_fen_text(RulesBoard* board, const char* fen, FenReport* report);

}  // namespace toolkit
