// Engine operations: search control, position set-up, threads, table, NUMA texts,
// networks and diagnostics.
#include <cstring>
#include <iostream>
#include <new>
#include <set>
#include <sstream>

#include "kelno/engine/console.h"
#include "kelno/engine/engine.h"
#include "kelno/engine/numa_policy_check.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/eval/breakdown.h"
#include "kelno/search/movegen.h"
#include "kelno/search/perft.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace NNUE = Kelno::Eval::NNUE;
using Kelno::Eval::NumaConfig;
using Kelno::Eval::NumaDetectionPolicy;

namespace {

// A private 64-byte-aligned copy of a network pair, for loading into or exporting from.
struct NetworksCopy {
    // Owned storage, released by the destructor; code that uses the pair must not outlive this
    // object.
    NNUE::Networks* networks;
    // Allocates room for the pair at a 64-byte boundary and fills it with the source's bytes.
    // Failure to allocate throws, so an object that exists has a valid pointer.
    explicit NetworksCopy(const NNUE::Networks& source)
        : networks(
              static_cast<NNUE::Networks*>(::operator new (sizeof(NNUE::Networks), std::align_val_t{64}))) {
        std::memcpy(static_cast<void*>(networks), &source, sizeof(NNUE::Networks));
    }
    // Memory from the aligned operator new must go back through the aligned delete with the same
    // alignment. No destructor of Networks runs, as the bytes were copied in and not constructed.
    ~NetworksCopy() { ::operator delete (networks, std::align_val_t{64}); }
    // Copying is ruled out because two owners would free one block twice.
    NetworksCopy(const NetworksCopy&) = delete;
    NetworksCopy& operator=(const NetworksCopy&) = delete;
};

// A kind without a case of its own falls to the default text.
std::string replica_status_text(Kelno::Eval::ReplicaKind kind) {
    switch (kind) {
        case Kelno::Eval::ReplicaKind::SharedCopy:
            return "Shared memory.";
        case Kelno::Eval::ReplicaKind::LocalCopy:
            return "Local memory. Shared memory not supported by the OS. Local allocation fallback.";
        default:
            return "No allocation.";
    }
}

}  // namespace

// --- search control

void Engine::start_search(const LimitsType& limits) {
    // The check comes before the threads wake: networks that do not match their options end the
    // process here. It also sends the replica texts to the listener at each start.
    check_networks();
    // The state list is offered to the pool with the position, since the search needs the states
    // behind it. load_position builds a fresh list rather than relying on this one.
    threads_.start_thinking(options_, position_, std::move(states_), limits);
}

// Only raises the flag and returns; a caller that needs the search to be over must also call
// wait_until_search_done.
void Engine::stop_search() { threads_.stop.exchange(true); }

// Waits for thread 0 alone; rebuild_threads waits for the helpers separately.
void Engine::wait_until_search_done() { threads_.wait_until_idle_at(0); }

void Engine::set_ponder_hit(bool value) { threads_.main_search_manager().ponder.exchange(value); }

void Engine::reset_search_state() {
    // The wait must come first, since clearing the table and resetting the workers would change
    // data a running search is using.
    wait_until_search_done();
    transposition_table_.clear(threads_);
    threads_.reset_workers();
    Tablebases::tablebase_scan_paths(options_.lookup("SyzygyPath").as_text());
}

// --- position

void Engine::load_position(const std::string& fen, const std::vector<std::string>& moves) {
    // A new list with one state for the FEN itself; each move played adds one more, so two legal
    // moves leave three states.
    states_ = std::make_unique<StateList>(1);
    // The option is read at this moment, so a later change of UCI_Chess960 takes effect at the
    // next load.
    position_.set_from_fen(fen, options_.lookup("UCI_Chess960").as_int() != 0, &states_->back());
    for (const std::string& text : moves) {
        const PackedMove m = uci_text_to_move(position_, text);
        // Later texts assume this move was played, so none of them is tried. With e2e4 e2e4 e7e5
        // from the start position, the second text names no legal move and the position stays
        // after the first.
        if (m == PackedMove::none()) break;
        // The state is added before the move is made, because the move writes into the entry that
        // back() then names.
        states_->emplace_back();
        position_.make_move_unrecorded(m, states_->back());
    }
}

std::string Engine::position_fen() const { return position_.to_fen(); }

void Engine::mirror_position() { position_.mirror_colours(); }

