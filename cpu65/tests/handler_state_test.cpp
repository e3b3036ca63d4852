// Packing and unpacking the handler state.
#include <gtest/gtest.h>

#include "cpu65/handler_state.h"

namespace cpu65 {
namespace {

// Checks that the status byte survives being split into the separate words of the handler state
// and put together again, and that the cycle count survives being held as a budget. N comes from
// bit 7 or 8 of the nz word, Z from its low byte being zero, carry from bit 8 of its word and V
// from bit 7 of its slot. The remaining status bits travel in the flag slot, where bits 4 and 5
// are set.
TEST(HandlerStatePacking, PackOfUnpackGivesBackEveryPWithBits4And5Set) {
    for (int p = 0; p < 256; ++p) {
        const UnpackedStatus u = unpack_status(static_cast<uint8_t>(p));
        EXPECT_EQ(pack_status(u.nz, u.carry, u.v_slot, u.flag_slot), p | 0x30) << "P = " << p;
        EXPECT_EQ(u.flag_slot, static_cast<uint64_t>((p & 0x3C) | 0x30));
        EXPECT_EQ(u.v_slot & ~0x80ull, 0u);
    }
}

TEST(HandlerStatePacking, UnpackOfAllFlagsSetGivesNAndZTogether) {
    const UnpackedStatus u = unpack_status(0xFF);
    // Bit 8 gives N while the zero low byte gives Z, a pair that no single result byte can
    // express.
    EXPECT_EQ(u.nz, 0x100u);
    EXPECT_EQ((u.carry >> 8) & 1, 1u);
    EXPECT_EQ(u.v_slot, 0x80u);
    EXPECT_EQ(u.flag_slot, 0x3Cu);
    EXPECT_EQ(pack_status(u.nz, u.carry, u.v_slot, u.flag_slot), 0xFF);
}

TEST(HandlerStatePacking, UnpackOfZeroGivesTheDocumentedWords) {
    const UnpackedStatus u = unpack_status(0x00);
    EXPECT_EQ(u.nz, 0x001u);
    EXPECT_EQ(u.carry, 0x3000u);
    EXPECT_EQ(u.v_slot, 0u);
    EXPECT_EQ(u.flag_slot, 0x30u);
    EXPECT_EQ(pack_status(u.nz, u.carry, u.v_slot, u.flag_slot), 0x30);
}

TEST(HandlerStatePacking, NComesFromBit7OrBit8OfTheNzValue) {
    EXPECT_EQ(pack_status(0x180, 0, 0, 0x30), 0x30 | kFlagN);
    EXPECT_EQ(pack_status(0x100, 0, 0, 0x30), 0x30 | kFlagN | kFlagZ);
    EXPECT_EQ(pack_status(0x080, 0, 0, 0x30), 0x30 | kFlagN);
    EXPECT_EQ(pack_status(0x200, 0, 0, 0x30), 0x30 | kFlagZ);  // bit 9 means nothing
}

TEST(HandlerStatePacking, OnlyBit8OfTheCarryAndBit7OfTheVSlotCount) {
    // Every bit is set here except the one that counts in each word.
    EXPECT_EQ(pack_status(1, 0xFEFF, 0xFF7F, 0x30), 0x30);
    EXPECT_EQ(pack_status(1, 0x0100, 0x0080, 0x30), 0x30 | kFlagC | kFlagV);
}

TEST(HandlerStatePacking, CyclesAreTheDeadlineMinusTheBudget) {
    MachineBlock* block = new MachineBlock{};
    HandlerState s{};
    // Must be set before unpacking, since V and the flag slot are kept in the block.
    s.block = block;
    Cpu65Block cpu{};
    cpu.A = 1;
    cpu.X = 2;
    cpu.Y = 3;
    cpu.S = 4;
    cpu.P = 0xC3;
    cpu.PC = 0x1234;
    cpu.cycles = 990;
    unpack_handler_state(cpu, 1000, s);
    EXPECT_EQ(s.budget, 10);
    s.budget = -5;
    block->exit_pc = 0xABCD1234;  // only the low 16 bits are the PC
    Cpu65Block out{};
    pack_handler_state(s, 1000, out);
    EXPECT_EQ(out.cycles, 1005u);
    EXPECT_EQ(out.PC, 0x1234);
    EXPECT_EQ(out.P, 0xF3);
    EXPECT_EQ(out.A + out.X + out.Y + out.S, 10);
    delete block;
}

}  // namespace
}  // namespace cpu65
