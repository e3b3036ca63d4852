// The run-time in a machine with two switchable ROM banks: both static tables copied one
// after the other, and every table index offset by the selected bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"

namespace cpu65::test {
namespace {

struct TwoBankUnit {
    using Block = MachineBlockTwoBanks;
    using Runtime = HandlerRuntime<TwoBankUnit>;
    using Fn = HandlerFnT<Block>;
    using State = HandlerStateT<Block>;
    static constexpr bool kFirstHandlerFromCopy = true;

    struct Bus {
        int read(uint16_t a) const { return block_->memory[a]; }
        void write(uint16_t a, uint8_t v) const { block_->memory[a] = v; }
    };
    static inline std::unique_ptr<Block> block_ = std::make_unique<Block>();
    static inline Cpu65Core<Bus> core_{};
    static inline HandlerRunGlobals globals_{};
    static inline Fn tables_[2][kAddressSpace]{};
    static inline int bank1_handler_runs_ = 0;

    static Cpu65Block& cpu() { return core_.cpu; }
    static Block& block() { return *block_; }
    static HandlerRunGlobals& run_globals() { return globals_; }
    static const Fn* handler_table(int bank) { return tables_[bank]; }
    static int run_loop() {
        Cpu65Block& c = core_.cpu;
        while (c.cycles < globals_.target) {
            globals_.deadline = globals_.target;
            if (Runtime::copy_entry(*block_, c.PC) != &Runtime::cpu65_untranslated_stub) return 1;
            core_.cpu65_interpret();
        }
        return 0;
    }
    static int first_step() {
        core_.cpu65_interpret();
        return run_loop();
    }

    // Bank 1's handler of 0x8000: INX, then hands 0x8001 on through the table dispatch.
    static HandlerTransfer<Block> bank1_8000(State& s) {
        ++bank1_handler_runs_;
        if (s.budget <= 0) {
            s.block->exit_pc = 0x8000;
            return {&Runtime::cpu65_exit_stub};
        }
        s.x = (s.x + 1) & 0xFF;
        s.nz = s.x;
        s.budget -= 2;
        s.block->exit_pc = 0x8001;
        return {Runtime::copy_entry(*s.block, 0x8001)};
    }
};

TEST(TwoBankRuntime, TableCopyHoldsBothBanksAndDispatchAddsTheBankOffset) {
    using U = TwoBankUnit;
    for (auto& table : U::tables_)
        std::fill(std::begin(table), std::end(table), &U::Runtime::cpu65_untranslated_stub);
    U::tables_[1][0x8000] = U::bank1_8000;
    // 0x8000 INX / 0x8001 JMP 0x8000 in memory; bank 0 leaves both to the interpreter.
    U::block_->memory[0x8000] = 0xE8;
    U::block_->memory[0x8001] = 0x4C;
    U::block_->memory[0x8002] = 0x00;
    U::block_->memory[0x8003] = 0x80;
    U::core_.cpu.PC = 0x8000;

    U::block_->bank_offset = 0;
    U::Runtime::cpu65_run_until(1000);
    EXPECT_EQ(U::globals_.table_copied, 1);
    EXPECT_EQ(U::block_->table_copy[0x8000], &U::Runtime::cpu65_untranslated_stub);
    EXPECT_EQ(U::block_->table_copy[kAddressSpace + 0x8000], &U::bank1_8000);
    EXPECT_EQ(U::bank1_handler_runs_, 0);
    const uint8_t x_after_bank0 = U::core_.cpu.X;

    U::block_->bank_offset = kAddressSpace;
    U::Runtime::cpu65_run_until(2000);
    EXPECT_GT(U::bank1_handler_runs_, 100);
    EXPECT_GE(U::core_.cpu.cycles, 2000u);
    // Each turn is INX (2) + JMP (3) whichever side runs it: 200 turns per 1000 cycles.
    EXPECT_EQ(static_cast<uint8_t>(U::core_.cpu.X - x_after_bank0), 200);
}

}  // namespace
}  // namespace cpu65::test