std::string Engine::board_text() const {
    std::ostringstream text;
    print_position_board(text, position_);
    return text.str();
}

// --- listeners

void Engine::set_no_moves_listener(std::function<void(const InfoShort&)> listener) {
    // Replaces the callback in update_context_, the object rebuild_threads passes to the pool
    // along with the shared state.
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
    // Kept apart from update_context_, because the network check calls it and not the search
    // reports.
    network_check_listener_ = std::move(listener);
}

// --- threads, table and NUMA

void Engine::rebuild_threads() {
    // The old threads must have finished before set replaces them.
    threads_.wait_for_helpers();
    threads_.set(
        numa_topology_,
        SharedState{options_, threads_, transposition_table_, shared_histories_, &evaluation_networks_},
        update_context_);
    // The table is sized after the pool is set, because set_size_mb works with the threads. A
    // failure is only written to the error stream; the rebuild goes on with the table that could
    // be had.
    if (const auto failure = resize_transposition_table(std::size_t(options_.lookup("Hash").as_int())))
        std::cerr << *failure << std::endl;
    threads_.replicate_networks();
}

std::optional<std::string> Engine::resize_transposition_table(std::size_t size_mb) {
    // The table's memory must not be exchanged while a search still reads and writes it.
    wait_until_search_done();
    return transposition_table_.set_size_mb(size_mb, threads_).failure;
}

unsigned Engine::hash_occupancy(int max_age) const {
    // The figure is in thousandths: 250 means a quarter full.
    return unsigned(transposition_table_.occupancy_permille(max_age));
}

// The four named policies are applied without a check; other text is taken as a processor list and
// may be refused. "auto" and "system" are the same, and "hardware" differs from them only in the
// last argument of the detection.
std::optional<std::string> Engine::apply_numa_policy(const std::string& policy) {
    if (policy == "auto" || policy == "system")
        numa_context_.set_config(
            NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true));
    else if (policy == "hardware")
        numa_context_.set_config(
            NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), false));
    else if (policy == "none")
        numa_context_.set_config(NumaConfig::single_node(Kelno::Eval::startup_values().system_thread_count));
    else {
        // The processor numbers this machine has, against which the list is checked.
        std::set<std::uint64_t> present;
        for (const auto& processor : Kelno::Eval::SystemTopology::of_this_machine().processors)
            present.insert(processor.cpu);
        // The check runs before the text is parsed or installed, so a refusal leaves both the
        // configuration and the threads as they were. That is why numa_config_text still gives the
        // configuration in force.
        if (const auto problem = numa_policy_problem(policy, present))
            return "NumaPolicy " + policy + " refused (" + *problem + "); the processors stay " +
                   numa_config_text();
        NumaConfig config = NumaConfig::from_text(policy);
        // Set before the move below, after which config no longer holds the configuration.
        config.custom_affinity = true;
        numa_context_.set_config(std::move(config));
    }
    // Threads were placed by the old configuration, so they are built anew; this also sizes the
    // table again from option Hash.
    rebuild_threads();
    threads_.replicate_networks();
    return std::nullopt;
}

std::string Engine::numa_config_text() const { return numa_context_.config().to_text(); }

std::string Engine::numa_information_text() const { return "Available processors: " + numa_config_text(); }

std::vector<std::pair<std::size_t, std::size_t>> Engine::bound_threads_per_node() const {
    const std::vector<std::size_t> counts = threads_.threads_per_numa_node();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // No counts means there is no binding to report; the empty result makes thread_binding_text
    // empty, and thread_allocation_text then leaves the binding out.
    if (counts.empty()) return pairs;
    const auto& nodes = numa_context_.config().nodes;
    // A node beyond the end of counts has 0 threads. Counts {4} with two nodes of 8 processors
    // give (4, 8) and (0, 8), which thread_binding_text writes as "4/8:0/8".
    for (std::size_t node = 0; node < nodes.size(); ++node)
        pairs.emplace_back(node < counts.size() ? counts[node] : 0, nodes[node].size());
    return pairs;
}

std::string Engine::thread_binding_text() const {
    std::string text;
    for (const auto& [bound, processors] : bound_threads_per_node()) {
        if (!text.empty()) text += ':';
        text += std::to_string(bound) + "/" + std::to_string(processors);
    }
    return text;
}

