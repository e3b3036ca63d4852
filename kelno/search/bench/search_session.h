// A small stand-in for the engine object, for the search core's own tests and benchmark:
// the options the search reads with their engine defaults, the transposition table, the
// node statistics, the thread pool and the report listeners, and a blocking "go".
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kelno/search/bitboard.h"
#include "kelno/search/options.h"
#include "kelno/search/position.h"
#include "kelno/search/position_keys.h"
#include "kelno/search/steady_clock.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"
#include "kelno/search/uci_text.h"

namespace kelno {

class SearchSession {
  public:
    // Without networks the search evaluates with whatever evaluation module is linked in and
    // hands it none (the stand-in needs none).
    explicit SearchSession(int threads = 1, int hash_mb = 16,
                           const EvaluationNetworks* evaluation_networks = nullptr)
        : networks(evaluation_networks) {
        options.add_option("Threads", Option(threads, 1, 1024));
        options.add_option("NumaPolicy", Option("auto"));
        options.add_option("Hash", Option(hash_mb, 1, 33554432));
        options.add_option("MultiPV", Option(1, 1, 256));
        options.add_option("Skill Level", Option(20, 0, 20));
        options.add_option("UCI_LimitStrength", Option(false));
        options.add_option("UCI_Elo", Option(1320, 1320, 3190));
        options.add_option("UCI_ShowWDL", Option(false));
        options.add_option("Syzygy50MoveRule", Option(true));
        options.add_option("nodestime", Option(0, 0, 10000));
        options.add_option("Move Overhead", Option(10, 0, 5000));
        options.add_option("Ponder", Option(false));

        updates.on_no_moves = [this](const InfoShort& info) {
            std::lock_guard<std::mutex> hold(lock);
            no_moves_reports.push_back(info);
        };
        updates.on_full_info = [this](const InfoFull& info) {
            std::lock_guard<std::mutex> hold(lock);
            last_depth = info.depth;
            last_score = info.score;
            last_pv = std::string(info.pv);
            ++full_reports;
        };
        updates.on_iteration = [](const InfoIteration&) {};
        updates.on_best_move = [this](std::string_view best, std::string_view ponder_move) {
            std::lock_guard<std::mutex> hold(lock);
            best_move = std::string(best);
            ponder = std::string(ponder_move);
            ++best_moves;
            done.notify_all();
        };
        rebuild();
    }

    ~SearchSession() {
        pool.stop = true;
        if (pool.main_thread()) pool.main_thread()->wait_until_idle();
    }

    void rebuild() {
        pool.set(topology, SharedState{options, pool, tt, node_tables, networks}, updates);
        tt.set_size_mb(std::size_t(options.lookup("Hash").as_int()), pool);
    }

    // Position from a FEN and UCI move texts.
    void set_position(const std::string& fen, const std::vector<std::string>& moves = {},
                      bool chess960 = false) {
        states = std::make_unique<StateList>(1);
        pos.set_from_fen(fen, chess960, &states->back());
        for (const std::string& text : moves) {
            const PackedMove m = uci_text_to_move(pos, text);
            if (!m) break;
            states->emplace_back();
            pos.make_move_unrecorded(m, states->back());
        }
    }

    // Starts a search and returns at once.
    void start(LimitsType limits) {
        {
            std::lock_guard<std::mutex> hold(lock);
            best_move.clear();
        }
        if (!limits.start_time) limits.start_time = steady_now_ms();
        pool.start_thinking(options, pos, std::move(states), limits);
    }

    void wait() { pool.main_thread()->wait_until_idle(); }

    // Searches to the end and returns the best-move text.
    std::string go(LimitsType limits) {
        start(std::move(limits));
        wait();
        std::lock_guard<std::mutex> hold(lock);
        return best_move;
    }

    void stop() { pool.stop = true; }

    void new_game() {
        wait();
        tt.clear(pool);
        pool.reset_workers();
    }

    const EvaluationNetworks* networks;
    OptionsMap options;
    SingleNodeTopology topology;
    TranspositionTable tt;
    NodeTablesMap node_tables;
    ThreadPool pool;
    UpdateContext updates;
    Position pos;
    std::unique_ptr<StateList> states;

    std::mutex lock;
    std::condition_variable done;
    std::string best_move, ponder, last_pv;
    int last_depth = 0;
    ReportedScore last_score{};
    int full_reports = 0;
    int best_moves = 0;
    std::vector<InfoShort> no_moves_reports;
};

}  // namespace kelno
