// The engine object of the judge: it owns the position that searches start from, the
// options, the search threads, the transposition table, the evaluation networks with their
// per-node replicas, and the listeners through which searches report. The judge bridge
// builds one and keeps it for the life of the process; the engine's own UCI loop holds one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelno/engine/network_evaluation_link.h"
#include "kelno/engine/numa_topology_link.h"
#include "kelno/eval/network_replicas.h"
#include "kelno/eval/numa_config.h"
#include "kelno/search/limits.h"
#include "kelno/search/options.h"
#include "kelno/search/position.h"
#include "kelno/search/search_reports.h"
#include "kelno/search/searcher.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"

namespace kelno {

inline constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* big_network_default_name = "nn-5e0a6b3f41c7.nnue";
inline constexpr const char* small_network_default_name = "nn-a2d97c10e84b.nnue";

// The upper bound of option Threads: 4 x the system's thread count, at least 1024.
int max_threads();

class Engine {
  public:
    using NetworkCheckListener = std::function<void(std::string_view)>;

    // Builds a ready engine: both networks loaded (the built-in ones), one idle search
    // thread, a 16 MB transposition table, the start position set.
    explicit Engine(std::optional<std::string> program_path = std::nullopt);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- search control
    // Checks the networks, then starts a search from the current position; returns at once.
    void start_search(const LimitsType& limits);
    void stop_search();
    void wait_until_search_done();
    // Whether a search started by start_search is still running (its best move is not
    // given yet). Not to be asked while the threads are rebuilt.
    bool search_running();
    void set_ponder_hit(bool value);
    // Waits for the search, clears the table, resets every thread, re-reads the tablebases.
    void reset_search_state();

    // --- position
    // The FEN, then each move text in turn up to the first that names no legal move.
    // Returns the number of moves played (moves.size() when all were legal).
    std::size_t load_position(const std::string& fen, const std::vector<std::string>& moves);
    std::string position_fen() const;
    void mirror_position();
    std::string board_text() const;

    // --- listeners
    void set_no_moves_listener(std::function<void(const InfoShort&)> listener);
    void set_full_info_listener(std::function<void(const InfoFull&)> listener);
    void set_iteration_listener(std::function<void(const InfoIteration&)> listener);
    void set_best_move_listener(std::function<void(std::string_view, std::string_view)> listener);
    void set_network_check_listener(NetworkCheckListener listener);
    // The listeners in place, for a command that replaces them for a while and puts them back.
    const UpdateContext& search_listeners() const { return update_context_; }
    const NetworkCheckListener& network_check_listener() const { return network_check_listener_; }

    // --- threads, table and NUMA
    void rebuild_threads();
    // Waits for the search, then resizes the table; when the memory cannot be had the table
    // keeps its size (or a smaller one) and the text says so.
    std::optional<std::string> resize_transposition_table(std::size_t size_mb);
    unsigned hash_occupancy(int max_age) const;
    // Installs the configuration the text names and rebuilds the threads. A list of
    // processors that cannot serve (named twice, none, or absent) is refused: the text says
    // why and the configuration stays.
    std::optional<std::string> apply_numa_policy(const std::string& policy);
    std::string numa_config_text() const;
    std::string numa_information_text() const;
    std::vector<std::pair<std::size_t, std::size_t>> bound_threads_per_node() const;
    std::string thread_binding_text() const;
    std::string thread_allocation_text() const;

    const OptionsMap& options_map() const { return options_; }
    OptionsMap& options_map() { return options_; }

    // --- networks
    void load_networks();
    // Whether the memory that thread_count search threads allocate when they start can be
    // had: the blocks are taken beforehand and given back at once.
    bool search_memory_available(std::size_t thread_count) const;
    // Loads one network by name into place; false, with the network in use unchanged,
    // when the name gives no network that can be read.
    bool load_big_network(const std::string& file);
    bool load_small_network(const std::string& file);
    void export_networks(const std::pair<std::optional<std::string>, std::string>& big,
                         const std::pair<std::optional<std::string>, std::string>& small);
    // Hands the check's texts to the listener; a network that is not the one its option
    // names ends the process with status 1 after the "ERROR: " lines.
    void check_networks();
    // The same check without ending the process: the "ERROR: " text when a network is not
    // the one its option names, else nothing. The listener gets the same texts as above.
    std::optional<std::string> check_networks_text();

    // --- diagnostics
    // Counts until done or until *stop (when given) is true.
    std::uint64_t perft(const std::string& fen, int depth, bool chess960,
                        const std::atomic<bool>* stop = nullptr);
    void evaluation_breakdown();

  private:
    void add_options();
    void reset_threads_for_new_networks();
    std::optional<std::string> replica_texts_and_check(bool end_on_mismatch);

    std::string program_folder_;
    Kelno::Eval::NumaReplicaRegistry numa_context_;
    Position position_;
    std::unique_ptr<StateList> states_;
    OptionsMap options_;
    ThreadPool threads_;
    TranspositionTable transposition_table_;
    Kelno::Eval::ReplicatedNetworks networks_;
    EvaluationNetworks evaluation_networks_{&networks_};
    EngineNumaTopology numa_topology_{numa_context_};
    UpdateContext update_context_;
    NetworkCheckListener network_check_listener_;
    NodeTablesMap shared_histories_;
};

}  // namespace kelno
