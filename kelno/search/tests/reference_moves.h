// An independent, slow legal move generator for the property tests: square-by-square
// piece rules on a plain 64-square board, legality by trying the move and looking for an
// attack on the king. Shares nothing with the engine's generators but the move encoding.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "kelno/search/position.h"

namespace kelno::test {

// legal() gathers the moves the piece rules allow, adds castling, and keeps those that pass
// keeps_king_safe, which plays the move on a copy of the board and asks attacked about the king.
// Squares run from 0 to 63 with a1 as 0, so s % 8 is the file and s / 8 the rank. The result is
// ordered by origin square with castling last, so a comparison with another generator has to
// ignore order.
class ReferenceMoves {
  public:
    // The board is copied, but en passant, castling rights and the king square are still read
    // through the reference, so the position must outlive this object and stay unchanged while it
    // is used.
    explicit ReferenceMoves(const Position& pos) : pos_(pos), board_(pos.board()), us_(pos.side_to_move()) {}

    std::vector<PackedMove> legal() const {
        std::vector<PackedMove> moves;
        for (int s = 0; s < 64; ++s) {
            const Piece p = board_[s];
            if (p == no_piece || colour_of(p) != us_) continue;
            if (type_of(p) == pawn)
                add_pawn_moves(s, moves);
            else
                add_piece_moves(s, type_of(p), moves);
        }
        add_castling(moves);
        std::vector<PackedMove> legal;
        for (PackedMove m : moves)
            if (keeps_king_safe(m)) legal.push_back(m);
        return legal;
    }

  private:
    using Board = std::array<Piece, 64>;

    // Has to be asked before a file and rank are joined into an index: file 8 on rank 0 would give
    // 8, which is a2.
    static bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

