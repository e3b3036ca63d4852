// The check of FEN text that comes from outside the engine (a GUI, the ensemble). The
// position code takes its input as valid, so the engine's doors (the UCI loop, the judge
// bridge) run this check first and refuse a FEN it rejects. Not used on the search's path.
// It is the front ends' check too (toolkit/fen_check.h), so that the ensemble's door and
// the judge's accept the same texts.
#pragma once

#include <string>
#include <string_view>

namespace kelno {

struct FenCheck {
    bool accepted;
    std::string reason;  // why the text was refused, empty when accepted
};

// Accepts a FEN of 4 to 6 fields whose position can be searched: exactly one king per
// side, at most 32 pieces, no pawn on the first or last rank, the side not to move not in
// check, each castling letter with its king and rook on their squares, an en passant
// square only where a double step can have ended, counters of at most six digits.
FenCheck check_fen(std::string_view fen, bool chess960);

}  // namespace kelno
