/*
 * Runs the emulated processor against a cycle budget. ams_run_slices refills the budget at a
 * boundary, checks for interrupts, then hands the slice to the translated code or, when a coverage
 * map is wanted, to ams_step. Both work on the same ams_cpu, whose cycles_remaining falls as
 * instructions are charged; cycles_granted must grow by the same amount at each refill, since
 * their difference is the machine's clock. ams_processor_power_on has to run first, as it installs
 * the bus and the corrected costs.
 */
#include "machines/amsterdam/run_time.h"

#include "machines/amsterdam/bus.h"

namespace brisel::amsterdam {

AmsRunState ams_run;
cpu68k::M68kCore ams_cpu;

namespace {

using cpu68k::M68kState;

uint32_t bus_read8(void*, uint32_t a) { return ams_read8(a); }
uint32_t bus_read16(void*, uint32_t a) { return ams_read16(a); }
uint32_t bus_read32(void*, uint32_t a) { return ams_read32(a); }
void bus_write8(void*, uint32_t a, uint32_t v) { ams_write8(a, v); }
void bus_write16(void*, uint32_t a, uint32_t v) { ams_write16(a, v); }
void bus_write32(void*, uint32_t a, uint32_t v) { ams_write32(a, v); }
uint32_t bus_int_ack(void*, uint32_t level) { return ams_int_ack(level); }

// With 240,000 cycles granted, this makes the clock read 240,000 - 239,966 = 34 at power-on.
constexpr int32_t kPowerOnCycles = 239966;

// A 16-bit read without side effects on the machine, as the division timing makes it.
uint32_t inspect16(uint32_t address) {
    address &= kAddressMask;
    uint32_t o = ams_offset(address);
    return o <= kBufferSize - 2 ? ams_load16(o) : ams_read16_bytes(address);
}

uint32_t sign16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
uint32_t sign8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }

// base + d8 + Xn of a brief extension word.
uint32_t indexed(const M68kState& s, uint32_t base, uint32_t ext) {
    // The top four bits index D0-D7 and A0-A7 as one array, and bit 11 clear means only the
    // index's low word counts. For ext 0x90FE the result is base + the sign-extended low word of
    // A1 - 2.
    uint32_t index = s.regs[ext >> 12];
    if (!(ext & 0x800)) index = sign16(index);
    return base + sign8(ext) + index;
}

}  // namespace

void ams_apply_cycle_corrections() {
    uint8_t* cost = cpu68k::instruction_cycles;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        if ((op & 0xF0F8) == 0x5048) {
            cost[op] = 8;  // ADDQ.W and SUBQ.W #q,An
        } else if ((op & 0xB1FF) == 0x90FC) {
            cost[op] = 12;  // ADDA.W and SUBA.W #imm,An
        } else if ((op & 0xA000) == 0x8000 && (op & 0x1BF) == 0x03C) {
            cost[op] = 8;  // OR SUB AND ADD .B/.W #imm,Dn
        } else if ((op & 0xA000) == 0x8000 && (op & 0x1F0) == 0x080) {
            cost[op] = 8;  // OR SUB AND ADD .L Dn,Dn and An,Dn
        } else if ((op & 0xB1C0) == 0x91C0 && (op & 0x30) == 0) {
            cost[op] = 8;  // ADDA.L and SUBA.L Dn,An and An,An
        } else if ((op & 0xFFC0) == 0x4AC0 && (op & 0x38) != 0) {
            // TAS on memory, by mode; the other encodings are no instruction and keep theirs.
            uint32_t mode = (op >> 3) & 7, reg = op & 7;
            // Entries 0 and 1 are fillers that are never read. Mode 7 is handled apart because
            // there the register field tells absolute short from absolute long.
            static constexpr uint8_t kByMode[7] = {0, 0, 14, 14, 16, 18, 20};
            if (mode >= 2 && mode <= 6)
                cost[op] = kByMode[mode];
            else if (mode == 7 && reg == 0)
                cost[op] = 18;
            else if (mode == 7 && reg == 1)
                cost[op] = 22;
        }
    }
}

void ams_processor_power_on() {
    cpu68k::M68kCore::initialise();
    cpu68k::M68kBus bus;
    bus.read8 = bus_read8;
    bus.read16 = bus_read16;
    bus.read32 = bus_read32;
    bus.write8 = bus_write8;
    bus.write16 = bus_write16;
    bus.write32 = bus_write32;
    bus.int_ack = bus_int_ack;
    // Instruction-stream reads from the ROM straight from the buffer.
    bus.window = ams_memory + kRomOffset;
    bus.window_base = 0;
    bus.window_size = kRomSize;
    ams_cpu.state = M68kState{};
    ams_cpu.set_bus(bus);
    ams_cpu.select_cpu_type(cpu68k::kCpuType68000);
    ams_apply_cycle_corrections();
    // Reset fetches the stack pointer and program counter through the bus, so the bus and the ROM
    // must be ready. The cycle counters are set afterwards, which overwrites whatever the reset
    // charged.
    ams_cpu.pulse_reset();
    ams_cpu.set_sr(0x2700);
    ams_run.cycles_granted = kSliceCycles;
    ams_cpu.state.reset_cycles = 0;
    ams_cpu.cycles_remaining = kPowerOnCycles;
    ams_run.irq5_raised = 0;
    ams_run.in_instruction = 0;
}

