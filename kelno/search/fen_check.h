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
    std::string fen;     // when accepted: the position as read, in six fields, for the position code
    std::string note;    // when accepted: the castling rights left out (empty: none)
};

// Accepts a FEN of 1 to 6 fields whose position can be searched: exactly one king per
// side, at most 32 pieces, no pawn on the first or last rank, the side not to move not in
// check, an en passant square only where a double step can have ended, counters of at
// most six digits. Missing fields take their usual values; a castling right whose king or
// rook is not on its square is left out of `fen` and named in `note`.
FenCheck check_fen(std::string_view fen, bool chess960);

}  // namespace kelno
