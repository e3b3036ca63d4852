// Engine operations: search control and the search's listeners.
#include "kelno/engine/engine.h"
#include "kelno/engine/tablebase_registry.h"

namespace kelno {

void Engine::start_search(const LimitsType& limits) {
    // A mismatch ends the process before any thread starts thinking.
    check_networks();
    // The state list is offered to the pool along with the position; load_position makes a new one
    // for the next search.
    threads_.start_thinking(options_, position_, std::move(states_), limits);
}

// Raises the flag without waiting for the threads to see it.
void Engine::stop_search() { threads_.stop.exchange(true); }

void Engine::wait_until_search_done() { threads_.wait_until_idle_at(0); }

// Asks about the same thread that wait_until_search_done waits for, but without blocking.
bool Engine::search_running() { return !threads_.idle_at(0); }

void Engine::set_ponder_hit(bool value) { threads_.main_search_manager().ponder.exchange(value); }

void Engine::reset_search_state() {
    // Without this wait, the table and the workers would be cleared under a running search.
    wait_until_search_done();
    transposition_table_.clear(threads_);
    threads_.reset_workers();
    Tablebases::tablebase_scan_paths(options_.lookup("SyzygyPath").as_text());
}

void Engine::set_no_moves_listener(std::function<void(const InfoShort&)> listener) {
    update_context_.on_no_moves = std::move(listener);
}

void Engine::set_full_info_listener(std::function<void(const InfoFull&)> listener) {
    update_context_.on_full_info = std::move(listener);
}

void Engine::set_iteration_listener(std::function<void(const InfoIteration&)> listener) {
    update_context_.on_iteration = std::move(listener);
}

void Engine::set_best_move_listener(std::function<void(std::string_view, std::string_view)> listener) {
    update_context_.on_best_move = std::move(listener);
}

void Engine::set_network_check_listener(NetworkCheckListener listener) {
    // An empty function must not be left here when a check runs, since calling it throws.
    network_check_listener_ = std::move(listener);
}

}  // namespace kelno
