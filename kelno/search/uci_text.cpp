/*
 * Converts squares and moves to UCI text, and reads a move by comparing its text with that of each
 * legal move, so that no separate parser has to agree with the writer.
 */
#include "kelno/search/uci_text.h"

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"

namespace kelno {

std::string square_to_text(Square s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

std::string move_to_uci_text(PackedMove m, bool chess960) {
    if (m == PackedMove::none()) return "(none)";
    if (m == PackedMove::null()) return "0000";
    const Square from = m.from();
    Square to = m.to();
    // The packed move ends on the rook's square, so e1h1 becomes e1g1 and e1a1 becomes e1c1.
    if (m.kind() == MoveKind::castling && !chess960) to = make_square(from < to ? 6 : 2, rank_of(from));
    std::string text = square_to_text(from) + square_to_text(to);
    // The leading space fills index 0, which is no piece type.
    if (m.kind() == MoveKind::promotion) text += " pnbrqk"[m.promotion_type()];
    return text;
}

std::string lower_cased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

PackedMove uci_text_to_move(const Position& pos, std::string_view text) {
    const std::string wanted = lower_cased(std::string(text));
    MoveList moves(pos);
    for (PackedMove m : moves)
        if (move_to_uci_text(m, pos.chess960()) == wanted) return m;
    return PackedMove::none();
}

}  // namespace kelno
