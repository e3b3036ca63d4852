// The move source of a search node: generates moves lazily in stages, scores each stage
// from the statistics tables, and hands them out best first. Legality is left to the
// search.
#pragma once

#include <cstdint>

#include "kelno/search/history.h"
#include "kelno/search/position.h"
#include "kelno/search/types.h"

namespace kelno {

struct ScoredMove {
    PackedMove move;
    std::int32_t score;
};

// The numbering is used in arithmetic: a table-move stage is followed by its generation
// stage, and a table move that cannot be played skips its stage by adding 1.
enum class OrderingStage : std::int32_t {
    main_tt_move = 0,
    capture_init,
    good_captures,
    quiet_init,
    good_quiets,
    bad_captures,
    bad_quiets,
    evasion_tt_move,
    evasion_init,
    evasions,
    probcut_tt_move,
    probcut_init,
    probcut_captures,
    qsearch_tt_move,
    qcapture_init,
    qcaptures,
};

class MoveOrderer {
  public:
    // The alpha-beta and quiescence form. continuation[k] is the reply table of the move
    // made k + 1 plies before the node (the quiescence search fills only element 0).
    MoveOrderer(const Position& pos, PackedMove table_move, int depth, const SideMoveStats& side_move_stats,
                const EarlyPlyStats& early_ply_stats, const CaptureStats& capture_stats,
                const PieceSquareStats* const* continuation, const NumaNodeHistoryTables& node_tables,
                int ply);
    // The probcut form: captures that pass the exchange threshold.
    MoveOrderer(const Position& pos, PackedMove table_move, int threshold, const CaptureStats& capture_stats);

    // The next move, or no move when every stage is exhausted (and on every later call).
    PackedMove next_move();
    // From now on no quiet move is handed out; the bad captures still are.
    void skip_quiets() { skip_quiets_ = true; }

    OrderingStage stage() const { return stage_; }

  private:
    void score_captures();
    void score_evasions();
    ScoredMove* score_quiets(const PackedMove* begin, const PackedMove* end);
    // The next move of [cur, end) other than the table move, best first.
    template <class Accept>
    PackedMove select(Accept accept);

    const Position& pos_;
    const SideMoveStats* side_move_stats_ = nullptr;
    const EarlyPlyStats* early_ply_stats_ = nullptr;
    const CaptureStats& capture_stats_;
    const PieceSquareStats* const* continuation_ = nullptr;
    const NumaNodeHistoryTables* node_tables_ = nullptr;
    PackedMove table_move_;
    ScoredMove* cur_;
    ScoredMove* end_;
    ScoredMove* end_bad_captures_;
    ScoredMove* end_captures_;
    ScoredMove* end_quiets_;
    OrderingStage stage_;
    int threshold_ = 0;
    int depth_ = 0;
    int ply_ = 0;
    bool skip_quiets_ = false;
    ScoredMove moves_[256];
};

// Stable insertion sort by descending score of the moves scoring at least limit; the
// first move always counts as sorted, moves below the limit are not ordered.
void partial_insertion_sort(ScoredMove* begin, ScoredMove* end, int limit);

}  // namespace kelno
