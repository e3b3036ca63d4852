// Attack test, legal move generation, make-move and move lookup on the 64-square board.
#include "toolkit/rules.h"

#include <cstring>
#include <initializer_list>

namespace toolkit {

namespace {

// Generates legal chess moves by producing pseudo-legal ones and playing each on a copied board.
// rules_generate_moves walks the squares and sends each piece to a generator, which offers its
// moves to a LegalMoveSink; the sink calls rules_make_move on the copy and keeps the move if
// rules_square_attacked finds the king unattacked. Text lookup reuses that generator and compares
// the written form of each legal move. The step tables serve both movement and attack detection,
// so their order affects the move list as well as the attack test's split between straight and
// diagonal lines.
struct Step {
    int file;
    int rank;
};

// Directions 0-3 are orthogonal (towards the h-file, the a-file, rank 8, rank 1),
// 4-7 diagonal.
constexpr Step direction_table[8] = {{+1, 0},  {-1, 0},  {0, +1},  {0, -1},
                                     {+1, +1}, {+1, -1}, {-1, +1}, {-1, -1}};
constexpr Step knight_table[8] = {{+1, +2}, {+2, +1}, {+2, -1}, {+1, -2},
                                  {-1, -2}, {-2, -1}, {-2, +1}, {-1, +2}};

// File and rank are tested apart because a square number alone would hide a wrap: one step right
// of h1 (7) would be 8, which is a2.
constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Collects the legal moves of one generation: each pseudo-legal move is tried on a copy
// of the board and kept when the mover's king is then not attacked.
class LegalMoveSink {
  public:
    // The sink keeps a reference to the board and a pointer to the list, so both must outlive it,
    // and the list needs rules_move_list_room entries.
    LegalMoveSink(const RulesBoard& board, RulesMove* list)
        : board_(board), list_(list), mover_(board.side ? 1 : -1) {}

    void add(int from, int to, int promotion) {
        // Once the list is full, further moves are dropped without a sign to the caller.
        if (count_ >= rules_move_list_room) return;
        RulesMove move{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                       static_cast<std::uint8_t>(promotion)};
        // Trying the whole move on a copy covers pins, checks and king moves in one test,
        // including an en passant capture that opens a line to the king by removing two pawns from
        // it.
        RulesBoard trial = board_;
        rules_make_move(&trial, &move);
        int king_square = -1;
        for (int square = 0; square < 64; ++square) {
            if (trial.squares[square] == king * mover_) {
                king_square = square;
                break;
            }
        }
        if (king_square < 0) return;
        // The opponent's colour is passed explicitly, since the trial move has already switched
        // the side to move.
        if (rules_square_attacked(&trial, king_square, mover_ > 0 ? 0 : 1)) return;
        list_[count_++] = move;
    }

    // A pawn move to the last rank is four moves: queen, rook, bishop, knight.
    void add_pawn(int from, int to, bool promotes) {
        if (!promotes) {
            add(from, to, 0);
            return;
        }
        for (int promotion : {queen, rook, bishop, knight}) add(from, to, promotion);
    }

    int count() const { return count_; }

