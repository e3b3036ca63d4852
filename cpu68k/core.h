// The 68000 interpreter core: the processor state, the bus callbacks, and the operations a
// machine's run-time uses. The core knows nothing of any machine; everything it reads or writes
// goes through the callbacks in M68kBus.
#pragma once

#include <cstdint>

#include "cpu68k/state.h"

namespace cpu68k {

class M68kCore;
using Handler = void (*)(M68kCore&);

// The answer of an interrupt acknowledge that asks for the level's autovector, and the one that
// reports a spurious interrupt. Any answer up to 255 is a vector number.
inline constexpr uint32_t kAutovector = 0xFFFFFFFF;
inline constexpr uint32_t kSpurious = 0xFFFFFFFE;

// Callbacks into the machine, fixed per core instance: plain function pointers, so the hot
// path makes no virtual calls. Addresses arrive masked with the core's address mask; reads
// return the value zero-extended.
struct M68kBus {
    void* context = nullptr;
    uint32_t (*read8)(void* context, uint32_t address) = nullptr;
    uint32_t (*read16)(void* context, uint32_t address) = nullptr;
    uint32_t (*read32)(void* context, uint32_t address) = nullptr;
    void (*write8)(void* context, uint32_t address, uint32_t value) = nullptr;
    void (*write16)(void* context, uint32_t address, uint32_t value) = nullptr;
    void (*write32)(void* context, uint32_t address, uint32_t value) = nullptr;
    // Interrupt acknowledge for a level 1-7: kAutovector, kSpurious or a vector number.
    uint32_t (*int_ack)(void* context, uint32_t level) = nullptr;

    // Optional window of plain memory for instruction-stream reads (opcodes and extension
    // words): bytes [window_base, window_base + window_size) of the address space stand at
    // window in big-endian order. Only for memory whose reads have no side effects; reads
    // outside it, and all reads when it is null, go through read16 and read32.
    const uint8_t* window = nullptr;
    uint32_t window_base = 0;
    uint32_t window_size = 0;
};

// Process-wide tables, built once by M68kCore::initialise. The instruction-cycle table is the
// one source of instruction costs: the cost of an opcode's common case including its operand
// addressing time. A handler charges only the part that depends on the data (shift counts,
// multiplier bits, registers moved, branch outcome, exceptions). The run-time may adjust
// entries after initialisation.
extern Handler instruction_table[65536];
extern uint8_t instruction_cycles[65536];
extern uint8_t exception_cycles[256];

class M68kCore {
  public:
    M68kState state{};
    int32_t cycles_remaining = 0;  // cycles left in the current slice; outside the state record
    M68kBus bus{};

    M68kCore();

    // Builds the instruction table and the cycle tables on the first call of the process; later
    // calls leave them alone. The constructor calls it too.
    static void initialise();

    // Installs the callbacks; any left null gets the core's default (reads 0, writes dropped,
    // acknowledge answers the autovector).
    void set_bus(const M68kBus& callbacks);

    // Selects the processor type; only kCpuType68000 is known. Returns false for another code.
    bool select_cpu_type(uint32_t type);

    // Reset: stop and halt cleared, supervisor state, mask 7, level 0, vector base 0, SSP from
    // address 0 and PC from address 4. cycles_remaining becomes 0 and the reset's cost is left
    // in state.reset_cycles.
    void pulse_reset();

    uint32_t sr() const;
    // Writes the status register, switching the stack pointer bank when S or M changes. Takes no
    // interrupt: the status-register instructions check for one themselves afterwards.
    void set_sr(uint32_t value);
    uint32_t ccr() const { return sr() & 0x1F; }
    void set_ccr(uint32_t value);

    // Records the level of the interrupt request line and returns the previous one. A change to 7
    // from another level leaves a non-maskable request pending. Nothing is taken here.
    uint32_t set_irq_level(uint32_t level);

    // Runs the handler of an opcode already in state.ir, with PC past the opcode word. The
    // opcode's table cost is left to the caller.
    void execute(uint32_t opcode) { instruction_table[opcode](*this); }

