// What the handler-table run-time and the periodic-NMI run loop need of a single-bank unit
// whose only interrupt is the periodic NMI (the MM IV, the Modena), in one type. Machine is
// the unit's machine record, with these members:
//   cpu65::MachineBlock block;          memory, run-time slots and table copy
//   cpu65::HandlerRunGlobals run;       table-copied flag, target, deadline
//   cpu65::Cpu65Core<Bus> core;         the processor on the unit's bus
//   PeriodicNmiState nmi;               next NMI, node and interpreter counters
// kMachine returns the unit's one machine, kSlot its static table slot; Stub is the unit's
// untranslated-PC stub, defined by the unit as Runtime::cpu65_untranslated_stub.
#pragma once

#include <cstdint>

#include "cpu65/handler_runtime.h"
#include "cpu65/machine_block.h"
#include "machines/common/periodic_nmi_run_loop.h"
#include "machines/common/static_table_slot.h"

namespace brisel::machines {

template <class Machine, Machine& (*kMachine)(), uint16_t kHookPc, uint64_t kPeriod, cpu65::HandlerFn Stub,
          StaticTableSlot<Stub>& (*kSlot)()>
struct PeriodicNmiRunUnit {
    using Block = cpu65::MachineBlock;
    using Loop = PeriodicNmiRunLoop<kHookPc, PeriodicNmiRunUnit>;
    using Runtime = cpu65::HandlerRuntime<PeriodicNmiRunUnit>;
    static constexpr bool kFirstHandlerFromCopy = false;
    static constexpr uint64_t kNmiPeriod = kPeriod;

    static auto& core() { return kMachine().core; }
    static cpu65::Cpu65Block& cpu() { return kMachine().core.cpu; }
    static Block& block() { return kMachine().block; }
    static cpu65::HandlerRunGlobals& run_globals() { return kMachine().run; }
    static PeriodicNmiState& nmi_state() { return kMachine().nmi; }
    static const cpu65::HandlerFn* handler_table(int) { return kSlot().table(kMachine().run); }
    static cpu65::HandlerFn untranslated_stub() { return kSlot().untranslated(); }
    static int run_loop() { return Loop::run_loop(); }
    static int first_step() { return Loop::interp_first(); }

    // Runs the machine until its cycle count reaches or passes target.
    static void run_until(uint64_t target) {
        handler_table(0);  // the table chosen before the first copy is made
        Runtime::cpu65_run_until(target);
    }
};

}  // namespace brisel::machines
