// The one check of FEN text that comes from outside (a GUI, the ensemble's "position"
// line): every door that takes a FEN runs it first and refuses what it rejects, the
// front ends' FEN reader and the judge's door alike, so that what one part accepts no
// other part refuses.
#pragma once

namespace toolkit {

// The verdict, with the reason in French ("FEN refusee : ...") when refused.
struct FenVerdict {
    int accepted = 0;
    char reason[200] = {};
};

// Accepts a FEN of 4 to 6 fields whose position can be played: 8 ranks of 8 squares,
// side 'w' or 'b', exactly one king per side, at most 32 pieces, no pawn on the first or
// last rank, the side not to move not in check, each castling letter with its king and
// rook on their squares (in chess960 any rook of the home rank, named by its file or by
// K/Q), an en-passant square only where a double step can just have ended, and move
// counters of at most six digits. Returns verdict->accepted.
int fen_check(const char* fen, bool chess960, FenVerdict* verdict);

}  // namespace toolkit