    // One plain interpreted instruction: fetch at PC, execute, charge the table cost.
    void step() {
        uint32_t pc = state.pc;
        state.previous_pc = pc;
        uint32_t opcode = program16(pc);
        state.pc = pc + 2;
        state.ir = opcode;
        instruction_table[opcode](*this);
        cycles_remaining -= instruction_cycles[opcode];
    }

    // Takes the interrupt exception of a level through the acknowledge callback.
    void take_interrupt(uint32_t level);
    // The check made after every status-register write, in RTE and in STOP: a pending
    // non-maskable request first, else a level above the mask. Clears STOP when it takes one.
    void check_interrupts();

    // Exception processing with the 68000 short frame: PC and SR pushed on the supervisor
    // stack, PC loaded from the vector. Charges nothing.
    void exception(uint32_t vector, uint32_t frame_pc);
    // An exception raised by the instruction in state.ir: charges the exception's cost less the
    // opcode's table cost, so that the instruction costs the exception's cost in all.
    void instruction_exception(uint32_t vector, uint32_t frame_pc);

    // Bus access with the address mask applied.
    uint32_t read8(uint32_t a) { return bus.read8(bus.context, a & state.address_mask); }
    uint32_t read16(uint32_t a) { return bus.read16(bus.context, a & state.address_mask); }
    uint32_t read32(uint32_t a) { return bus.read32(bus.context, a & state.address_mask); }
    void write8(uint32_t a, uint32_t v) { bus.write8(bus.context, a & state.address_mask, v & 0xFF); }
    void write16(uint32_t a, uint32_t v) { bus.write16(bus.context, a & state.address_mask, v & 0xFFFF); }
    void write32(uint32_t a, uint32_t v) { bus.write32(bus.context, a & state.address_mask, v); }

    // Instruction-stream reads, through the window when it covers the address.
    uint32_t program16(uint32_t a) {
        uint32_t offset = (a & state.address_mask) - bus.window_base;
        if (offset < window_words_)
            return (static_cast<uint32_t>(bus.window[offset]) << 8) | bus.window[offset + 1];
        return read16(a);
    }
    uint32_t program32(uint32_t a) {
        uint32_t offset = (a & state.address_mask) - bus.window_base;
        if (offset < window_longs_) {
            const uint8_t* p = bus.window + offset;
            return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        }
        return read32(a);
    }

    // Instruction-stream reads at PC, advancing it.
    uint32_t fetch16() {
        uint32_t v = program16(state.pc);
        state.pc += 2;
        return v;
    }
    uint32_t fetch32() {
        uint32_t v = program32(state.pc);
        state.pc += 4;
        return v;
    }

    uint32_t& d(unsigned n) { return state.regs[n]; }
    uint32_t& a(unsigned n) { return state.regs[8 + n]; }

    void push16(uint32_t v) {
        a(7) -= 2;
        write16(a(7), v);
    }
    void push32(uint32_t v) {
        a(7) -= 4;
        write32(a(7), v);
    }
    uint32_t pop16() {
        uint32_t v = read16(a(7));
        a(7) += 2;
        return v;
    }
    uint32_t pop32() {
        uint32_t v = read32(a(7));
        a(7) += 4;
        return v;
    }

    // Uses up the rest of the slice for an instruction that waits (STOP, a branch to itself):
    // cycles_remaining is taken modulo the opcode's table cost, which the caller then charges.
    void use_all_cycles() {
        uint32_t cost = instruction_cycles[state.ir];
        if (cost != 0) cycles_remaining %= static_cast<int32_t>(cost);
    }

  private:
    // Offsets below these start a whole word or long word inside the window (0: no window).
    uint32_t window_words_ = 0;
    uint32_t window_longs_ = 0;

    void enter_supervisor();
    void switch_stack(uint32_t new_s, uint32_t new_m);
};

}  // namespace cpu68k
