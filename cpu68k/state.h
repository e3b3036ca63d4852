// The 68000's processor state as one plain record. A machine snapshot copies it whole, so it
// holds nothing but values: no pointers, no counters that belong to the current slice.
#pragma once

#include <cstdint>

namespace cpu68k {

// Processor type codes accepted by M68kCore::select_cpu_type.
inline constexpr uint32_t kCpuTypeInvalid = 0;
inline constexpr uint32_t kCpuType68000 = 1;

// Bits of M68kState::stopped.
inline constexpr uint32_t kStopBit = 1;  // set by STOP until an interrupt is taken
inline constexpr uint32_t kHaltBit = 2;  // a halted processor runs nothing until reset

// Slots of M68kState::stack_pointers.
inline constexpr int kUserStack = 0;
inline constexpr int kInterruptStack = 1;
inline constexpr int kMasterStack = 2;

// The 68000 implements these status-register bits: T1, S, interrupt mask, X N Z V C.
inline constexpr uint32_t kSrMask68000 = 0xA71F;

struct M68kState {
    // D0-D7 in regs[0..7], A0-A7 in regs[8..15]; A7 is the active stack pointer.
    uint32_t regs[16];
    uint32_t pc;           // address of the next instruction word to fetch
    uint32_t previous_pc;  // address of the instruction being (or last) executed
    uint32_t ir;           // instruction register: the opcode being executed

    // Flags in word form: X and C are bit 8 of their word, N and V bit 7 of theirs,
    // Z is set exactly when flag_z is 0. Other bits carry nothing.
    uint32_t flag_t1;  // trace bits, 0 or 1
    uint32_t flag_t0;
    uint32_t flag_s;  // supervisor state, 0 or 1
    uint32_t flag_m;  // master state, 0 or 1 (never set on a 68000)
    uint32_t flag_x;
    uint32_t flag_n;
    uint32_t flag_z;
    uint32_t flag_v;
    uint32_t flag_c;

    uint32_t int_mask;     // interrupt mask 0-7
    uint32_t int_level;    // level of the interrupt request line 0-7
    uint32_t nmi_pending;  // 1 when the level rose to 7 and the request is not yet taken
    uint32_t stopped;      // kStopBit | kHaltBit

    uint32_t stack_pointers[3];  // saved user, interrupt and master stack pointers
    uint32_t vector_base;        // always 0 on a 68000
    uint32_t cpu_type;
    uint32_t address_mask;  // 0xFFFFFF on a 68000
    uint32_t sr_mask;       // status-register bits the selected processor implements
    uint32_t reset_cycles;  // cost of the last reset, not yet charged
};

}  // namespace cpu68k