  private:
    const RulesBoard& board_;
    RulesMove* list_;
    int mover_;
    int count_ = 0;
};

// Multiplying by s, +1 for White and -1 for Black, lets one body serve both colours: a positive
// product is a friendly piece, a negative one an enemy.
void generate_pawn(const RulesBoard& b, int square, int s, LegalMoveSink& sink) {
    int file = square % 8, rank = square / 8;
    int target_rank = rank + s;
    // A pawn already on its last rank has no move, and stopping here keeps the push index inside
    // the board.
    if (target_rank < 0 || target_rank > 7) return;
    int start_rank = s > 0 ? 1 : 6;
    bool promotes = target_rank == (s > 0 ? 7 : 0);
    int push = target_rank * 8 + file;
    if (b.squares[push] == 0) {
        sink.add_pawn(square, push, promotes);
        // Nested under the single push, so a piece directly ahead also blocks the double step.
        int double_rank = target_rank + s;
        if (rank == start_rank && double_rank >= 0 && double_rank < 8 &&
            b.squares[double_rank * 8 + file] == 0)
            sink.add(square, double_rank * 8 + file, 0);
    }
    for (int side_step : {-1, +1}) {
        int capture_file = file + side_step;
        if (capture_file < 0 || capture_file > 7) continue;
        int target = target_rank * 8 + capture_file;
        // The en passant square is empty, so it needs its own test; the value -1 for none cannot
        // equal a target, which is at least 0.
        if (b.squares[target] * s < 0 || target == b.ep_square) sink.add_pawn(square, target, promotes);
    }
}

void generate_steps(const RulesBoard& b, int square, int s, const Step (&steps)[8], LegalMoveSink& sink) {
    int file = square % 8, rank = square / 8;
    for (const Step& step : steps) {
        int f = file + step.file, r = rank + step.rank;
        if (!on_board(f, r)) continue;
        // Zero is an empty square and a negative product an enemy piece, so just the mover's own
        // pieces block the step.
        if (b.squares[r * 8 + f] * s <= 0) sink.add(square, r * 8 + f, 0);
    }
}

// The bounds first and last are inclusive direction indexes: 0 to 3 for a rook, 4 to 7 for a
// bishop, 0 to 7 for a queen.
void generate_rays(const RulesBoard& b, int square, int s, int first, int last, LegalMoveSink& sink) {
    int file = square % 8, rank = square / 8;
    for (int d = first; d <= last; ++d) {
        int f = file + direction_table[d].file, r = rank + direction_table[d].rank;
        while (on_board(f, r)) {
            int code = b.squares[r * 8 + f] * s;
            if (code > 0) break;
            sink.add(square, r * 8 + f, 0);
            // The enemy's square has been added as a capture, but the ray cannot continue behind
            // it.
            if (code < 0) break;
            f += direction_table[d].file;
            r += direction_table[d].rank;
        }
    }
}

// The king's start and the square it crosses are tested here; its landing square is left to the
// sink, which rejects a move that ends in check.
void generate_castling(const RulesBoard& b, int square, int s, LegalMoveSink& sink) {
    int home = s > 0 ? 4 : 60;
    int enemy = s > 0 ? 0 : 1;
    if (square != home || rules_square_attacked(&b, home, enemy)) return;
    int king_side_right = s > 0 ? white_king_side : black_king_side;
    int queen_side_right = s > 0 ? white_queen_side : black_queen_side;
    // The rook is checked besides the right because a supplied board may carry a right with no
    // rook in its corner. For White the squares are f1 (5), g1 (6) and h1 (7).
    if ((b.castling & king_side_right) && b.squares[home + 3] == rook * s && b.squares[home + 1] == 0 &&
        b.squares[home + 2] == 0 && !rules_square_attacked(&b, home + 1, enemy))
        sink.add(home, home + 2, 0);
    // home - 3 must be empty but may be attacked.
    if ((b.castling & queen_side_right) && b.squares[home - 4] == rook * s && b.squares[home - 1] == 0 &&
        b.squares[home - 2] == 0 && b.squares[home - 3] == 0 && !rules_square_attacked(&b, home - 1, enemy))
        sink.add(home, home - 2, 0);
}

}  // namespace

void rules_init(RulesBoard* board) {
    static constexpr std::int8_t back_rank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};
    std::memset(board->squares, 0, sizeof board->squares);
    for (int file = 0; file < 8; ++file) {
        board->squares[file] = back_rank[file];
        board->squares[8 + file] = pawn;
        board->squares[48 + file] = -pawn;
        board->squares[56 + file] = static_cast<std::int8_t>(-back_rank[file]);
    }
    board->side = 1;
    // All four castling bits set: 1 + 2 + 4 + 8.
    board->castling = 15;
    board->ep_square = -1;
}

int rules_square_attacked(const RulesBoard* board, int square, int by_white) {
    const std::int8_t* sq = board->squares;
    int d = by_white ? 1 : -1;
    int file = square % 8, rank = square / 8;
    // Looks backwards from the target to where an attacking pawn would stand: for White attacking
    // e4 (28), that is d3 (19) or f3 (21).
    int pawn_rank = rank - d;
    if (pawn_rank >= 0 && pawn_rank < 8) {
        if (file > 0 && sq[pawn_rank * 8 + file - 1] == pawn * d) return 1;
        if (file < 7 && sq[pawn_rank * 8 + file + 1] == pawn * d) return 1;
    }
    for (const Step& step : knight_table) {
        int f = file + step.file, r = rank + step.rank;
        if (on_board(f, r) && sq[r * 8 + f] == knight * d) return 1;
    }
    for (int dir = 0; dir < 8; ++dir) {
        int f = file + direction_table[dir].file, r = rank + direction_table[dir].rank;
        int distance = 1;
        while (on_board(f, r)) {
            int code = sq[r * 8 + f];
            // The first piece met decides the ray: it either attacks along this direction or
            // shields the square from whatever stands behind it.
            if (code != 0) {
                if (code * d > 0) {
                    int piece = code * d;
                    if (piece == queen) return 1;
                    if (piece == rook && dir < 4) return 1;
                    if (piece == bishop && dir >= 4) return 1;
                    // Kings share the ray scan with the sliders, so the distance limits them to
                    // adjacent squares.
                    if (piece == king && distance == 1) return 1;
                }
                break;
            }
            f += direction_table[dir].file;
            r += direction_table[dir].rank;
            ++distance;
        }
    }
    return 0;
}

