// Instantanes: a restore puts back RAM, registers, cycle count, tick and latches, and
// leaves no key, square or LED of the moment it was taken.
#include "machines/fortea/instantane.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machines/fortea/firmware.h"
#include "machines/fortea/run_until.h"
#include "machines/fortea/tests/test_image.h"

namespace brisel::fortea {
namespace {

TEST(Instantane, RestoreReleasesKeysAndKeepsCountersRunning) {
    test::TestImage image(0x2000, 0x3000);
    image.at(0x2000, {0xE6, 0x20, 0x4C, 0x00, 0x20});  // INC $20; JMP $2000
    // The interrupt handler is a lone RTI, so ticks cost cycles but leave RAM alone.
    image.at(0x3000, {0x40});
    fa_hardware_reset(image.bytes.data());
    FaMachine& m = fa_machine();
    fa_run_for(50'000);
    // Set before the snapshot is taken, so zeros after the restore show that held keys, squares
    // and LED sums are cleared instead of coming back with the rest.
    m.io.keys[7] = 0x01;  // key 14 held
    m.io.sensors[1] = 0x10;
    m.io.led_acc[1] = 0x40;
    m.io.latch_1e00 = 0x81;
    m.io.latch_1f00 = 0x70;
    FaInstantane snap{};
    fa_snapshot_take(&snap);
    const cpu65::Cpu65Block at_take = m.core.cpu;
    const uint8_t counter = m.mem[0x20];
    const uint64_t tick = m.irq_tick;

    // Moves the machine well away from the snapshot: at 8 cycles a loop, about 25,000 more
    // increments of $20 and some ten tick periods.
    fa_run_for(200'000);
    m.io.latch_1e00 = 0;
    // Read after the second run, which raises it: the restore must leave this running total alone,
    // not wind it back with the cycle count.
    const uint64_t passages = m.interp_passages;
    fa_snapshot_restore(snap);
    EXPECT_EQ(snap.valid, 1);
    EXPECT_EQ(m.mem[0x20], counter);
    EXPECT_EQ(m.core.cpu.PC, at_take.PC);
    EXPECT_EQ(m.core.cpu.cycles, at_take.cycles);
    EXPECT_EQ(m.core.cpu.P, at_take.P);
    EXPECT_EQ(m.irq_tick, tick);
    EXPECT_EQ(m.io.latch_1e00, 0x81);
    EXPECT_EQ(m.io.latch_1f00, 0x70);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m.io.keys[k], 0);
        EXPECT_EQ(m.io.sensors[k], 0);
    }
    for (int g = 0; g < kLedGroups; ++g) EXPECT_EQ(m.io.led_acc[g], 0);
    EXPECT_EQ(m.interp_passages, passages);
}

TEST(Identity, DigestCoversOnlyTheRomPart) {
    test::TestImage a(0x2000, 0x3000), b(0x2000, 0x3000);
    // 0x1FFF is the last address left out of the digest and 0x2000 the first one in it, where 0x00
    // replaces the 0xEA fill.
    b.at(0x0000, {1, 2, 3}).at(0x1FFF, {9});
    EXPECT_EQ(fa_image_digest(a.bytes.data()), fa_image_digest(b.bytes.data()));
    b.at(0x2000, {0x00});
    EXPECT_NE(fa_image_digest(a.bytes.data()), fa_image_digest(b.bytes.data()));
}

}  // namespace
}  // namespace brisel::fortea
