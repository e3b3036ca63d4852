// One copy of a read-only value (the network pair) per NUMA node, each placed by a thread of
// its node, and shared system-wide: processes of the same program with the same content on
// the same hardware node map one named object instead of holding copies of their own.
//
// The copy for node 0 is made at once; the others when a thread of their node first asks.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "kelno/eval/numa_config.h"
#include "platform/memory/shared_memory.h"

namespace Kelno::Eval {

enum class SharedCopyStatus : std::int32_t {
    Mapped = 0,
    LargePageAllocationFailed = 1,  // never produced here
    MappingFailed = 2,
    ViewFailed = 3,
    MutexCreationFailed = 4,
    MutexWaitFailed = 5,
    MutexReleaseFailed = 6,
    NotInitialised = 7,
};

enum class ReplicaKind { Empty, SharedCopy, LocalCopy };

// The node key of a configuration node: FNV-1a over the hardware node layout's text, "$" and
// the hardware node of the configuration node's lowest CPU. Absent when that CPU is not among
// the hardware's.
std::optional<std::uint64_t> system_node_key(const NumaConfig& config, NumaIndex node);
std::optional<std::uint64_t> system_node_key(const NumaConfig& config, NumaIndex node,
                                             const NumaConfig& hardware);

// FNV-1a over the running executable's path, bytes sign-extended.
std::uint64_t program_key();

// "Local\kl_<content>$<program>$<node>"; the mutex adds "$mutex".
std::string shared_copy_name(std::uint64_t content_key, std::uint64_t program, std::uint64_t node);

// One slot's replica, type-erased over the value's size.
class NetworkReplica {
  public:
    ~NetworkReplica();
    NetworkReplica(const NetworkReplica&) = delete;
    NetworkReplica& operator=(const NetworkReplica&) = delete;

    // A shared copy (the object mapped, the value copied in by the first process), or, when any
    // step fails, a private copy in large-page memory. Null name: a private copy directly.
    static std::unique_ptr<NetworkReplica> make_system_wide_copy(const void* value, std::size_t size,
                                                                 const std::string* name);

    const void* data() const { return data_; }
    ReplicaKind kind() const { return kind_; }
    // Of the last shared attempt (for reports and tests): Mapped for a shared copy.
    SharedCopyStatus shared_status() const { return shared_status_; }
    const std::string& shared_error_text() const { return shared_error_; }

  private:
    NetworkReplica() = default;
    ReplicaKind kind_ = ReplicaKind::Empty;
    Platform::Memory::SharedMemory shared_;
    void* local_ = nullptr;
    const void* data_ = nullptr;
    SharedCopyStatus shared_status_ = SharedCopyStatus::NotInitialised;
    std::string shared_error_;
};

// Type-independent part of the container.
class ReplicaSlots {
  public:
    explicit ReplicaSlots(std::size_t value_size) : value_size_(value_size) {}

    void clear() { slots_.clear(); }
    void resize(std::size_t n);
    std::size_t size() const { return slots_.size(); }
    const void* data(std::size_t n) const {
        return n < slots_.size() ? slots_[n]->data.load(std::memory_order_acquire) : nullptr;
    }
    ReplicaKind kind(std::size_t n) const;
    // Stores a replica and publishes its data (release), so an unlocked reader sees either no
    // data or the whole replica.
    void store(std::size_t n, std::unique_ptr<NetworkReplica> replica);
    std::size_t value_size() const { return value_size_; }

  private:
    struct Slot {
        std::unique_ptr<NetworkReplica> replica;
        std::atomic<const void*> data{nullptr};
    };
    std::size_t value_size_;
    std::vector<std::unique_ptr<Slot>> slots_;
};

// Content keys of the values that can be replicated; the networks' is in network_replicas.h.
template <typename T>
std::uint64_t replica_content_key(const T& value);

template <typename T>
class LazyNumaReplicatedSystemWide : public NumaReplicatedBase {
    static_assert(std::is_trivially_copyable_v<T>, "replicas are byte copies");

  public:
    LazyNumaReplicatedSystemWide(NumaReplicaRegistry& registry, const T& source)
        : NumaReplicatedBase(registry), slots_(sizeof(T)) {
        prepare_replicate_from(source);
    }

    // Rebuilds every replica from a value the caller keeps. Not while threads read replicas.
    void prepare_replicate_from(const T& source) {
        slots_.clear();
        const NumaConfig& c = config();
        if (c.custom_affinity || c.node_count() > 1) {
            c.execute_on_numa_node(0, [&] { slots_.store(0, make_copy(source, 0)); });
            slots_.resize(c.node_count());
        } else {
            slots_.store(0, make_copy(source, 0));
        }
    }

    // The copy for a node, made on a thread of that node at its first request. A node the
    // configuration does not have reads node 0's copy.
    const T& node_replica(NumaIndex node) {
        if (const void* d = slots_.data(node)) return *static_cast<const T*>(d);
        if (node >= slots_.size()) return primary();
        std::lock_guard guard(lock_);
        if (slots_.data(node) == nullptr) ensure_present(node);
        return *static_cast<const T*>(slots_.data(node));
    }

    const T& primary() const { return *static_cast<const T*>(slots_.data(0)); }
    ReplicaKind replica_kind(NumaIndex node) const { return slots_.kind(node); }
    std::size_t slot_count() const { return slots_.size(); }

    void numa_config_changed() override {
        // Through a private copy: slot 0 is destroyed while the replicas are rebuilt.
        void* copy = ::operator new (sizeof(T), std::align_val_t{64});
        std::memcpy(copy, &primary(), sizeof(T));
        prepare_replicate_from(*static_cast<const T*>(copy));
        ::operator delete (copy, std::align_val_t{64});
    }

  private:
    std::unique_ptr<NetworkReplica> make_copy(const T& value, NumaIndex node) const {
        const std::optional<std::uint64_t> node_key = system_node_key(config(), node);
        if (!node_key) return NetworkReplica::make_system_wide_copy(&value, sizeof(T), nullptr);
        const std::string name = shared_copy_name(replica_content_key(value), program_key(), *node_key);
        return NetworkReplica::make_system_wide_copy(&value, sizeof(T), &name);
    }

    void ensure_present(NumaIndex node) {
        config().execute_on_numa_node(node, [&] { slots_.store(node, make_copy(primary(), node)); });
    }

    ReplicaSlots slots_;
    std::mutex lock_;
};

}  // namespace Kelno::Eval