int rules_generate_moves(const RulesBoard* board, RulesMove* list) {
    const RulesBoard& b = *board;
    int s = b.side ? 1 : -1;
    LegalMoveSink sink(b, list);
    for (int square = 0; square < 64; ++square) {
        int piece = b.squares[square] * s;
        // Skips empty squares and the opponent's pieces, leaving positive codes for the switch.
        if (piece <= 0) continue;
        switch (piece) {
            case pawn:
                generate_pawn(b, square, s, sink);
                break;
            case knight:
                generate_steps(b, square, s, knight_table, sink);
                break;
            case bishop:
                generate_rays(b, square, s, 4, 7, sink);
                break;
            case rook:
                generate_rays(b, square, s, 0, 3, sink);
                break;
            case queen:
                generate_rays(b, square, s, 0, 7, sink);
                break;
            case king:
                generate_steps(b, square, s, direction_table, sink);
                generate_castling(b, square, s, sink);
                break;
            default:
                break;  // codes beyond the king are no piece
        }
    }
    return sink.count();
}

void rules_make_move(RulesBoard* board, const RulesMove* move) {
    std::int8_t* sq = board->squares;
    // The mask keeps both indexes within 0 to 63 whatever the move holds.
    int from = move->from & 63, to = move->to & 63;
    int piece = sq[from];
    int sign = piece > 0 ? 1 : -1;
    if (piece * sign == pawn) {
        // Must be tested before ep_square is replaced below. For White's e5 to d6, to is 43 and
        // the captured pawn is on 35 (d5), not on the target square.
        if (to == board->ep_square) {
            int taken = to - 8 * sign;
            if (taken >= 0 && taken < 64) sq[taken] = 0;
        }
        // The midpoint is the square passed over: e2 (12) to e4 (28) gives e3 (20). It is set
        // whether or not an enemy pawn can capture there.
        board->ep_square = (to - from == 16 || to - from == -16) ? (from + to) / 2 : -1;
    } else {
        board->ep_square = -1;
    }
    // An ordinary king step changes the index by 1, 7, 8 or 9, so a difference of 2 identifies
    // castling. From e1, a move to 6 takes the rook from 7 to 5, and a move to 2 takes it from 0
    // to 3.
    if (piece * sign == king && (to - from == 2 || to - from == -2)) {
        int rook_from = to > from ? from + 3 : from - 4;
        int rook_to = to > from ? from + 1 : from - 1;
        if (rook_from >= 0 && rook_from < 64 && rook_to >= 0 && rook_to < 64) {
            sq[rook_to] = sq[rook_from];
            sq[rook_from] = 0;
        }
    }
    // The promotion code has no colour, so the mover's sign is applied to it.
    sq[to] = static_cast<std::int8_t>(move->promotion != 0 ? move->promotion * sign : piece);
    sq[from] = 0;
    static constexpr struct {
        int square;
        int cleared;
    } rights[6] = {{4, white_king_side | white_queen_side},
                   {60, black_king_side | black_queen_side},
                   {7, white_king_side},
                   {0, white_queen_side},
                   {63, black_king_side},
                   {56, black_queen_side}};
    // Arrivals count as well as departures, because capturing a rook in its corner ends that right
    // too. A rook going from h1 (7) to h8 (63) clears bits 1 and 4, turning 15 into 10.
    for (const auto& right : rights)
        if (from == right.square || to == right.square) board->castling &= ~right.cleared;
    board->side = board->side == 0 ? 1 : 0;
}

void rules_move_text(const RulesMove* move, char text[rules_move_text_room]) {
    static constexpr char promotion_letters[] = " pnbrqk";
    std::memset(text, 0, rules_move_text_room);
    text[0] = static_cast<char>('a' + (move->from & 63) % 8);
    text[1] = static_cast<char>('1' + (move->from & 63) / 8);
    text[2] = static_cast<char>('a' + (move->to & 63) % 8);
    text[3] = static_cast<char>('1' + (move->to & 63) / 8);
    // The size less its terminator is 7, so codes 1 to 6 index a letter and larger ones add none.
    // From 52 to 60 with code 5 gives "e7e8q".
    if (move->promotion != 0 && move->promotion < sizeof promotion_letters - 1)
        text[4] = promotion_letters[move->promotion];
}

int rules_find_move(const RulesBoard* board, const char* text, RulesMove* move) {
    if (text == nullptr) return 0;
    RulesMove list[rules_move_list_room];
    int count = rules_generate_moves(board, list);
    for (int i = 0; i < count; ++i) {
        char candidate[rules_move_text_room];
        rules_move_text(&list[i], candidate);
        // The match is exact, so a promotion without its letter, such as "e7e8", finds nothing.
        if (std::strcmp(candidate, text) == 0) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

}  // namespace toolkit
