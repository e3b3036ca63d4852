/*
 * Makes and holds byte copies of a value, shared between processes where possible and private
 * otherwise. Keys for content, program and hardware node form the name of a shared object;
 * make_system_wide_copy opens it, fills it under a named mutex if needed, or falls back to
 * large-page memory. ReplicaSlots then owns the replica and publishes its pointer atomically for
 * readers that take no lock.
 */
#include "kelno/eval/numa_replication.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "kelno/eval/content_hash.h"
#include "platform/memory/large_pages.h"

namespace Kelno::Eval {
namespace {

// The value followed by the ready marker, a 32-bit integer set to 1 once a process copied the
// value in; the system delivers a new object zero-filled.
std::size_t shared_object_size(std::size_t value_size) { return value_size + 4; }

// The last resort: there is no further fallback, so a failed allocation ends the process. The
// block must be returned through large_page_free.
void* local_copy_of(const void* value, std::size_t size) {
    void* block = Platform::Memory::large_page_alloc(size);
    if (block == nullptr) {
        std::cerr << "Failed to allocate " << size << " bytes for a network replica." << std::endl;
        std::exit(1);
    }
    std::memcpy(block, value, size);
    return block;
}

}  // namespace

std::uint64_t program_key() {
    const std::string path = Platform::Memory::executable_path();
    return NNUE::fnv1a_signed_bytes(path.data(), path.size());
}

std::string shared_copy_name(std::uint64_t content_key, std::uint64_t program, std::uint64_t node) {
    // The separators keep neighbouring decimal keys apart; without them 1 and 23 would read like
    // 12 and 3.
    return "Local\\kl_" + std::to_string(content_key) + "$" + std::to_string(program) + "$" +
           std::to_string(node);
}

std::optional<std::uint64_t> system_node_key(const NumaConfig& config, NumaIndex node,
                                             const NumaConfig& hardware) {
    if (node >= config.nodes.size() || config.nodes[node].empty()) return std::nullopt;
    // The lowest CPU stands for the whole node. Two configuration nodes inside one hardware node,
    // such as two L3 bundles, therefore get the same key and map the same object.
    const auto found = hardware.node_by_cpu.find(*config.nodes[node].begin());
    // A configuration read from text may name CPUs the hardware does not show: no shared copy.
    if (found == hardware.node_by_cpu.end()) return std::nullopt;
    const std::string text = hardware.to_text() + "$" + std::to_string(found->second);
    return NNUE::fnv1a_signed_bytes(text.data(), text.size());
}

std::optional<std::uint64_t> system_node_key(const NumaConfig& config, NumaIndex node) {
    // Detected without following the affinity, so processes started with different affinities
    // still derive the same layout text and can share.
    static const NumaConfig hardware =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), false);
    return system_node_key(config, node, hardware);
}

NetworkReplica::~NetworkReplica() {
    shared_.release();
    Platform::Memory::large_page_free(local_);
}

std::unique_ptr<NetworkReplica> NetworkReplica::make_system_wide_copy(const void* value, std::size_t size,
                                                                      const std::string* name) {
    std::unique_ptr<NetworkReplica> replica(new NetworkReplica());
    if (name != nullptr) {
        Platform::Memory::SharedMemory shared;
        SharedCopyStatus status = SharedCopyStatus::NotInitialised;
        std::uint32_t error = 0;
        const std::size_t total = shared_object_size(size);
        if (!shared.create_or_open(*name, total, true)) {
            status = SharedCopyStatus::MappingFailed;
            error = shared.error_code();
        } else if (!shared.map()) {
            status = SharedCopyStatus::ViewFailed;
            error = shared.error_code();
            shared.release();
        } else {
            Platform::Memory::NamedMutex mutex;
            bool abandoned = false;
            if (!mutex.create(*name + "$mutex")) {
                status = SharedCopyStatus::MutexCreationFailed;
                error = mutex.error_code();
            } else if (!mutex.lock(&abandoned)) {
                status = SharedCopyStatus::MutexWaitFailed;
                error = mutex.error_code();
            } else {
                auto* bytes = static_cast<unsigned char*>(shared.data());
                std::int32_t ready = 0;
                // The marker sits right behind the value: for a size of 100 the object has 104
                // bytes and the marker starts at byte 100. memcpy makes no demand on its
                // alignment.
                std::memcpy(&ready, bytes + size, 4);
                // A process that ended while it held the lock may have left the copy half made.
                if (ready != 1 || abandoned) {
                    // The value goes in before the marker, all under the mutex, so the next holder
                    // of the lock finds 1 only after a copy was made.
                    std::memcpy(bytes, value, size);
                    ready = 1;
                    std::memcpy(bytes + size, &ready, 4);
                }
                const bool released = mutex.unlock();
                if (!released) error = mutex.error_code();
                status = released ? SharedCopyStatus::Mapped : SharedCopyStatus::MutexReleaseFailed;
            }
            mutex.close();
            if (status != SharedCopyStatus::Mapped) shared.release();
        }
        // Recorded for failures too, so a private copy can still report why sharing did not work.
        replica->shared_status_ = status;
        replica->shared_error_ = Platform::Memory::system_error_text(error);
        if (status == SharedCopyStatus::Mapped) {
            replica->shared_ = std::move(shared);
            replica->kind_ = ReplicaKind::SharedCopy;
            // Read from the replica's own member, since the local object has been moved from.
            replica->data_ = replica->shared_.data();
            return replica;
        }
    }
    // Every failure on the way to a shared copy ends in a private one holding the same bytes.
    replica->local_ = local_copy_of(value, size);
    replica->kind_ = ReplicaKind::LocalCopy;
    replica->data_ = replica->local_;
    return replica;
}

// Slots live on the heap because an atomic cannot be moved when the vector grows. Shrinking
// destroys the replicas cut off.
void ReplicaSlots::resize(std::size_t n) {
    while (slots_.size() < n) slots_.push_back(std::make_unique<Slot>());
    if (slots_.size() > n) slots_.resize(n);
}

ReplicaKind ReplicaSlots::kind(std::size_t n) const {
    if (n >= slots_.size() || !slots_[n]->replica) return ReplicaKind::Empty;
    return slots_[n]->replica->kind();
}

void ReplicaSlots::store(std::size_t n, std::unique_ptr<NetworkReplica> replica) {
    // prepare_replicate_from sizes the slots for all nodes in advance, so a later store from
    // node_replica does not move the vector under unlocked readers.
    if (slots_.size() <= n) resize(n + 1);
    Slot& slot = *slots_[n];
    // The pointer is withdrawn before the old replica is destroyed and published only once the new
    // one is in place. A reader already holding the old pointer is not protected, so an occupied
    // slot may be replaced only while nobody reads it.
    slot.data.store(nullptr, std::memory_order_release);
    slot.replica = std::move(replica);
    slot.data.store(slot.replica ? slot.replica->data() : nullptr, std::memory_order_release);
}

}  // namespace Kelno::Eval
