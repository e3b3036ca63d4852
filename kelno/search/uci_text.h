// Texts of squares and moves in UCI notation, and the lookup of a move text among the
// legal moves of a position.
#pragma once

#include <string>
#include <string_view>

#include "kelno/search/types.h"

namespace kelno {

class Position;

// "e4": file letter then rank digit.
std::string square_to_text(Square s);

// "(none)" for no move, "0000" for the null move; castling as the king's two-square move
// unless chess960 is set (then king takes rook); a promotion letter in lower case.
std::string move_to_uci_text(PackedMove m, bool chess960);

std::string lower_cased(std::string text);

// The legal move of the position whose text equals the given one (any letter case), or
// no move when none matches.
PackedMove uci_text_to_move(const Position& pos, std::string_view text);

}  // namespace kelno