std::string Engine::thread_allocation_text() const {
    const std::size_t count = threads_.thread_count();
    // A complete text reads "Using 8 threads with NUMA node thread binding: 4/8:4/8".
    std::string text = "Using " + std::to_string(count) + (count <= 1 ? " thread" : " threads");
    const std::string binding = thread_binding_text();
    if (!binding.empty()) text += " with NUMA node thread binding: " + binding;
    return text;
}

// --- networks

void Engine::reset_threads_for_new_networks() {
    // The first load runs while the pool is still empty (construction): nothing to reset.
    if (threads_.thread_count() == 0) return;
    // networks_ already holds the new pair when this runs, so the workers start afresh with it.
    threads_.reset_workers();
    threads_.replicate_networks();
}

void Engine::load_networks() {
    // Loading goes into a copy, so the pair in use is not altered while files are being read.
    NetworksCopy copy(networks_.primary());
    std::string big = options_.lookup("EvalFile").as_text();
    std::string small = options_.lookup("EvalFileSmall").as_text();
    copy.networks->big.load_named(program_folder_, big);
    copy.networks->small.load_named(program_folder_, small);
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
}

void Engine::load_big_network(const std::string& file) {
    NetworksCopy copy(networks_.primary());
    std::string name = file;
    copy.networks->big.load_named(program_folder_, name);
    // The whole pair is installed, with the small network carried over from the copy.
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
}

void Engine::load_small_network(const std::string& file) {
    NetworksCopy copy(networks_.primary());
    std::string name = file;
    copy.networks->small.load_named(program_folder_, name);
    // Here the big network is the one carried over.
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
}

void Engine::export_networks(const std::pair<std::optional<std::string>, std::string>& big,
                             const std::pair<std::optional<std::string>, std::string>& small) {
    // Both exports work on the copy, which then goes back into use as a pair.
    NetworksCopy copy(networks_.primary());
    copy.networks->big.export_to_file(big.first);
    copy.networks->small.export_to_file(small.first);
    networks_.prepare_replicate_from(*copy.networks);
}

std::optional<std::string> Engine::replica_texts_and_check(bool end_on_mismatch) {
    const NNUE::Networks& primary = networks_.primary();
    std::optional<std::string> error;
    // In this branch a mismatch ends the process, so going past it means both networks passed; the
    // other branch returns the first error to the caller.
    if (end_on_mismatch) {
        primary.big.check_loaded(options_.lookup("EvalFile").as_text(), network_check_listener_);
        primary.small.check_loaded(options_.lookup("EvalFileSmall").as_text(), network_check_listener_);
    } else {
        error = primary.big.check_loaded_text(options_.lookup("EvalFile").as_text(), network_check_listener_);
        if (!error)
            error = primary.small.check_loaded_text(options_.lookup("EvalFileSmall").as_text(),
                                                    network_check_listener_);
        if (error) {
            network_check_listener_(*error);
            return error;
        }
    }
    // Reached only after both checks passed; slot 0 is shown as replica 1.
    for (std::size_t slot = 0; slot < networks_.slot_count(); ++slot)
        network_check_listener_("Network replica " + std::to_string(slot + 1) + ": " +
                                replica_status_text(networks_.replica_kind(slot)));
    return error;
}

void Engine::check_networks() { replica_texts_and_check(true); }

std::optional<std::string> Engine::check_networks_text() { return replica_texts_and_check(false); }

// --- diagnostics

std::uint64_t Engine::perft(const std::string& fen, int depth, bool chess960) {
    // A mismatch ends the process before counting begins.
    check_networks();
    // The callback writes one line for each move it is given: from the start position at depth 2,
    // e2e4 gives "e2e4: 20".
    return perft_from_fen(fen, depth, chess960, [](std::string_view move, std::uint64_t count) {
        std::string line(move);
        line += ": " + std::to_string(count);
        console_write_line(line.data(), line.size());
    });
}

void Engine::evaluation_breakdown() {
    // The evaluation runs on a second position with its own state, rebuilt from the FEN, so
    // position_ and states_ stay untouched. A FEN carries no earlier moves, so neither does the
    // copy.
    StateList states(1);
    Position pos;
    pos.set_from_fen(position_.to_fen(), options_.lookup("UCI_Chess960").as_int() != 0, &states.back());
    check_networks();
    const std::string text = NNUE::evaluation_breakdown_text(pos, networks_.primary());
    // Take and release enclose the whole text so that lines from other threads do not fall
    // between; the release must follow every take.
    std::cout << console_sync_take << "\n" << text << std::endl << console_sync_release;
}

}  // namespace kelno
