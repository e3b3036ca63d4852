// The chess rules of the front ends and the ensemble: a position as a RulesBoard, moves
// as RulesMove, and the operations on them. The operations keep no state: each works only
// on the board and move passed to it, so any thread may use them on its own boards.
//
// The order in which rules_generate_moves lists the moves is part of the interface:
// callers that must answer without their machine take the first move, and the one-ply
// safety rules scan the list and keep the first of equally good moves. The order is: by
// from-square ascending (a1 .. h8); a pawn's push (promotions queen, rook, bishop,
// knight), its double step, its capture towards the a-file, then towards the h-file; a
// knight's jumps in knight-table order; a slider's rays in direction-table order, nearest
// square first; a king's steps in direction-table order, then castling king side, then
// queen side.
#pragma once

#include <cstdint>

namespace toolkit {

// Piece codes on a square; positive for White, negative for Black, 0 empty.
enum PieceCode : std::int8_t { pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };

// Castling-right bits of RulesBoard::castling.
enum CastlingBit : std::int32_t {
    white_king_side = 1,
    white_queen_side = 2,
    black_king_side = 4,
    black_queen_side = 8
};

// A position without history: squares indexed rank * 8 + file (a1 = 0, h1 = 7, a8 = 56,
// h8 = 63). A plain value, copied freely.
struct RulesBoard {
    std::int8_t squares[64];
    std::int32_t side;       // side to move: 1 White, 0 Black
    std::int32_t castling;   // CastlingBit values
    std::int32_t ep_square;  // square passed over by the last double step, or -1
};

// One move: from-square, to-square, promotion code (0 none, else 5 queen, 4 rook,
// 3 bishop, 2 knight, without colour).
struct RulesMove {
    std::uint8_t from;
    std::uint8_t to;
    std::uint8_t promotion;
};

inline bool operator==(const RulesMove& a, const RulesMove& b) {
    return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

// Room of every move list, the generator's included. No legal chess position has more
// legal moves; the generator never writes more than this many (see rules_generate_moves).
constexpr int rules_move_list_room = 256;

// Room for a move text: at most five characters and the terminator, the same 6-byte form
// as a GameRecord entry.
constexpr int rules_move_text_room = 6;

// Writes the start position.
void rules_init(RulesBoard* board);

// 1 when a piece of the given side (by_white 1 White, 0 Black) attacks the square, else 0.
// Reads only the squares; the square itself may hold anything.
int rules_square_attacked(const RulesBoard* board, int square, int by_white);

// Writes the legal moves of the side to move into list, in generation order, and returns
// their number (0 when there is none: mate, stalemate, or no king of the side to move).
// The board is not changed. On boards far from play (many promoted pieces) only the
// first rules_move_list_room legal moves are listed.
int rules_generate_moves(const RulesBoard* board, RulesMove* list);

// Plays the move on the board in place. Trusts the move: no legality check.
void rules_make_move(RulesBoard* board, const RulesMove* move);

// 1, with *move set, when text is exactly the move text of a legal move; else 0 and
// *move is left unchanged.
int rules_find_move(const RulesBoard* board, const char* text, RulesMove* move);

// Writes the move's text ("e2e4", "e7e8q", castling as the king's move "e1g1") into text,
// zero-terminated; entries after the terminator up to the room are zeroed too.
void rules_move_text(const RulesMove* move, char text[rules_move_text_room]);

}  // namespace toolkit
