// The one check of FEN text that comes from outside (a GUI, the ensemble's "position"
// line): every door that takes a FEN runs it first and refuses what it rejects, the
// front ends' FEN reader and the judge's door alike, so that what one part accepts no
// other part refuses.
#pragma once

namespace toolkit {

// The verdict, with the reason in French ("FEN refusee : ...") when refused. When accepted,
// `fen` holds the position as every door reads it, in six fields, and `note` (a journal
// line, empty when there is none) names the castling rights left out.
struct FenVerdict {
    int accepted = 0;
    char reason[200] = {};
    char fen[424] = {};  // six fields of at most 99 characters each
    char note[200] = {};
};

// Accepts a FEN of 1 to 6 fields whose position can be played: 8 ranks of 8 squares,
// exactly one king per side, at most 32 pieces, no pawn on the first or last rank, the
// side not to move not in check, an en-passant square only where a double step can just
// have ended, and move counters of at most six digits. The side is the one letter 'w' or
// 'b' (either case). Missing fields take their usual values: White to move, no
// castling, no en-passant square, counters 0 and 1.
//
// A castling letter whose king or rook is not on its square (in chess960 any rook of the
// home rank, named by its file or by K/Q; otherwise the king on e1/e8 and the rook in its
// corner) cannot be used: the right is left out of `fen` and named in `note`, the position
// is accepted. In standard chess the rights kept are written K, Q, k, q (a file letter
// naming a corner rook too); in chess960 as they were given. A letter that names no right
// at all, a letter given twice (even one whose right would be left out), or a right given
// twice, is refused. Returns verdict->accepted.
int fen_check(const char* fen, bool chess960, FenVerdict* verdict);

}  // namespace toolkit
