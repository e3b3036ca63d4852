/*
 * Turns a position, or the record of one move, into piece-square feature indices for one view.
 * Both paths build indices with make_index, so what append_changed removes matches what
 * append_active pushed only while that view's king square stays the same.
 */
#include "kelno/eval/piece_square_features.h"

namespace Kelno::Eval::NNUE {

void PieceSquareFeatures::append_active(int view, const kelno::Position& pos, PieceSquareIndexList& list) {
    const int ksq = pos.king_square(kelno::Colour(view));
    for (kelno::Bitboard b = pos.pieces(); b;) {
        const kelno::Square s = kelno::pop_lsb(b);
        // View 0, king square 4 and piece code 1 on square 12 give 12 + 0 + 704 * 31 = 21836.
        list.push(make_index(view, s, pos.piece_on(s), ksq));
    }
}

void PieceSquareFeatures::append_changed(int view, int king_square, const kelno::PieceChangeRecord& record,
                                         PieceSquareIndexList& removed, PieceSquareIndexList& added) {
    removed.push(make_index(view, record.from, record.piece, king_square));
    if (record.to != kelno::no_square) added.push(make_index(view, record.to, record.piece, king_square));
    if (record.removed_square != kelno::no_square)
        removed.push(make_index(view, record.removed_square, record.removed_piece, king_square));
    if (record.added_square != kelno::no_square)
        added.push(make_index(view, record.added_square, record.added_piece, king_square));
}

}  // namespace Kelno::Eval::NNUE
