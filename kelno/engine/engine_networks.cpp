// Engine operations: loading, exporting and checking the evaluation networks.
#include <cstring>
#include <new>

#include "kelno/engine/engine.h"

namespace kelno {

namespace NNUE = Kelno::Eval::NNUE;

namespace {

// A private 64-byte-aligned copy of a network pair, for loading into or exporting from.
struct NetworksCopy {
    // This pointer owns raw storage: the constructor allocates it and the destructor gives it
    // back.
    NNUE::Networks* networks;
    // The aligned operator new throws std::bad_alloc rather than giving null, so the memcpy has a
    // target. No constructor of Networks runs, so this holds only while the type can be copied
    // byte by byte.
    explicit NetworksCopy(const NNUE::Networks& source)
        : networks(
              static_cast<NNUE::Networks*>(::operator new (sizeof(NNUE::Networks), std::align_val_t{64}))) {
        std::memcpy(static_cast<void*>(networks), &source, sizeof(NNUE::Networks));
    }
    // The alignment must match the one given to operator new.
    ~NetworksCopy() { ::operator delete (networks, std::align_val_t{64}); }
    // A copy would own the same block, and the block would be freed twice.
    NetworksCopy(const NetworksCopy&) = delete;
    NetworksCopy& operator=(const NetworksCopy&) = delete;
};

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

// Callers run this after networks_ has taken the new pair, so the reset and the replication both
// work on the new networks.
void Engine::reset_threads_for_new_networks() {
    // The first load runs while the pool is still empty (construction): nothing to reset.
    if (threads_.thread_count() == 0) return;
    threads_.reset_workers();
    threads_.replicate_networks();
}

// Both networks are loaded into a private copy, because prepare_replicate_from takes the pair as a
// whole; the pair in use is replaced once, after both loads.
void Engine::load_networks() {
    NetworksCopy copy(networks_.primary());
    std::string big = options_.lookup("EvalFile").as_text();
    std::string small = options_.lookup("EvalFileSmall").as_text();
    copy.networks->big.load_named(program_folder_, big);
    copy.networks->small.load_named(program_folder_, small);
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
}

bool Engine::load_big_network(const std::string& file) {
    std::string name = file;
    // An empty name means the default network. It is resolved before the comparison below, so an
    // empty name and the default's full name behave alike.
    if (name.empty()) name = std::string(networks_.primary().big.file_info.default_name.view());
    // The network asked for is already in use: success without a load, and the workers keep their
    // state.
    if (networks_.primary().big.file_info.current_name == name) return true;
    NetworksCopy copy(networks_.primary());
    copy.networks->big.load_named(program_folder_, name);
    // Success is judged by the name the copy records after the load. On a mismatch the copy is
    // dropped before networks_ or the threads have been touched.
    if (!(copy.networks->big.file_info.current_name == name)) return false;
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
    return true;
}

bool Engine::load_small_network(const std::string& file) {
    std::string name = file;
    if (name.empty()) name = std::string(networks_.primary().small.file_info.default_name.view());
    if (networks_.primary().small.file_info.current_name == name) return true;
    NetworksCopy copy(networks_.primary());
    copy.networks->small.load_named(program_folder_, name);
    if (!(copy.networks->small.file_info.current_name == name)) return false;
    // The copy still carries the big network as it was, so replacing the pair changes the small
    // one only.
    networks_.prepare_replicate_from(*copy.networks);
    reset_threads_for_new_networks();
    return true;
}

void Engine::export_networks(const std::pair<std::optional<std::string>, std::string>& big,
                             const std::pair<std::optional<std::string>, std::string>& small) {
    NetworksCopy copy(networks_.primary());
    copy.networks->big.export_to_file(big.first);
    copy.networks->small.export_to_file(small.first);
    // The pair goes back into use after the export; unlike the load functions, no worker reset
    // follows.
    networks_.prepare_replicate_from(*copy.networks);
}

// With end_on_mismatch set, a mismatch ends the process inside check_loaded, so the replica texts
// are reached only when both networks passed and the result is empty. Otherwise the first error is
// handed to the listener and returned, and no replica text follows.
std::optional<std::string> Engine::replica_texts_and_check(bool end_on_mismatch) {
    const NNUE::Networks& primary = networks_.primary();
    std::optional<std::string> error;
    if (end_on_mismatch) {
        primary.big.check_loaded(options_.lookup("EvalFile").as_text(), network_check_listener_);
        primary.small.check_loaded(options_.lookup("EvalFileSmall").as_text(), network_check_listener_);
    } else {
        error = primary.big.check_loaded_text(options_.lookup("EvalFile").as_text(), network_check_listener_);
        // The small network is checked only when the big one passed, so the caller gets one error
        // at most.
        if (!error)
            error = primary.small.check_loaded_text(options_.lookup("EvalFileSmall").as_text(),
                                                    network_check_listener_);
        if (error) {
            network_check_listener_(*error);
            return error;
        }
    }
    // Slots count from 0 and the texts from 1: slot 0 is reported as "Network replica 1: ". A
    // listener must be in place, since calling an empty std::function throws.
    for (std::size_t slot = 0; slot < networks_.slot_count(); ++slot)
        network_check_listener_("Network replica " + std::to_string(slot + 1) + ": " +
                                replica_status_text(networks_.replica_kind(slot)));
    return error;
}

void Engine::check_networks() { replica_texts_and_check(true); }

std::optional<std::string> Engine::check_networks_text() { return replica_texts_and_check(false); }

}  // namespace kelno
