/*
 * Solves small endings backwards and answers win/draw/loss queries on the results. solve decodes
 * each node number into a placement, puts the possible ones on a PlacedPosition board and
 * generates their legal moves. Captures and promotions leave the set, so wdl_of looks them up in
 * sets already in the map, while other moves link nodes inside the set. One backward pass then
 * spreads wins and losses from child to parent, and a second, over the same links, fills values
 * with distances.
 */
#include "kelno/engine/tests/tablebase/solver.h"

#include <algorithm>
#include <stdexcept>

#include "kelno/search/movegen.h"

namespace tbtest {

using namespace kelno;

namespace {

// Indexed by PieceType: the blank fills index 0, so pawn has to be 1 and king 6.
constexpr char letters[] = " PNBRQK";

Piece piece_of_letter(char c, Colour colour) {
    for (int pt = pawn; pt <= king; ++pt)
        if (letters[pt] == c) return make_piece(colour, PieceType(pt));
    throw std::invalid_argument("not a piece letter");
}

// Writes each side from king down to pawn, one letter per piece, so wdl_of finds a set only if
// solve was given its code in that order: KRNvK matches, KNRvK does not.
std::string code_of(int count, const Piece* pieces, bool white_first) {
    std::string side[2];
    for (int c = 0; c < 2; ++c)
        for (int pt = king; pt >= pawn; --pt)
            for (int i = 0; i < count; ++i)
                if (pieces[i] == make_piece(Colour(c), PieceType(pt))) side[c] += letters[pt];
    return white_first ? side[0] + "v" + side[1] : side[1] + "v" + side[0];
}

// The results fit the two low bits of solve's state byte, below its flags. solve writes draw only
// for stalemate; a node still unknown after the backward pass is a draw as well.
constexpr std::uint8_t unknown = 0, win = 1, loss = 2, draw = 3;

}  // namespace

std::vector<Piece> pieces_of_code(const std::string& code) {
    std::vector<Piece> pieces;
    Colour colour = white;
    for (char c : code) {
        if (c == 'v')
            colour = black;
        else
            pieces.push_back(piece_of_letter(c, colour));
    }
    return pieces;
}

// Builds a base-64 number with squares[0] as its lowest digit: side 1 with squares 4, 7, 60 goes
// 1, 124, 7943, 508356. decode takes the digits off from the low end, which leaves the side.
std::size_t SolvedSet::node(int side_to_move, const Square* squares) const {
    std::size_t n = std::size_t(side_to_move);
    for (int i = count - 1; i >= 0; --i) n = n * 64 + squares[i];
    return n;
}

int SolvedSet::decode(std::size_t node, Square* squares) const {
    for (int i = 0; i < count; ++i) {
        squares[i] = Square(node & 63);
        node >>= 6;
    }
    return int(node);
}

// set changes only the pieces, so the side to move comes from these FENs and each side needs its
// own board.
PlacedPosition::PlacedPosition() {
    pos_[0].set_from_fen("8/8/8/8/8/8/8/8 w - - 0 1", false, &state_[0]);
    pos_[1].set_from_fen("8/8/8/8/8/8/8/8 b - - 0 1", false, &state_[1]);
}

void PlacedPosition::clear(int stm) {
    for (int i = 0; i < placed_[stm]; ++i) pos_[stm].remove_piece(squares_[stm][i]);
    placed_[stm] = 0;
}

// Returns the board kept for this side, so the next set for the same side changes what the caller
// holds. squares_ has room for 8 pieces.
Position& PlacedPosition::set(int count, const Piece* pieces, const Square* squares, int stm) {
    clear(stm);
    for (int i = 0; i < count; ++i) {
        pos_[stm].put_piece(pieces[i], squares[i]);
        squares_[stm][i] = squares[i];
    }
    placed_[stm] = count;
    pos_[stm].compute_state();
    return pos_[stm];
}

// The placement must be legal: illegal_position is negative, so such a node would read as a loss.
int Solver::wdl_of(int count, const Piece* pieces, const Square* squares, int stm) const {
    if (count == 2) return 0;
    bool flip = false;
    // A set is stored under one order of the sides. With the white king on 4, black king on 60 and
    // black rook on 56, KvKR is missing but KRvK is found, so the board is mirrored: the rook goes
    // to 56 ^ 56 = 0, the kings trade 4 and 60, and the side to move is swapped too.
    auto it = sets_.find(code_of(count, pieces, true));
    if (it == sets_.end()) {
        it = sets_.find(code_of(count, pieces, false));
        flip = true;
    }
    if (it == sets_.end())
        throw std::logic_error("conversion into unsolved material " + code_of(count, pieces, true));
    const SolvedSet& set = it->second;
    Square tuple[8];
    bool used[8] = {};
    for (int k = 0; k < set.count; ++k) {
        for (int i = 0; i < count; ++i) {
            const Piece p = flip ? Piece(pieces[i] ^ 8) : pieces[i];
            // used stops two equal pieces from filling both slots with the same square. Which of
            // them takes which slot does not matter, since both tuples describe the same board.
            if (!used[i] && p == set.pieces[std::size_t(k)]) {
                used[i] = true;
                tuple[k] = flip ? Square(squares[i] ^ 56) : squares[i];
                break;
            }
        }
    }
    const int v = set.value(flip ? stm ^ 1 : stm, tuple);
    return v > 0 ? 2 : v < 0 ? -2 : 0;
}

const SolvedSet& Solver::solve(const std::string& code) {
    // References into a std::map survive later insertions, so this one and those returned earlier
    // stay valid as further sets are added.
    SolvedSet& set = sets_[code];
    set.code = code;
    set.pieces = pieces_of_code(code);
    set.count = int(set.pieces.size());
    const int n = set.count;
    const std::size_t nodes = std::size_t(2) << (6 * n);
    set.values.assign(nodes, illegal_position);
    const bool pawns =
        std::any_of(set.pieces.begin(), set.pieces.end(), [](Piece p) { return type_of(p) == pawn; });

    // Per node: the state of its result and what its moves outside the set give.
    constexpr std::uint8_t mated_bit = 4, zeroing_win_bit = 8, result_mask = 3;
    std::vector<std::uint8_t> state(nodes, unknown);
    std::vector<std::uint8_t> remaining(nodes, 0);   // children not yet known to win (+1: a draw outside)
    std::vector<std::uint8_t> quiet_left(nodes, 0);  // non-zeroing children not yet placed
    auto result = [&](std::size_t node) { return state[node] & result_mask; };
    auto set_result = [&](std::size_t node, int r) {
        state[node] = std::uint8_t((state[node] & ~result_mask) | r);
    };

    // With pawns the moves inside the set are kept as edges (a pawn move is marked, being
    // zeroing); without pawns every move inside the set is a piece move, found again
    // backwards from the child when needed.
    constexpr std::uint32_t zeroing_bit = 0x80000000u;
    // The mark takes bit 31, so node numbers must stay below 2^31, which holds up to five pieces
    // (2 x 64^5 = 2^31 nodes).
    std::vector<std::uint32_t> edge_start, edges;
    if (pawns) edge_start.assign(nodes + 1, 0);
    std::vector<std::uint32_t> queue;

    PlacedPosition placed;
    Square sq[8];
    Piece child_pieces[8];
    Square child_squares[8];
    for (std::size_t node = 0; node < nodes; ++node) {
        // Written before any continue, so a skipped node gets an empty range of edges.
        if (pawns) edge_start[node] = std::uint32_t(edges.size());
        const int stm = set.decode(node, sq);
        bool valid = true;
        for (int i = 0; i < n && valid; ++i) {
            for (int j = 0; j < i; ++j)
                if (sq[i] == sq[j]) valid = false;
            if (type_of(set.pieces[std::size_t(i)]) == pawn && (rank_of(sq[i]) == 0 || rank_of(sq[i]) == 7))
                valid = false;
        }
        if (!valid) continue;
        Position& pos = placed.set(n, set.pieces.data(), sq, stm);
        const Colour them = Colour(stm ^ 1);
        // The side that has just moved cannot have left its king attacked; such nodes keep
        // illegal_position.
        if (pos.attackers_of(pos.king_square(them), pos.pieces()) & pos.pieces(Colour(stm))) continue;
        set.values[node] = 0;

        PackedMove moves[max_moves];
        PackedMove* const end = generate_legal_moves(pos, moves);
        if (moves == end) {
            if (pos.checkers()) {
                state[node] = loss | mated_bit;
                queue.push_back(std::uint32_t(node));
            } else {
                state[node] = draw;
            }
            continue;
        }
        bool can_draw_outside = false;
        bool wins_outside = false;
        int internal = 0, quiet = 0;
        for (PackedMove* m = moves; m != end; ++m) {
            int moved = -1, taken = -1;
            for (int i = 0; i < n; ++i) {
                if (sq[i] == m->from()) moved = i;
                if (sq[i] == m->to() && m->kind() != MoveKind::castling) taken = i;
            }
            const bool promotion = m->kind() == MoveKind::promotion;
            if (m->kind() == MoveKind::en_passant) throw std::logic_error("en passant in a solved set");
            if (taken < 0 && !promotion) {
                const bool pawn_move = type_of(set.pieces[std::size_t(moved)]) == pawn;
                ++internal;
                quiet += pawn_move ? 0 : 1;
                if (pawns) {
                    Square to[8];
                    std::copy(sq, sq + n, to);
                    to[moved] = m->to();
                    edges.push_back(std::uint32_t(set.node(stm ^ 1, to)) | (pawn_move ? zeroing_bit : 0));
                }
                continue;
            }
            int c = 0;
            for (int i = 0; i < n; ++i) {
                if (i == taken) continue;
                child_pieces[c] = i == moved && promotion ? make_piece(Colour(stm), m->promotion_type())
                                                          : set.pieces[std::size_t(i)];
                child_squares[c++] = i == moved ? m->to() : sq[i];
            }
            // wdl_of answers for the opponent, hence the minus. A losing conversion sets neither
            // flag, because it cannot save the node.
            const int v = -wdl_of(c, child_pieces, child_squares, stm ^ 1);
            if (v > 0) wins_outside = true;
            if (v == 0) can_draw_outside = true;
        }
        // The 1 added for a drawing conversion is never counted down. With five moves inside the
        // set and a drawing capture this starts at 6, and five winning children leave 1, so the
        // node cannot become a loss.
        remaining[node] = std::uint8_t(internal + (can_draw_outside ? 1 : 0));
        quiet_left[node] = std::uint8_t(quiet);
        if (wins_outside) {
            state[node] = win | zeroing_win_bit;
            queue.push_back(std::uint32_t(node));
        } else if (remaining[node] == 0) {
            state[node] = loss;  // every move converts into a lost ending
            queue.push_back(std::uint32_t(node));
        }
    }

    // The parents of a node inside the set, each with whether its move is zeroing.
    std::vector<std::uint32_t> pred_start, preds;
    if (pawns) {
        edge_start[nodes] = std::uint32_t(edges.size());
        // Counts go one slot up so that the running sum turns them into starts: 2, 0 and 3 parents
        // give 0, 2, 2, 5. fill is a separate copy that advances, as for_each_parent still needs
        // the starts.
        pred_start.assign(nodes + 1, 0);
        for (std::uint32_t e : edges) ++pred_start[(e & ~zeroing_bit) + 1];
        for (std::size_t i = 0; i < nodes; ++i) pred_start[i + 1] += pred_start[i];
        preds.resize(edges.size());
        std::vector<std::uint32_t> fill(pred_start.begin(), pred_start.end() - 1);
        for (std::size_t node = 0; node < nodes; ++node)
            for (std::uint32_t k = edge_start[node]; k < edge_start[node + 1]; ++k)
                preds[fill[edges[k] & ~zeroing_bit]++] = std::uint32_t(node) | (edges[k] & zeroing_bit);
        // Swapping with an empty vector releases the memory, which clear would not.
        std::vector<std::uint32_t>().swap(edges);
        std::vector<std::uint32_t>().swap(edge_start);
    }
    auto for_each_parent = [&](std::uint32_t child, auto&& visit) {
        if (pawns) {
            for (std::uint32_t k = pred_start[child]; k < pred_start[child + 1]; ++k)
                visit(preds[k] & ~zeroing_bit, (preds[k] & zeroing_bit) != 0);
            return;
        }
        // Without pawns: every piece of the side that moved steps back to an empty square.
        Square s[8];
        const int stm = set.decode(child, s);
        Bitboard occupied = 0;
        for (int i = 0; i < n; ++i) occupied |= square_bb(s[i]);
        for (int i = 0; i < n; ++i) {
            if (colour_of(set.pieces[std::size_t(i)]) == stm) continue;
            const Square here = s[i];
            // Pieces other than pawns move the same way in both directions, so the empty squares
            // attacked from here are those the piece can have come from.
            for (Bitboard from =
                     piece_attacks(type_of(set.pieces[std::size_t(i)]), here, occupied) & ~occupied;
                 from;) {
                s[i] = pop_lsb(from);
                const std::size_t parent = set.node(stm ^ 1, s);
                // This test also holds in the distance passes, which write only small numbers over
                // the 0 of legal nodes.
                if (set.values[parent] != illegal_position) visit(std::uint32_t(parent), false);
            }
            s[i] = here;
        }
    };

    // Win/draw/loss: a win has a child that loses, a loss has only children that win.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t c = queue[head];
        const int rc = result(c);
        for_each_parent(c, [&](std::uint32_t p, bool) {
            // The first result stands, so a node enters the queue once.
            if (result(p) != unknown) return;
            if (rc == loss) {
                set_result(p, win);
                queue.push_back(p);
            } else if (--remaining[p] == 0) {
                set_result(p, loss);
                queue.push_back(p);
            }
        });
    }