    // Looks outward from s for a piece of colour by that could reach it. The board is a parameter
    // so that the same test serves the current board and the one after a trial move.
    static bool attacked(const Board& b, int s, Colour by) {
        const int f = s % 8, r = s / 8;
        static const int knight_steps_[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                                {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : knight_steps_)
            if (on_board(f + d[0], r + d[1]) && b[(r + d[1]) * 8 + f + d[0]] == make_piece(by, knight))
                return true;
        for (int i = 0; i < 8; ++i) {
            const int df = dirs[i][0], dr = dirs[i][1];
            if (on_board(f + df, r + dr) && b[(r + dr) * 8 + f + df] == make_piece(by, king)) return true;
            for (int tf = f + df, tr = r + dr; on_board(tf, tr); tf += df, tr += dr) {
                // The first piece on a ray settles it, whether it attacks or just blocks.
                // Directions 0 to 3 are rook lines and 4 to 7 are diagonals.
                const Piece q = b[tr * 8 + tf];
                if (q == no_piece) continue;
                if (colour_of(q) == by && (type_of(q) == queen || type_of(q) == (i < 4 ? rook : bishop)))
                    return true;
                break;
            }
        }
        // A white pawn attacks upwards, so it stands one rank below s: for e4 the squares are d3
        // and f3.
        const int pawn_rank = by == white ? r - 1 : r + 1;
        for (int df : {-1, 1})
            if (on_board(f + df, pawn_rank) && b[pawn_rank * 8 + f + df] == make_piece(by, pawn)) return true;
        return false;
    }

    void add_pawn_moves(int s, std::vector<PackedMove>& moves) const {
        const int f = s % 8, r = s / 8, dir = us_ == white ? 1 : -1;
        const int last = us_ == white ? 7 : 0, start = us_ == white ? 1 : 6;
        auto add = [&](int to, MoveKind kind) {
            if (to / 8 == last) {
                for (PieceType pt : {queen, rook, bishop, knight})
                    moves.push_back(PackedMove(MoveKind::promotion, Square(s), Square(to), pt));
            } else {
                moves.push_back(PackedMove(kind, Square(s), Square(to)));
            }
        };
        const int ahead = s + 8 * dir;
        if (board_[ahead] == no_piece) {
            add(ahead, MoveKind::normal);
            if (r == start && board_[ahead + 8 * dir] == no_piece) add(ahead + 8 * dir, MoveKind::normal);
        }
        for (int df : {-1, 1}) {
            if (!on_board(f + df, r + dir)) continue;
            const int to = (r + dir) * 8 + f + df;
            if (board_[to] != no_piece && colour_of(board_[to]) != us_)
                add(to, MoveKind::normal);
            else if (to == pos_.ep_square())
                add(to, MoveKind::en_passant);
        }
    }

    void add_piece_moves(int s, PieceType pt, std::vector<PackedMove>& moves) const {
        static const int knight_steps_[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                                {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        const int f = s % 8, r = s / 8;
        // Tells the caller whether the line goes on: a capture is added but returns false, and so
        // do the board's edge and an own piece.
        auto try_add = [&](int tf, int tr) {
            if (!on_board(tf, tr)) return false;
            const Piece q = board_[tr * 8 + tf];
            if (q != no_piece && colour_of(q) == us_) return false;
            moves.push_back(PackedMove(Square(s), Square(tr * 8 + tf)));
            return q == no_piece;
        };
        if (pt == knight) {
            for (const auto& d : knight_steps_) try_add(f + d[0], r + d[1]);
            return;
        }
        for (int i = 0; i < 8; ++i) {
            if ((pt == rook && i >= 4) || (pt == bishop && i < 4)) continue;
            for (int step = 1; step < 8; ++step)
                if (!try_add(f + dirs[i][0] * step, r + dirs[i][1] * step) || pt == king) break;
        }
    }

    // Castling: the king and its rook end on g/c and f/d of their rank; every square
    // either crosses must be empty apart from the two; the king must not be in check or
    // pass through an attacked square. Whether it ends in check is tested afterwards.
    void add_castling(std::vector<PackedMove>& moves) const {
        const int rights = us_ == white ? 3 : 12;
        for (int right : {rights & 5, rights & 10}) {
            if (!(pos_.castling_rights() & right)) continue;
            const int k = pos_.king_square(us_), rk = pos_.castling_rook_square(right), rank = k / 8;
            const bool king_side = k < rk;
            const int k_to = rank * 8 + (king_side ? 6 : 2), r_to = rank * 8 + (king_side ? 5 : 3);
            bool clear = true;
            const int lo = std::min({k, rk, k_to, r_to}), hi = std::max({k, rk, k_to, r_to});
            for (int s = lo; s <= hi; ++s) {
                const bool crossed = (s >= std::min(k, k_to) && s <= std::max(k, k_to)) ||
                                     (s >= std::min(rk, r_to) && s <= std::max(rk, r_to));
                // The pair's own squares do not block. In Chess960 a king on f1 and a rook on g1
                // simply trade places.
                if (crossed && s != k && s != rk && board_[s] != no_piece) clear = false;
            }
            if (!clear) continue;
            bool safe = true;
            for (int s = std::min(k, k_to); s <= std::max(k, k_to); ++s)
                if (attacked(board_, s, ~us_)) safe = false;
            // The rook's departure can uncover a check that this scan does not see: with king c1,
            // rook b1 and a black rook on a1, castling puts the rook on d1 and opens the rank.
            // keeps_king_safe finds it on the changed board.
            if (safe) moves.push_back(PackedMove(MoveKind::castling, Square(k), Square(rk)));
        }
    }

    bool keeps_king_safe(PackedMove m) const {
        Board b = board_;
        const int from = m.from(), to = m.to();
        const Piece p = b[from];
        if (m.kind() == MoveKind::castling) {
            const bool king_side = from < to;
            const int rank = from / 8;
            // Both squares are cleared before either piece is placed, since a destination may be
            // the other's starting square.
            b[from] = b[to] = no_piece;
            b[rank * 8 + (king_side ? 6 : 2)] = p;
            b[rank * 8 + (king_side ? 5 : 3)] = make_piece(us_, rook);
        } else {
            b[from] = no_piece;
            // The captured pawn is not on the destination: White landing on c6 (42) removes c5
            // (34).
            if (m.kind() == MoveKind::en_passant) b[us_ == white ? to - 8 : to + 8] = no_piece;
            b[to] = m.kind() == MoveKind::promotion ? make_piece(us_, m.promotion_type()) : p;
        }
        // The king is searched for on the changed board because it may be the piece that moved.
        // The loop has no bound, so the side to move must have a king.
        int k = 0;
        while (b[k] != make_piece(us_, king)) ++k;
        return !attacked(b, k, ~us_);
    }

    const Position& pos_;
    Board board_;
    Colour us_;
};

}  // namespace kelno::test
