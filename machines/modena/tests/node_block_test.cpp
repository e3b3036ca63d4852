// The stand-in's node block at 0x91D2 entered directly, translated against interpreted:
// from its head (the block handler) and at 0x91EB (the step handler), with the pointer of
// its SBC ($46),Y on RAM, on the key port (handed back to the interpreter as a forced step)
// and on ROM (kept in translated code), for runs that end inside, at and after the block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machines/modena/firmware.h"
#include "machines/modena/game.h"
#include "machines/modena/instantane.h"
#include "machines/modena/machine.h"
#include "machines/modena/power_on.h"
#include "machines/modena/run_loop.h"
#include "machines/modena/tests/standin_images.h"
#include "machines/modena/tests/standin_table.h"

namespace brisel::modena {
namespace {

struct Case {
    uint16_t entry;
    uint16_t pointer;  // the word at $46
    uint64_t cycles;   // run length
};

struct Outcome {
    std::vector<uint8_t> ram;
    cpu65::Cpu65Registers regs;
    uint64_t nodes;
    uint64_t passages;
};

Outcome run_case(const ModInstantane& from, const Case& c) {
    mod_snapshot_restore(from);
    ModMachine& m = mod_machine();
    m.block.memory[0x46] = static_cast<uint8_t>(c.pointer);
    m.block.memory[0x47] = static_cast<uint8_t>(c.pointer >> 8);
    m.core.cpu.PC = c.entry;
    m.core.cpu.X = 0x20;
    m.core.cpu.Y = 0x90;
    // The NMI far enough away that the run sees none.
    m.nmi.next_nmi = m.core.cpu.cycles + 4000;
    const uint64_t nodes = m.nmi.node_counter, passages = m.nmi.interp_passages;
    mod_run_for(c.cycles);
    Outcome o{std::vector<uint8_t>(m.block.memory, m.block.memory + kRamSize),
              cpu65::cpu65_save_registers(m.core.cpu), m.nmi.node_counter - nodes,
              m.nmi.interp_passages - passages};
    return o;
}

TEST(ModNodeBlock, TranslatedAsInterpretedFromEveryEntryAndPointer) {
    mod_install_stand_in_firmware(test::kStandIn0);
    mod_front_reset();
    ASSERT_EQ(mod_start(), 1);
    ModInstantane start{};
    mod_snapshot_take(&start);
    std::vector<Case> cases;
    for (uint16_t entry : {0x91D2, 0x91EB})
        for (uint16_t pointer : {0x1E00, 0x7000, 0x8000})
            for (uint64_t cycles : {3, 30, 66, 68, 120}) cases.push_back({entry, pointer, cycles});
    std::vector<Outcome> interpreted, translated;
    test::use_translated_standin(false);
    for (const Case& c : cases) interpreted.push_back(run_case(start, c));
    test::use_translated_standin(true);
    for (const Case& c : cases) translated.push_back(run_case(start, c));
    test::use_translated_standin(false);
    mod_install_stand_in_firmware(nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome &a = interpreted[i], &b = translated[i];
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.entry << " pointer " << c.pointer << std::dec << " run " << c.cycles);
        EXPECT_EQ(a.ram, b.ram);
        EXPECT_EQ(a.regs.cycles, b.regs.cycles);
        EXPECT_EQ(a.regs.pc, b.regs.pc);
        EXPECT_EQ(a.regs.a, b.regs.a);
        EXPECT_EQ(a.regs.p | 0x30, b.regs.p | 0x30);
        EXPECT_EQ(a.nodes, b.nodes);
        // 0x91EB counts once however it is reached.
        EXPECT_EQ(b.nodes, c.entry == 0x91EB || c.cycles >= 66 ? 1u : 0u);
        // Translated, the block, its hand-back and its RTS need no interpreted passage (the
        // RTS then returns to an address of the test's making).
        const bool within = c.cycles <= (c.entry == 0x91D2 ? 68u : 30u);
        if (within) {
            EXPECT_EQ(b.passages, 0u);
        }
        EXPECT_GT(a.passages, 0u);
    }
    // The full block from its head and its RTS: 64 base cycles, one for the bus read across
    // a page, six for the RTS (the BCS is not taken).
    for (size_t i : {size_t{2}, size_t{3}})
        EXPECT_EQ(translated[i].regs.cycles - start.cpu.cycles, 71u) << cases[i].cycles;
}

}  // namespace
}  // namespace brisel::modena