    // Distance to zeroing, level by level: a win takes its quickest zeroing or mating move,
    // a loss its slowest move; a zeroing move counts one ply.
    std::vector<std::int16_t>& dtz = set.values;
    queue.clear();
    for (std::size_t node = 0; node < nodes; ++node) {
        if (dtz[node] == illegal_position) continue;
        if (result(node) == win && (state[node] & zeroing_win_bit)) dtz[node] = 1;
        // Covers mated nodes, whose quiet_left was never raised from 0, and losses whose moves are
        // all zeroing.
        if (result(node) == loss && quiet_left[node] == 0) dtz[node] = -1;
    }
    // Must precede the level pass: a mated node holds -1, so that pass would give the mating side
    // 2 instead of 1.
    for (std::size_t node = 0; node < nodes; ++node) {
        if (dtz[node] == illegal_position || result(node) != loss) continue;
        const bool mated = state[node] & mated_bit;
        for_each_parent(std::uint32_t(node), [&](std::uint32_t p, bool zeroing) {
            if ((zeroing || mated) && result(p) == win) dtz[p] = 1;
        });
    }
    for (std::size_t node = 0; node < nodes; ++node)
        if (dtz[node] == 1 || dtz[node] == -1) queue.push_back(std::uint32_t(node));
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t c = queue[head];
        // The queue runs in rising distance, so the first losing child gives a win its quickest
        // move and the last winning child gives a loss its slowest: quiet children at 1 and 3 make
        // it -(3 + 1) = -4.
        const int level = std::abs(dtz[c]);
        const int rc = result(c);
        for_each_parent(c, [&](std::uint32_t p, bool zeroing) {
            if (zeroing || dtz[p] != 0) return;
            if (rc == loss && result(p) == win) {
                dtz[p] = std::int16_t(level + 1);
                queue.push_back(p);
            } else if (rc == win && result(p) == loss && --quiet_left[p] == 0) {
                dtz[p] = std::int16_t(-(level + 1));
                queue.push_back(p);
            }
        });
    }
    set.longest_win = 0;
    for (std::size_t node = 0; node < nodes; ++node) {
        // Illegal nodes must be skipped here, as the size of INT16_MIN would trip the check
        // against 100.
        if (dtz[node] == illegal_position) continue;
        if ((result(node) == win || result(node) == loss) && dtz[node] == 0)
            throw std::logic_error("unplaced result");
        if (result(node) == win) set.longest_win = std::max<int>(set.longest_win, dtz[node]);
        if (std::abs(dtz[node]) > 100) throw std::logic_error("a result the 50-move rule changes");
    }
    return set;
}

}  // namespace tbtest
