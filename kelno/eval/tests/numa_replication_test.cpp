#include "kelno/eval/numa_replication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "kelno/eval/content_hash.h"
#include "platform/memory/shared_memory.h"

namespace Kelno::Eval {

// A small stand-in for the network pair: a block of bytes whose content key is its id.
struct Blob {
    alignas(64) unsigned char bytes[8192];
    std::uint64_t id;
};

template <>
std::uint64_t replica_content_key<Blob>(const Blob& blob) {
    return blob.id;
}

namespace {

std::unique_ptr<Blob> blob(std::uint64_t id, unsigned char fill) {
    auto b = std::make_unique<Blob>();
    std::memset(b->bytes, fill, sizeof b->bytes);
    b->id = id;
    return b;
}

// A content key no earlier run has used, so that every test starts with new objects.
std::uint64_t fresh_key() {
    static std::uint64_t counter = 0;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 16 +
           ++counter;
}

TEST(NumaReplication, OneNodeMakesOneSharedSlot) {
    NumaReplicaRegistry registry(
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true));
    if (registry.config().node_count() != 1) GTEST_SKIP() << "this machine has several nodes";
    auto source = blob(fresh_key(), 0x11);
    LazyNumaReplicatedSystemWide<Blob> replicas(registry, *source);
    EXPECT_EQ(replicas.slot_count(), 1u);
    EXPECT_EQ(replicas.replica_kind(0), ReplicaKind::SharedCopy);
    const Blob& copy = replicas.node_replica(0);
    EXPECT_NE(&copy, source.get());
    EXPECT_EQ(std::memcmp(&copy, source.get(), sizeof(Blob)), 0);
    EXPECT_EQ(&replicas.node_replica(7), &copy);  // a node the configuration lacks reads node 0's
}

TEST(NumaReplication, TheSecondUserOfANameMapsTheExistingCopy) {
    NumaReplicaRegistry registry(NumaConfig::single_node(1));
    const std::uint64_t key = fresh_key();
    auto first_source = blob(key, 0x22);
    auto second_source = blob(key, 0x33);  // same key, other bytes: it must not be copied in
    LazyNumaReplicatedSystemWide<Blob> first(registry, *first_source);
    LazyNumaReplicatedSystemWide<Blob> second(registry, *second_source);
    ASSERT_EQ(second.replica_kind(0), ReplicaKind::SharedCopy);
    EXPECT_EQ(second.node_replica(0).bytes[100], 0x22);

    auto other_source = blob(fresh_key(), 0x44);  // another content key: an object of its own
    LazyNumaReplicatedSystemWide<Blob> other(registry, *other_source);
    EXPECT_EQ(other.node_replica(0).bytes[100], 0x44);
}

TEST(NumaReplication, SeveralNodesFillTheirSlotsOnFirstUse) {
    const std::uint64_t cpus = startup_values().system_thread_count;
    if (cpus < 3) GTEST_SKIP() << "needs three processors";
    const auto allowed = startup_values().affinity.allowed_cpus();
    if (allowed && allowed->size() < 3) GTEST_SKIP() << "needs three allowed processors";
    const CpuIndex a = allowed ? *allowed->begin() : 0;
    const CpuIndex b = allowed ? *std::next(allowed->begin()) : 1;
    const CpuIndex c = allowed ? *std::next(allowed->begin(), 2) : 2;
    NumaReplicaRegistry registry(
        NumaConfig::from_text(std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(c)));
    auto source = blob(fresh_key(), 0x55);
    LazyNumaReplicatedSystemWide<Blob> replicas(registry, *source);
    EXPECT_EQ(replicas.slot_count(), 3u);
    EXPECT_NE(replicas.replica_kind(0), ReplicaKind::Empty);
    EXPECT_EQ(replicas.replica_kind(1), ReplicaKind::Empty);
    EXPECT_EQ(replicas.replica_kind(2), ReplicaKind::Empty);
    EXPECT_EQ(replicas.node_replica(2).bytes[0], 0x55);
    EXPECT_NE(replicas.replica_kind(2), ReplicaKind::Empty);
    EXPECT_EQ(replicas.replica_kind(1), ReplicaKind::Empty);

    // A new configuration rebuilds slot 0 from the old one; the others are empty again.
    registry.set_config(NumaConfig::from_text(std::to_string(a) + ":" + std::to_string(b)));
    EXPECT_EQ(replicas.slot_count(), 2u);
    EXPECT_EQ(replicas.node_replica(0).bytes[5], 0x55);
    EXPECT_EQ(replicas.replica_kind(1), ReplicaKind::Empty);
}

// A process that ended while making the shared copy (holding its lock, the bytes half
// copied) leaves the next user the lock: it makes the copy again and releases the lock, so
// that later users share it instead of waiting for ever.
TEST(NumaReplication, ACopyWhoseMakerEndedHalfWayIsMadeAgain) {
    auto source = blob(fresh_key(), 0x5A);
    const std::string name = "Local\\kl_test_torn_" + std::to_string(source->id);
    Platform::Memory::SharedMemory torn;
    ASSERT_TRUE(torn.create_or_open(name, sizeof(Blob) + 4, true));
    ASSERT_TRUE(torn.map());
    Platform::Memory::NamedMutex witness;  // keeps the maker's lock object after its end
    ASSERT_TRUE(witness.create(name + "$mutex"));
    std::thread([&] {
        Platform::Memory::NamedMutex maker;
        if (!maker.create(name + "$mutex") || !maker.lock()) return;
        std::memset(torn.data(), 0x5A, sizeof(Blob) / 2);  // then the maker ends
        maker.close();
    }).join();

    const auto replica = NetworkReplica::make_system_wide_copy(source.get(), sizeof(Blob), &name);
    EXPECT_EQ(replica->shared_status(), SharedCopyStatus::Mapped);
    EXPECT_EQ(replica->kind(), ReplicaKind::SharedCopy);
    EXPECT_EQ(std::memcmp(replica->data(), source.get(), sizeof(Blob)), 0);

    // Another thread (the lock's owner is a thread) shares the copy within a minute.
    auto done = std::make_shared<std::promise<SharedCopyStatus>>();
    std::future<SharedCopyStatus> status = done->get_future();
    auto shared_source = std::shared_ptr<Blob>(std::move(source));
    std::thread([done, shared_source, name] {
        done->set_value(
            NetworkReplica::make_system_wide_copy(shared_source.get(), sizeof(Blob), &name)->shared_status());
    }).detach();
    ASSERT_EQ(status.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the lock was kept";
    EXPECT_EQ(status.get(), SharedCopyStatus::Mapped);
}

TEST(NumaReplication, AFailedSharedCopyFallsBackToAPrivateOne) {
    auto source = blob(fresh_key(), 0x66);
    const std::string unusable_name = "Local\\kl_" + std::string(400, 'x');  // too long for any system
    const auto replica = NetworkReplica::make_system_wide_copy(source.get(), sizeof(Blob), &unusable_name);
    EXPECT_EQ(replica->kind(), ReplicaKind::LocalCopy);
    EXPECT_EQ(replica->shared_status(), SharedCopyStatus::MappingFailed);
    EXPECT_EQ(std::memcmp(replica->data(), source.get(), sizeof(Blob)), 0);
    const auto direct = NetworkReplica::make_system_wide_copy(source.get(), sizeof(Blob), nullptr);
    EXPECT_EQ(direct->kind(), ReplicaKind::LocalCopy);
}

TEST(NumaReplicationNames, ObjectAndNodeKeys) {
    EXPECT_EQ(shared_copy_name(1, 22, 333), "Local\\kl_1$22$333");
    const NumaConfig hardware = NumaConfig::from_text("0-3:4-7");
    NumaConfig config = NumaConfig::from_text("5-6");
    const std::string text = "0-3:4-7$1";
    EXPECT_EQ(system_node_key(config, 0, hardware), NNUE::fnv1a_signed_bytes(text.data(), text.size()));
    EXPECT_FALSE(system_node_key(NumaConfig::from_text("9"), 0, hardware));  // not a hardware CPU
    EXPECT_FALSE(system_node_key(config, 1, hardware));
    EXPECT_NE(program_key(), NNUE::fnv1a_signed_bytes("", 0));
}

}  // namespace
}  // namespace Kelno::Eval
