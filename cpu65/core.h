// The 65C02 core: one instance per machine, bound at compile time to the machine's bus.
//
//   struct MyBus { int read(uint16_t a); void write(uint16_t a, uint8_t v); };
//   cpu65::Cpu65Core<MyBus> core;       // owns its Cpu65Block (core.cpu) and its bus (core.bus)
//   core.cpu65_reset();  core.cpu65_interpret();  core.cpu65_irq();
//
// The interpreter executes exactly one instruction per call. It knows nothing of
// interrupts, budgets or translated code; the machine's run loop decides those. Every
// access, opcode fetch included, is one bus call per byte, in the order the instruction
// set table gives, with no dummy accesses.
#pragma once

#include <cstdint>

#include "cpu65/arithmetic.h"
#include "cpu65/cpu65_block.h"
#include "cpu65/opcode_table.h"

#if defined(__GNUC__)
#define CPU65_INLINE inline __attribute__((always_inline))
#else
#define CPU65_INLINE inline
#endif

namespace cpu65 {

template <class Bus>
class Cpu65Core {
  public:
    Cpu65Block cpu{};
    Bus bus{};

    Cpu65Core() = default;
    explicit Cpu65Core(const Bus& b) : bus(b) {}

    // Executes the one instruction at PC; returns the cycles it added to cpu.cycles.
    // Forced inline: the run loop that calls it (from one place) keeps the registers in host
    // registers between steps.
    CPU65_INLINE int cpu65_interpret();

    // Executes the instruction at PC, then the next ones for as long as
    // go_on(pc, p, cycles) is true after an instruction (PC, P with bits 4 and 5 set, and the
    // cycle count then): the same instructions, bus accesses and cycles as as many
    // cpu65_interpret calls, with the registers held in host registers throughout. The
    // Cpu65Block is brought up to date only on return, so neither the bus nor go_on may read
    // it meanwhile.
    template <class GoOn>
    CPU65_INLINE void cpu65_interpret_while(GoOn&& go_on);

    // Reads the byte at PC through the bus and advances PC.
    uint8_t cpu65_fetch();
    // Fetches a branch offset; when taken, moves PC and raises extra_cycles (1, +1 on a page change).
    void cpu65_branch(int taken);
    // ADC and SBC on A and P; in decimal mode extra_cycles is raised by 1.
    void cpu65_adc(uint8_t m);
    void cpu65_sbc(uint8_t m);

    // S = 0xFD, D cleared, I and bits 4-5 set, PC from 0xFFFC/0xFFFD. No cycles counted.
    void cpu65_reset();
    // Push PC and P (B clear, bit 5 set), set I, clear D, jump through the vector, 7 cycles.
    // Neither looks at I: the run loop decides whether the interrupt is taken.
    void cpu65_nmi() { interrupt(kNmiVector); }
    void cpu65_irq() { interrupt(kIrqVector); }

  private:
    // The registers of one step, held in locals so that bus writes (byte stores that could
    // alias anything) do not force the compiler to reload them.
    struct Regs {
        uint8_t a, x, y, s, p;
        uint16_t pc;
        int32_t extra;
    };

    CPU65_INLINE Regs load() const {
        return Regs{cpu.A, cpu.X, cpu.Y, cpu.S, cpu.P, cpu.PC, cpu.extra_cycles};
    }
    CPU65_INLINE void store(const Regs& r) {
        cpu.A = r.a;
        cpu.X = r.x;
        cpu.Y = r.y;
        cpu.S = r.s;
        cpu.P = r.p;
        cpu.PC = r.pc;
        cpu.extra_cycles = r.extra;
    }

    CPU65_INLINE uint8_t read(uint16_t address) { return static_cast<uint8_t>(bus.read(address)); }
    CPU65_INLINE void write(uint16_t address, uint8_t value) { bus.write(address, value); }

    CPU65_INLINE uint8_t fetch(Regs& r) {
        const uint8_t v = read(r.pc);
        r.pc = static_cast<uint16_t>(r.pc + 1);
        return v;
    }
    CPU65_INLINE void branch(Regs& r, bool taken) {
        const uint8_t offset = fetch(r);
        if (taken) {
            const uint16_t target = static_cast<uint16_t>(r.pc + static_cast<int8_t>(offset));
            r.extra += 1 + (((target ^ r.pc) & 0xFF00) != 0 ? 1 : 0);
            r.pc = target;
        }
    }

