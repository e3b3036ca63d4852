// What translated firmware of the handler-table machines works on: the MachineBlock
// (emulated memory, flag and exit slots, the writable table copy), the handler state it
// carries from handler to handler, and the handler entry type.
//
// A handler entry takes the handler state and returns the entry to continue at. Handlers
// never call each other: the dispatch loop in cpu65_run_until calls the entry a handler
// returns, so the host stack stays flat however long the chain runs, in every build type
// (g++ gives no guaranteed tail call). A null entry, returned only by a stub, ends the
// chain in the run until that started it.
#pragma once

#include <cstdint>

namespace cpu65 {

template <int kBanks>
struct MachineBlockT;
template <class Block>
struct HandlerStateT;
template <class Block>
struct HandlerTransfer;

template <class Block>
using HandlerFnT = HandlerTransfer<Block> (*)(HandlerStateT<Block>&);

// The value a handler returns: the entry that control passes to next.
template <class Block>
struct HandlerTransfer {
    HandlerFnT<Block> next;
};

inline constexpr uint32_t kAddressSpace = 0x10000;

// One per unit; fields in this order. kBanks is 2 in a machine with two switchable ROM
// banks (the table copy then holds bank 0's table followed by bank 1's), else 1.
template <int kBanks>
struct MachineBlockT {
    static_assert(kBanks == 1 || kBanks == 2, "one or two ROM banks");
    static constexpr int kBankCount = kBanks;
    static constexpr uint32_t kTableEntries = kAddressSpace * kBanks;

    uint8_t memory[kAddressSpace];  // RAM and the ROM copy, indexed by emulated address
    uint64_t v_slot;                // V in bit 7; other bits meaningless
    uint64_t flag_slot;             // (P & 0x3C) | 0x30: I, D, and bits 4-5 always 1
    uint64_t exit_pc;               // low 16 bits: PC handed to a stub or to the table dispatch
    uint64_t bank_offset;           // 0 or 65,536 in a two-bank machine; else always 0
    uint64_t irq_pending;           // nonzero while a periodic IRQ is due and unacknowledged
    uint64_t exit_request;          // nonzero: give control back right after this bus write
    HandlerFnT<MachineBlockT> table_copy[kTableEntries];  // made once, by the first run until
};

// The handler state. Registers are zero-extended words; N/Z: Z when bits 0-7 are zero, N
// when bit 7 or bit 8 is set; carry: C in bit 8 (other bits meaningless); budget: the
// deadline minus the cycle count. V, I and D live in the block's slots meanwhile.
template <class Block>
struct HandlerStateT {
    Block* block;
    uint64_t a;
    uint64_t x;
    uint64_t y;
    uint64_t s;
    uint64_t nz;
    uint64_t carry;
    int64_t budget;
};

// Run-time globals of each unit, beside its MachineBlock.
struct HandlerRunGlobals {
    int32_t table_copied;  // 1 once the table copy has been made
    uint64_t target;       // cycle count at which the current run until ends
    uint64_t deadline;     // translated code may run up to here without coming back
};

// The single-bank family (Victoria, MM IV, Modena).
using MachineBlock = MachineBlockT<1>;
using HandlerState = HandlerStateT<MachineBlock>;
using HandlerFn = HandlerFnT<MachineBlock>;
using Transfer = HandlerTransfer<MachineBlock>;
using HandlerTable = HandlerFn[kAddressSpace];

// The two-bank machine (Corona).
using MachineBlockTwoBanks = MachineBlockT<2>;

}  // namespace cpu65
