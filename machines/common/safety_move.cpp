/*
 * Picks a move by playing each candidate on a copy of the board, generating the opponent's
 * replies, then the answers to each reply. The caller's board stays unchanged. King distance costs
 * at most 30, so it only separates moves that score alike on captures and mates.
 */
#include "machines/common/safety_move.h"

namespace brisel::machines {
namespace {

int king_square(const toolkit::RulesBoard& b, int king) {
    for (int sq = 0; sq < 64; ++sq)
        if (b.squares[sq] == king) return sq;
    return -1;
}

int centre_distance(int square) {
    const int file = square % 8, rank = square / 8;
    // Files 3 and 4 both give 0, files 0 and 7 give 3.
    const int df = file >= 4 ? file - 4 : 3 - file;
    const int dr = rank >= 4 ? rank - 4 : 3 - rank;
    return df > dr ? df : dr;
}

}  // namespace

int safety_move_index(const toolkit::RulesBoard& board, const toolkit::RulesMove* moves, int count) {
    const int king = board.side == 1 ? toolkit::king : -toolkit::king;
    long best_score = -1'000'000'000L;
    int best = 0;
    toolkit::RulesMove replies[toolkit::rules_move_list_room];
    toolkit::RulesMove answers[toolkit::rules_move_list_room];
    for (int i = 0; i < count; ++i) {
        toolkit::RulesBoard b1 = board;
        toolkit::rules_make_move(&b1, &moves[i]);
        const int reply_count = toolkit::rules_generate_moves(&b1, replies);
        long d = 0;
        for (int r = 0; r < reply_count; ++r) {
            // The guard keeps a capture found after a mating reply from raising -100000 back to
            // -1000.
            if (b1.squares[replies[r].to] != 0 && d > -1000L) d = -1000L;
            toolkit::RulesBoard b2 = b1;
            toolkit::rules_make_move(&b2, &replies[r]);
            if (toolkit::rules_generate_moves(&b2, answers) == 0) {
                const int sq = king_square(b2, king);
                // No answer could also be stalemate, so the mate penalty needs the king attacked
                // by the side not to move.
                if (sq >= 0 && toolkit::rules_square_attacked(&b2, sq, b2.side == 0 ? 1 : 0)) d = -100000L;
            }
        }
        const int sq = king_square(b1, king);
        if (sq >= 0) d -= 10L * centre_distance(sq);
        if (d > best_score) {
            best_score = d;
            best = i;
        }
    }
    return best;
}

}  // namespace brisel::machines