// Replays the shift-and-subtract division, counting in units of two cycles. A quotient bit costs
// 0, 1 or 2 units beyond the base of 38, so a full division takes 76 to 136 cycles. Dividend 0 by
// 1 never subtracts: 38 + 15 * 2 = 68 units, 136 cycles. A quotient too large for 16 bits ends at
// once with 10.
uint32_t ams_divu_cycles(uint32_t dividend, uint32_t divisor) {
    if ((dividend >> 16) >= divisor) return 10;
    uint32_t h = divisor << 16, n = dividend, c = 38;
    for (int i = 0; i < 15; ++i) {
        if (n & 0x80000000u) {
            // The shift loses the 33rd bit, but n was below h, so the true difference is below h
            // too and the 32-bit wraparound gives it exactly.
            n = (n << 1) - h;
        } else {
            n <<= 1;
            if (n >= h) {
                n -= h;
                c += 1;
            } else {
                c += 2;
            }
        }
    }
    return 2 * c;
}

// Works on magnitudes: the signs choose the base, and each zero among the quotient's upper 15 bits
// adds one unit of two cycles. For 100 / 7 the quotient 14 has 12 such zeros, so 60 + 12 = 72
// units, 144 cycles.
uint32_t ams_divs_cycles(uint32_t dividend, uint32_t divisor) {
    bool dividend_negative = dividend & 0x80000000u;
    bool divisor_negative = divisor & 0x8000u;
    uint32_t a = dividend_negative ? 0u - dividend : dividend;
    uint32_t d = divisor_negative ? 0x10000u - (divisor & 0xFFFF) : divisor & 0xFFFF;
    if ((a >> 16) >= d) return dividend_negative ? 18 : 16;
    uint32_t q = a / d;
    uint32_t c = divisor_negative ? (dividend_negative ? 62 : 61) : (dividend_negative ? 63 : 60);
    for (int i = 0; i < 15; ++i) {
        if (!(q & 0x8000)) ++c;
        q = (q << 1) & 0xFFFF;
    }
    return 2 * c;
}

// Must run before the instruction executes, while the registers still hold the operands: execution
// replaces the dividend and may move the address register. Encodings that are no valid divide
// source return without a correction.
void ams_div_timing(uint32_t pc, uint32_t opcode) {
    const M68kState& s = ams_cpu.state;
    uint32_t mode = (opcode >> 3) & 7, reg = opcode & 7;
    uint32_t divisor = 0, address = 0;
    bool in_memory = true;
    switch (mode) {
        case 0:
            divisor = s.regs[reg] & 0xFFFF;
            in_memory = false;
            break;
        case 1:
            return;
        case 2:
        case 3:
            address = s.regs[8 + reg];
            break;
        case 4:
            // The core has not decremented the register yet, so the word it will read lies 2
            // below.
            address = s.regs[8 + reg] - 2;
            break;
        case 5:
            address = s.regs[8 + reg] + sign16(inspect16(pc + 2));
            break;
        case 6:
            address = indexed(s, s.regs[8 + reg], inspect16(pc + 2));
            break;
        default:
            switch (reg) {
                case 0:
                    address = sign16(inspect16(pc + 2));
                    break;
                case 1:
                    address = (inspect16(pc + 2) << 16) | inspect16(pc + 4);
                    break;
                case 2:
                    // The base is the address of the extension word, not of the opcode: at 0x1000
                    // a displacement of 0x10 gives 0x1012.
                    address = pc + 2 + sign16(inspect16(pc + 2));
                    break;
                case 3:
                    address = indexed(s, pc + 2, inspect16(pc + 2));
                    break;
                case 4:
                    divisor = inspect16(pc + 2);
                    in_memory = false;
                    break;
                default:
                    return;
            }
    }
    if (in_memory) divisor = inspect16(address);
    if (divisor == 0) return;  // the core raises the exception at its own cost
    uint32_t dividend = s.regs[(opcode >> 9) & 7];
    if (opcode & 0x100)
        ams_cpu.cycles_remaining += 158 - static_cast<int32_t>(ams_divs_cycles(dividend, divisor));
    else
        ams_cpu.cycles_remaining += 140 - static_cast<int32_t>(ams_divu_cycles(dividend, divisor));
}

