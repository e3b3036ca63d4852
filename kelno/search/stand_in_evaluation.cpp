// The evaluation that stands in for the networks until they are built: material plus
// piece-square bonuses, seen from the side to move. It keeps the records of every ply
// as the networks' accumulator stack will, so the search runs exactly as it will then.
#include <array>

#include "kelno/search/evaluation.h"
#include "kelno/search/position.h"

namespace kelno {

class ThreadEvaluation {
  public:
    std::array<PieceChangeRecord, max_ply + 1> piece_changes;
    std::array<ThreatChangeRecord, max_ply + 1> threat_changes;
    std::size_t size = 1;
};

namespace {

// Bonuses by piece type for White, a1 first; Black reads them mirrored.
constexpr int centre_bonus(int file, int rank) {
    const int df = file < 4 ? 3 - file : file - 4;
    const int dr = rank < 4 ? 3 - rank : rank - 4;
    return 3 - (df > dr ? df : dr);  // 3 in the centre down to 0 on the edge
}

int square_bonus(PieceType pt, Square s) {
    const int file = file_of(s), rank = rank_of(s);
    switch (pt) {
        case pawn:
            return (rank - 1) * 12 + (file >= 2 && file <= 5 ? 6 : 0);
        case knight:
            return centre_bonus(file, rank) * 20 - 30;
        case bishop:
            return centre_bonus(file, rank) * 10 - 10;
        case rook:
            return rank == 6 ? 20 : 0;
        case queen:
            return centre_bonus(file, rank) * 4;
        case king:
            return rank == 0 ? (file <= 2 || file >= 6 ? 30 : 0) : -20 * rank;
        default:
            return 0;
    }
}

}  // namespace

ThreadEvaluation* create_thread_evaluation(const EvaluationNetworks*, std::size_t) {
    return new ThreadEvaluation();
}

void destroy_thread_evaluation(ThreadEvaluation* evaluation) { delete evaluation; }

std::size_t thread_evaluation_bytes() { return sizeof(ThreadEvaluation); }

void reset_thread_evaluation(ThreadEvaluation&) {}

void evaluation_reset_to_root(ThreadEvaluation& evaluation) {
    evaluation.piece_changes[0] = {};
    evaluation.threat_changes[0] = {};
    evaluation.size = 1;
}

PlyRecords evaluation_push_ply(ThreadEvaluation& evaluation) {
    const std::size_t n = evaluation.size++;
    evaluation.threat_changes[n].count = 0;
    return {&evaluation.piece_changes[n], &evaluation.threat_changes[n]};
}

void evaluation_pop_ply(ThreadEvaluation& evaluation) { --evaluation.size; }

Value evaluate_for_search(ThreadEvaluation&, const Position& pos, int) {
    int score = 0;
    for (Bitboard b = pos.pieces(); b;) {
        const Square s = pop_lsb(b);
        const Piece p = pos.piece_on(s);
        const int v = piece_value(p) + square_bonus(type_of(p), colour_of(p) == white ? s : Square(s ^ 56));
        score += colour_of(p) == white ? v : -v;
    }
    score = pos.side_to_move() == white ? score : -score;
    return clamp_value(score + 14, -value_max_eval, value_max_eval);  // a small bonus for the move
}

void ensure_network_replica(const EvaluationNetworks*, std::size_t) {}

}  // namespace kelno
