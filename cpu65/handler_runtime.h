// The handler-table run-time: run until, the untranslated-PC stub and the exit stub, one
// instance per machine unit.
//
// A unit instantiates HandlerRuntime<Unit>, where Unit is a type with these static members:
//   using Block = cpu65::MachineBlock;              // or MachineBlockTwoBanks
//   static cpu65::Cpu65Block& cpu();                // the unit's Cpu65Block
//   static Block& block();                          // the unit's MachineBlock
//   static cpu65::HandlerRunGlobals& run_globals(); // table-copied flag, target, deadline
//   static const cpu65::HandlerFnT<Block>* handler_table(int bank);  // static table, 65,536 entries
//   static int run_loop();                          // 1: go on in translated code; 0: target reached
//   static int first_step();                        // one interpreted instruction, then run_loop()
//   static constexpr bool kFirstHandlerFromCopy;    // Victoria: true; MM IV, Modena: false
// The stubs are plain handler entries of that unit (HandlerRuntime<Unit>::cpu65_exit_stub);
// the unit's static table holds cpu65_untranslated_stub at every untranslated address.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"
#include "cpu65/handler_state.h"
#include "cpu65/machine_block.h"

namespace cpu65 {

template <class Unit>
class HandlerRuntime {
  public:
    using Block = typename Unit::Block;
    using State = HandlerStateT<Block>;
    using Fn = HandlerFnT<Block>;
    using Result = HandlerTransfer<Block>;

    // Runs the machine until its cycle count reaches or passes the target. On return the
    // Cpu65Block holds the complete state at an instruction boundary.
    static void cpu65_run_until(uint64_t target) {
        HandlerRunGlobals& g = Unit::run_globals();
        copy_table_once();
        g.target = target;
        if (Unit::run_loop() == 0) return;
        Block& b = Unit::block();
        State s{};
        s.block = &b;
        const Cpu65Block& cpu = Unit::cpu();
        unpack_handler_state(cpu, g.deadline, s);
        Fn entry = Unit::kFirstHandlerFromCopy ? copy_entry(b, cpu.PC) : static_entry(b, cpu.PC);
        // The dispatch loop: each handler returns the next entry; a stub returns null when
        // the run loop has reached the target. One frame, however long the chain.
        while (entry != nullptr) entry = entry(s).next;
    }

    // Entry of every untranslated address, and the hand-over of one instruction to the
    // interpreter: the PC is in the exit-PC slot.
    static Result cpu65_untranslated_stub(State& s) {
        Cpu65Block& cpu = Unit::cpu();
        const uint64_t deadline = Unit::run_globals().deadline;
        pack_handler_state(s, deadline, cpu);
        const int result = cpu.cycles < deadline ? Unit::first_step() : Unit::run_loop();
        return resume(s, result);
    }

    // Exit when the budget is spent or the run loop must act first: always the run loop.
    static Result cpu65_exit_stub(State& s) {
        Cpu65Block& cpu = Unit::cpu();
        pack_handler_state(s, Unit::run_globals().deadline, cpu);
        return resume(s, Unit::run_loop());
    }

    // The table copy's entry for an emulated PC (plus the bank offset in a two-bank machine).
    static Fn copy_entry(const Block& b, uint16_t pc) {
        if constexpr (Block::kBankCount == 2)
            return b.table_copy[b.bank_offset + pc];
        else
            return b.table_copy[pc];
    }

    // Fills the table copy from the unit's static table(s) on the first call of the process.
    static void copy_table_once() {
        HandlerRunGlobals& g = Unit::run_globals();
        if (g.table_copied != 0) return;
        g.table_copied = 1;
        Block& b = Unit::block();
        for (int bank = 0; bank < Block::kBankCount; ++bank) {
            const Fn* table = Unit::handler_table(bank);
            for (uint32_t pc = 0; pc < kAddressSpace; ++pc)
                b.table_copy[bank * kAddressSpace + pc] = table[pc];
        }
    }

  private:
    static Fn static_entry(const Block& b, uint16_t pc) {
        if constexpr (Block::kBankCount == 2)
            return Unit::handler_table(b.bank_offset != 0 ? 1 : 0)[pc];
        else
            return Unit::handler_table(0)[pc];
    }

    static Result resume(State& s, int run_loop_result) {
        if (run_loop_result == 0) return Result{nullptr};
        const Cpu65Block& cpu = Unit::cpu();
        unpack_handler_state(cpu, Unit::run_globals().deadline, s);
        return Result{copy_entry(*s.block, cpu.PC)};
    }
};

}  // namespace cpu65