void ams_step() {
    M68kState& s = ams_cpu.state;
    uint32_t pc = s.pc;
    if (ams_run.coverage_map && pc <= 0xFFFF) ams_run.coverage_map[pc >> 1] = 1;
    if (pc == kNodePc) ++ams_run.node_counter;
    s.previous_pc = pc;
    s.pc = pc + 2;
    uint32_t address = pc & s.address_mask;
    uint32_t o = ams_offset(address);
    uint32_t opcode = o <= kBufferSize - 2 ? ams_load16(o) : ams_read16_bytes(address);
    s.ir = opcode;

    // The table holds the 68000's longest times for these; the exact one is set here.
    if ((opcode & 0xF0C0) == 0x80C0) {
        ams_div_timing(pc, opcode);
    } else if ((opcode & 0xFFC0) == 0x0880 || (opcode & 0xFF40) == 0x0840) {
        // BCLR, BCHG, BSET #n: 2 less on a data register for a bit number below 16.
        if ((opcode & 0x38) == 0 && !(inspect16(pc + 2) & 0x10)) ams_cpu.cycles_remaining += 2;
    } else if ((opcode & 0xF138) == 0x0100 && (opcode & 0xC0) != 0) {
        // Here the bit number comes from a data register and counts modulo 32, so bit 4 alone
        // decides: 35 means bit 3 and is cheaper. The 0xC0 test keeps BTST out.
        if (!(s.regs[(opcode >> 9) & 7] & 0x10)) ams_cpu.cycles_remaining += 2;
    }

    ams_run.in_instruction = 1;
    ams_cpu.execute(opcode);
    ams_run.in_instruction = 0;
    // Charged after the fact, so the budget can end below zero; the next boundary carries the
    // overshoot over.
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[s.ir & 0xFFFF];
}

void ams_interpret_one() {
    ++ams_run.interpreted_count;
    ams_step();
}

void ams_interrupt(uint32_t level) {
    // ams_int_ack always answers the autovector, so the core's entry takes vector 24 + level
    // (vector 15 when that one reads 0) with the 68000's frame and the vector's cost.
    ams_cpu.take_interrupt(level);
}

namespace {

// A pending interrupt taken before an instruction (the boundary's extra instruction).
void take_pending_interrupt() {
    M68kState& s = ams_cpu.state;
    if (s.nmi_pending) {
        s.nmi_pending = 0;
        ams_interrupt(7);
    } else if (s.int_level > s.int_mask) {
        ams_interrupt(s.int_level);
    }
}

}  // namespace

// An overshoot is paid from the new slice: -10 becomes 239,990. When the old slice ended between 0
// and -3, one more instruction runs before IRQ 5 is raised, so this slice's interrupt cannot come
// ahead of it.
void ams_slice_boundary() {
    int32_t r = ams_cpu.cycles_remaining;
    while (ams_cpu.cycles_remaining <= 0) {
        ams_cpu.cycles_remaining += kSliceCycles;
        ams_run.cycles_granted += kSliceCycles;
    }
    if (r >= -3 && ams_cpu.state.stopped == 0) {
        take_pending_interrupt();
        ams_step();
    }
    // While an earlier IRQ 5 is still unacknowledged no second one is raised, so missed slices do
    // not queue up.
    if (ams_run.irq5_raised == 0) {
        ams_run.irq5_raised = 1;
        ams_cpu.set_irq_level(5);
    }
}

// An accepted interrupt ends a STOP but not a halt. Without a request it returns 1 even when the
// processor is stopped, so callers must test stopped themselves.
int ams_slice_interrupt_check() {
    M68kState& s = ams_cpu.state;
    uint32_t level = 0;
    if (s.nmi_pending) {
        s.nmi_pending = 0;
        level = 7;
    } else if (s.int_level > s.int_mask) {
        level = s.int_level;
    } else {
        return 1;
    }
    s.stopped &= ~cpu68k::kStopBit;
    if (s.stopped & cpu68k::kHaltBit) return 0;
    ams_interrupt(level);
    return 1;
}

void ams_single_step() {
    if (ams_cpu.cycles_remaining <= 0) ams_slice_boundary();
    ams_slice_interrupt_check();
    if (ams_cpu.state.stopped)
        ams_cpu.cycles_remaining -= 4;
    else
        ams_step();
}

void ams_run_slices(int count) {
    for (int i = 0; i < count; ++i) {
        if (ams_cpu.cycles_remaining <= 0) ams_slice_boundary();
        if (!ams_slice_interrupt_check() || ams_cpu.state.stopped) {
            // Zero forces a boundary on the next pass, and the IRQ 5 raised there can wake a
            // stopped processor.
            ams_cpu.cycles_remaining = 0;  // halted or stopped: the slice passes idle
            continue;
        }
        // ams_step is what marks the map, so the whole slice is interpreted.
        if (ams_run.coverage_map) {
            while (ams_cpu.cycles_remaining > 0) ams_step();
        } else {
            ams_run_translated();
        }
    }
}

}  // namespace brisel::amsterdam
