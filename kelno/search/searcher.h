// A search thread's complete search state: its statistics, the limits and root of the
// current search, and the alpha-beta and quiescence searches that run on it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kelno/search/evaluation.h"
#include "kelno/search/history.h"
#include "kelno/search/limits.h"
#include "kelno/search/position.h"
#include "kelno/search/root_move.h"
#include "kelno/search/search_manager.h"
#include "kelno/search/search_stack.h"
#include "kelno/search/tablebase.h"

namespace kelno {

class OptionsMap;
class ThreadPool;
class TranspositionTable;

using NodeTablesMap = std::map<std::size_t, std::unique_ptr<NumaNodeHistoryTables>>;

// What the engine shares with every search thread.
struct SharedState {
    const OptionsMap& options;
    ThreadPool& threads;
    TranspositionTable& tt;
    NodeTablesMap& node_tables;
    const EvaluationNetworks* networks;
};

enum class NodeType { non_pv, pv, root };

class Searcher {
  public:
    Searcher(const SharedState& shared, std::unique_ptr<ISearchManager> manager, std::size_t thread_index,
             std::size_t numa_thread_index, std::size_t numa_thread_count, std::size_t numa_node);
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Statistics, the node's slices of the shared tables, the reductions and the
    // evaluation's caches back to their starting values.
    void reset();

    // The job of a search thread for one search.
    void start_searching();
    void run_iterations();

    template <NodeType Type>
    Value search(Position& pos, SearchStackEntry* ss, Value alpha, Value beta, int depth, bool cut_node);
    template <NodeType Type>
    Value quiescence(Position& pos, SearchStackEntry* ss, Value alpha, Value beta);

    // The move wrappers: count the node, keep the evaluation's ply stack in step, and
    // record in the stack entry the statistics tables the move selects.
    void make_move(Position& pos, PackedMove m, StateInfo& st, bool gives_check, SearchStackEntry* ss);
    void make_move(Position& pos, PackedMove m, StateInfo& st, SearchStackEntry* ss) {
        make_move(pos, m, st, pos.move_gives_check(m), ss);
    }
    void unmake_move(Position& pos, PackedMove m) {
        pos.unmake_move(m);
        evaluation_pop_ply(*evaluation);
    }
    void make_null_move(Position& pos, StateInfo& st, SearchStackEntry* ss);
    void unmake_null_move(Position& pos) { pos.unmake_null_move(); }
    Value evaluate_position(const Position& pos) {
        return evaluate_for_search(*evaluation, pos, optimism[pos.side_to_move()]);
    }
    void ensure_network_replica() const { kelno::ensure_network_replica(networks, numa_node); }

    // -1 or +1 by bit 1 of the node counter, so that repeated lines do not all score 0.
    Value draw_value() const { return Value(nodes.load(std::memory_order_relaxed) & 2) - 1; }
    int reduction_amount(bool improving, int depth, int move_number, int delta) const;

    SearchManager& main_manager() { return static_cast<SearchManager&>(*manager); }

    SideMoveStats side_move_stats;
    EarlyPlyStats early_ply_stats;
    CaptureStats capture_stats;
    ContinuationStats continuation_stats;
    ContinuationCorrection continuation_correction;
    StatEntry table_move_stat = 0;
    NumaNodeHistoryTables& node_tables;
    LimitsType limits;
    std::uint64_t pv_index = 0;
    std::uint64_t pv_last = 0;
    std::atomic<std::uint64_t> nodes{0};
    std::atomic<std::uint64_t> tb_hits{0};
    std::atomic<std::uint64_t> best_move_changes{0};
    int sel_depth = 0;
    int null_move_verification_ply = 0;
    std::array<int, 2> optimism{};
    Position root_pos;
    StateInfo root_state;
    std::vector<RootMove> root_moves;
    int root_depth = 0;
    int completed_depth = 0;
    int root_delta = 1;
    std::size_t thread_index;
    std::size_t numa_thread_index;
    std::size_t numa_thread_count;
    std::size_t numa_node;
    std::array<int, 256> reductions{};
    std::unique_ptr<ISearchManager> manager;
    TablebaseRootConfig tb_config;
    const OptionsMap& options;
    ThreadPool& threads;
    TranspositionTable& tt;
    const EvaluationNetworks* networks;
    ThreadEvaluation* evaluation;
};

// The statistics updates of a finished node (Searcher tables and the node's shared ones).
void update_continuation_stats(SearchStackEntry* ss, Piece p, Square q, int bonus);
void update_quiet_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, PackedMove m, int bonus);
void update_node_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, PackedMove best_move,
                       Square previous_square, const PackedMove* quiets, int quiet_count,
                       const PackedMove* captures, int capture_count, int depth, PackedMove table_move,
                       int moves_seen);
void update_correction_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, int bonus);
int eval_correction_sum(const Searcher& s, const Position& pos, const SearchStackEntry* ss);

}  // namespace kelno