    // Addressing modes: each returns the effective address after its operand and pointer reads.
    CPU65_INLINE uint16_t ea_zp(Regs& r) { return fetch(r); }
    CPU65_INLINE uint16_t ea_zpx(Regs& r) { return static_cast<uint8_t>(fetch(r) + r.x); }
    CPU65_INLINE uint16_t ea_zpy(Regs& r) { return static_cast<uint8_t>(fetch(r) + r.y); }
    CPU65_INLINE uint16_t ea_abs(Regs& r) {
        const uint8_t lo = fetch(r);
        const uint8_t hi = fetch(r);
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    // Indexed absolute; a reading instruction pays 1 cycle when the index crosses a page.
    template <bool kReadPenalty>
    CPU65_INLINE uint16_t ea_abs_indexed(Regs& r, uint8_t index) {
        const uint16_t base = ea_abs(r);
        const uint16_t ea = static_cast<uint16_t>(base + index);
        if (kReadPenalty && ((ea ^ base) & 0xFF00) != 0) r.extra += 1;
        return ea;
    }
    CPU65_INLINE uint16_t pointer_zp(uint8_t p) {
        const uint8_t lo = read(p);
        const uint8_t hi = read(static_cast<uint8_t>(p + 1));
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    CPU65_INLINE uint16_t ea_izx(Regs& r) { return pointer_zp(static_cast<uint8_t>(fetch(r) + r.x)); }
    CPU65_INLINE uint16_t ea_izp(Regs& r) { return pointer_zp(fetch(r)); }
    template <bool kReadPenalty>
    CPU65_INLINE uint16_t ea_izy(Regs& r) {
        const uint16_t base = pointer_zp(fetch(r));
        const uint16_t ea = static_cast<uint16_t>(base + r.y);
        if (kReadPenalty && ((ea ^ base) & 0xFF00) != 0) r.extra += 1;
        return ea;
    }

    // Flags and operations.
    static CPU65_INLINE void set_nz(Regs& r, uint8_t v) {
        r.p = static_cast<uint8_t>((r.p & ~(kFlagN | kFlagZ)) | (v & kFlagN) | (v == 0 ? kFlagZ : 0));
    }
    static CPU65_INLINE void set_c(Regs& r, bool c) {
        r.p = static_cast<uint8_t>((r.p & ~kFlagC) | (c ? kFlagC : 0));
    }
    static CPU65_INLINE void set_z(Regs& r, bool z) {
        r.p = static_cast<uint8_t>((r.p & ~kFlagZ) | (z ? kFlagZ : 0));
    }
    static CPU65_INLINE void compare(Regs& r, uint8_t reg, uint8_t m) {
        set_c(r, reg >= m);
        set_nz(r, static_cast<uint8_t>(reg - m));
    }
    static CPU65_INLINE void bit(Regs& r, uint8_t m) {
        r.p = static_cast<uint8_t>((r.p & ~(kFlagN | kFlagV)) | (m & (kFlagN | kFlagV)));
        set_z(r, (r.a & m) == 0);
    }
    // ADC and SBC; decimal mode costs one extra cycle.
    static CPU65_INLINE void take(Regs& r, ArithmeticResult result, bool decimal) {
        r.a = result.a;
        r.p = result.p;
        r.extra += decimal ? 1 : 0;
    }
    static CPU65_INLINE void adc(Regs& r, uint8_t m) {
        const bool decimal = (r.p & kFlagD) != 0;
        take(r, decimal ? adc_decimal(r.a, r.p, m) : adc_binary(r.a, r.p, m), decimal);
    }
    static CPU65_INLINE void sbc(Regs& r, uint8_t m) {
        const bool decimal = (r.p & kFlagD) != 0;
        take(r, decimal ? sbc_decimal(r.a, r.p, m) : adc_binary(r.a, r.p, static_cast<uint8_t>(~m)), decimal);
    }
    static CPU65_INLINE uint8_t asl(Regs& r, uint8_t v) {
        set_c(r, (v & 0x80) != 0);
        v = static_cast<uint8_t>(v << 1);
        set_nz(r, v);
        return v;
    }
    static CPU65_INLINE uint8_t lsr(Regs& r, uint8_t v) {
        set_c(r, (v & 0x01) != 0);
        v = static_cast<uint8_t>(v >> 1);
        set_nz(r, v);
        return v;
    }
    static CPU65_INLINE uint8_t rol(Regs& r, uint8_t v) {
        const uint8_t out = static_cast<uint8_t>((v << 1) | (r.p & kFlagC));
        set_c(r, (v & 0x80) != 0);
        set_nz(r, out);
        return out;
    }
    static CPU65_INLINE uint8_t ror(Regs& r, uint8_t v) {
        const uint8_t out = static_cast<uint8_t>((v >> 1) | ((r.p & kFlagC) << 7));
        set_c(r, (v & 0x01) != 0);
        set_nz(r, out);
        return out;
    }
    static CPU65_INLINE uint8_t inc(Regs& r, uint8_t v) {
        v = static_cast<uint8_t>(v + 1);
        set_nz(r, v);
        return v;
    }
    static CPU65_INLINE uint8_t dec(Regs& r, uint8_t v) {
        v = static_cast<uint8_t>(v - 1);
        set_nz(r, v);
        return v;
    }
    static CPU65_INLINE uint8_t tsb(Regs& r, uint8_t v) {
        set_z(r, (r.a & v) == 0);
        return static_cast<uint8_t>(v | r.a);
    }
    static CPU65_INLINE uint8_t trb(Regs& r, uint8_t v) {
        set_z(r, (r.a & v) == 0);
        return static_cast<uint8_t>(v & ~r.a);
    }

    // Read-modify-write on memory: exactly one read of EA, then one write of EA.
    enum class Rmw { Asl, Lsr, Rol, Ror, Inc, Dec, Tsb, Trb };
    template <Rmw kOp>
    CPU65_INLINE void modify(Regs& r, uint16_t ea) {
        const uint8_t v = read(ea);
        uint8_t out;
        if constexpr (kOp == Rmw::Asl)
            out = asl(r, v);
        else if constexpr (kOp == Rmw::Lsr)
            out = lsr(r, v);
        else if constexpr (kOp == Rmw::Rol)
            out = rol(r, v);
        else if constexpr (kOp == Rmw::Ror)
            out = ror(r, v);
        else if constexpr (kOp == Rmw::Inc)
            out = inc(r, v);
        else if constexpr (kOp == Rmw::Dec)
            out = dec(r, v);
        else if constexpr (kOp == Rmw::Tsb)
            out = tsb(r, v);
        else
            out = trb(r, v);
        write(ea, out);
    }

    CPU65_INLINE void push(Regs& r, uint8_t v) {
        write(static_cast<uint16_t>(0x0100 | r.s), v);
        r.s = static_cast<uint8_t>(r.s - 1);
    }
    CPU65_INLINE uint8_t pull(Regs& r) {
        r.s = static_cast<uint8_t>(r.s + 1);
        return read(static_cast<uint16_t>(0x0100 | r.s));
    }
    CPU65_INLINE uint16_t read_vector(uint16_t vector) {
        const uint8_t lo = read(vector);
        const uint8_t hi = read(static_cast<uint16_t>(vector + 1));
        return static_cast<uint16_t>(lo | (hi << 8));
    }

    void interrupt(uint16_t vector);
    CPU65_INLINE void execute(Regs& r, uint8_t op);
    CPU65_INLINE void execute_bit_and_undefined(Regs& r, uint8_t op);
};

template <class Bus>
CPU65_INLINE int Cpu65Core<Bus>::cpu65_interpret() {
    Regs r = load();
    const uint8_t op = fetch(r);
    r.extra = 0;
    execute(r, op);
    const int spent = kBaseCycles[op] + r.extra;
    r.p |= kFlagB | kFlagOne;
    store(r);
    cpu.cycles += static_cast<uint64_t>(spent);
    return spent;
}

template <class Bus>
template <class GoOn>
CPU65_INLINE void Cpu65Core<Bus>::cpu65_interpret_while(GoOn&& go_on) {
    Regs r = load();
    uint64_t cycles = cpu.cycles;
    do {
        const uint8_t op = fetch(r);
        r.extra = 0;
        execute(r, op);
        cycles += static_cast<uint64_t>(kBaseCycles[op] + r.extra);
        r.p |= kFlagB | kFlagOne;
    } while (go_on(r.pc, r.p, cycles));
    store(r);
    cpu.cycles = cycles;
}

template <class Bus>
uint8_t Cpu65Core<Bus>::cpu65_fetch() {
    Regs r = load();
    const uint8_t v = fetch(r);
    store(r);
    return v;
}

template <class Bus>
void Cpu65Core<Bus>::cpu65_branch(int taken) {
    Regs r = load();
    branch(r, taken != 0);
    store(r);
}

template <class Bus>
void Cpu65Core<Bus>::cpu65_adc(uint8_t m) {
    Regs r = load();
    adc(r, m);
    store(r);
}

template <class Bus>
void Cpu65Core<Bus>::cpu65_sbc(uint8_t m) {
    Regs r = load();
    sbc(r, m);
    store(r);
}

template <class Bus>
void Cpu65Core<Bus>::cpu65_reset() {
    cpu.S = 0xFD;
    cpu.P = static_cast<uint8_t>((cpu.P & ~kFlagD) | kFlagI | kFlagB | kFlagOne);
    cpu.PC = read_vector(kResetVector);
}

template <class Bus>
void Cpu65Core<Bus>::interrupt(uint16_t vector) {
    Regs r = load();
    push(r, static_cast<uint8_t>(r.pc >> 8));
    push(r, static_cast<uint8_t>(r.pc));
    push(r, static_cast<uint8_t>((r.p & ~kFlagB) | kFlagOne));
    r.p = static_cast<uint8_t>((r.p & ~kFlagD) | kFlagI);
    r.pc = read_vector(vector);
    store(r);
    cpu.cycles += 7;
}

}  // namespace cpu65

#include "cpu65/core_execute.h"
