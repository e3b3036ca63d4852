// The opcode dispatch of the interpreter step: one case per opcode with an operation of
// its own; the bit instructions and the undefined opcodes share a default branch that
// decodes them by their low nibble. Included by core.h only.
#pragma once

namespace cpu65 {

// One line per opcode, kept as a table.
// clang-format off
template <class Bus>
CPU65_INLINE void Cpu65Core<Bus>::execute(Regs& r, uint8_t op) {
  // On entry r.pc is already past the opcode and r.extra is 0. The addressing helpers advance r.pc
  // as they fetch, so a case must call its helper exactly once. Cases add to r.extra only what
  // comes on top of kBaseCycles.
  switch (op) {
    // ---- loads
    case 0xA9: r.a = fetch(r); set_nz(r, r.a); break;
    case 0xA5: r.a = read(ea_zp(r)); set_nz(r, r.a); break;
    // The sum of operand and X is cut to 8 bits, so the access stays in page zero: operand 0xF0
    // with X = 0x20 reads 0x0010.
    case 0xB5: r.a = read(ea_zpx(r)); set_nz(r, r.a); break;
    case 0xAD: r.a = read(ea_abs(r)); set_nz(r, r.a); break;
    // The true argument charges a cycle when indexing changes the high byte: base 0x02F0 with X =
    // 0x20 gives 0x0310 and costs 1 more, while base 0x0200 gives 0x0220 and costs nothing extra.
    case 0xBD: r.a = read(ea_abs_indexed<true>(r, r.x)); set_nz(r, r.a); break;
    case 0xB9: r.a = read(ea_abs_indexed<true>(r, r.y)); set_nz(r, r.a); break;
    // X is added before the pointer is read, again within page zero: operand 0xF8 with X = 0x10
    // takes the pointer from 0x08 and 0x09.
    case 0xA1: r.a = read(ea_izx(r)); set_nz(r, r.a); break;
    // Y is added after the pointer is read. The pointer itself wraps in page zero, so one at 0xFF
    // has its high byte at 0x00.
    case 0xB1: r.a = read(ea_izy<true>(r)); set_nz(r, r.a); break;
    case 0xB2: r.a = read(ea_izp(r)); set_nz(r, r.a); break;
    case 0xA2: r.x = fetch(r); set_nz(r, r.x); break;
    case 0xA6: r.x = read(ea_zp(r)); set_nz(r, r.x); break;
    case 0xB6: r.x = read(ea_zpy(r)); set_nz(r, r.x); break;
    case 0xAE: r.x = read(ea_abs(r)); set_nz(r, r.x); break;
    case 0xBE: r.x = read(ea_abs_indexed<true>(r, r.y)); set_nz(r, r.x); break;
    case 0xA0: r.y = fetch(r); set_nz(r, r.y); break;
    case 0xA4: r.y = read(ea_zp(r)); set_nz(r, r.y); break;
    case 0xB4: r.y = read(ea_zpx(r)); set_nz(r, r.y); break;
    case 0xAC: r.y = read(ea_abs(r)); set_nz(r, r.y); break;
    case 0xBC: r.y = read(ea_abs_indexed<true>(r, r.x)); set_nz(r, r.y); break;

    // ---- stores: one data write, no read
    case 0x85: write(ea_zp(r), r.a); break;
    case 0x95: write(ea_zpx(r), r.a); break;
    case 0x8D: write(ea_abs(r), r.a); break;
    // Stores pass false: a page crossing adds no cycle to the value in kBaseCycles.
    case 0x9D: write(ea_abs_indexed<false>(r, r.x), r.a); break;
    case 0x99: write(ea_abs_indexed<false>(r, r.y), r.a); break;
    case 0x81: write(ea_izx(r), r.a); break;
    case 0x91: write(ea_izy<false>(r), r.a); break;
    case 0x92: write(ea_izp(r), r.a); break;
    case 0x86: write(ea_zp(r), r.x); break;
    case 0x96: write(ea_zpy(r), r.x); break;
    case 0x8E: write(ea_abs(r), r.x); break;
    case 0x84: write(ea_zp(r), r.y); break;
    case 0x94: write(ea_zpx(r), r.y); break;
    case 0x8C: write(ea_abs(r), r.y); break;
    case 0x64: write(ea_zp(r), 0); break;
    case 0x74: write(ea_zpx(r), 0); break;
    case 0x9C: write(ea_abs(r), 0); break;
    case 0x9E: write(ea_abs_indexed<false>(r, r.x), 0); break;

    // ---- logic
#define CPU65_LOGIC(base, expr)                                                  \
  case base + 0x09: { const uint8_t m = fetch(r); r.a = expr; set_nz(r, r.a); break; }            \
  case base + 0x05: { const uint8_t m = read(ea_zp(r)); r.a = expr; set_nz(r, r.a); break; }      \
  case base + 0x15: { const uint8_t m = read(ea_zpx(r)); r.a = expr; set_nz(r, r.a); break; }     \
  case base + 0x0D: { const uint8_t m = read(ea_abs(r)); r.a = expr; set_nz(r, r.a); break; }     \
  case base + 0x1D: { const uint8_t m = read(ea_abs_indexed<true>(r, r.x)); r.a = expr; set_nz(r, r.a); break; } \
  case base + 0x19: { const uint8_t m = read(ea_abs_indexed<true>(r, r.y)); r.a = expr; set_nz(r, r.a); break; } \
  case base + 0x01: { const uint8_t m = read(ea_izx(r)); r.a = expr; set_nz(r, r.a); break; }     \
  case base + 0x11: { const uint8_t m = read(ea_izy<true>(r)); r.a = expr; set_nz(r, r.a); break; } \
  case base + 0x12: { const uint8_t m = read(ea_izp(r)); r.a = expr; set_nz(r, r.a); break; }
    // The first argument selects the opcode group and the macro adds the offset of the mode: 0x20
    // + 0x1D = 0x3D is AND absolute,X. The expression refers to m, the operand that each case
    // declares in its own block.
    CPU65_LOGIC(0x00, static_cast<uint8_t>(r.a | m))
    CPU65_LOGIC(0x20, static_cast<uint8_t>(r.a & m))
    CPU65_LOGIC(0x40, static_cast<uint8_t>(r.a ^ m))
#undef CPU65_LOGIC

    // ---- ADC, SBC, CMP in the same nine modes
#define CPU65_ALU(base, call)                                                    \
  case base + 0x09: { const uint8_t m = fetch(r); call; break; }                 \
  case base + 0x05: { const uint8_t m = read(ea_zp(r)); call; break; }           \
  case base + 0x15: { const uint8_t m = read(ea_zpx(r)); call; break; }          \
  case base + 0x0D: { const uint8_t m = read(ea_abs(r)); call; break; }          \
  case base + 0x1D: { const uint8_t m = read(ea_abs_indexed<true>(r, r.x)); call; break; } \
  case base + 0x19: { const uint8_t m = read(ea_abs_indexed<true>(r, r.y)); call; break; } \
  case base + 0x01: { const uint8_t m = read(ea_izx(r)); call; break; }          \
  case base + 0x11: { const uint8_t m = read(ea_izy<true>(r)); call; break; }    \
  case base + 0x12: { const uint8_t m = read(ea_izp(r)); call; break; }
    CPU65_ALU(0x60, adc(r, m))
    CPU65_ALU(0xE0, sbc(r, m))
    CPU65_ALU(0xC0, compare(r, r.a, m))
#undef CPU65_ALU

    case 0xE0: compare(r, r.x, fetch(r)); break;
    // Compares are unsigned and leave V and the register alone. X = 0x10 against 0x20 clears C,
    // and the difference 0xF0 sets N.
    case 0xE4: compare(r, r.x, read(ea_zp(r))); break;
    case 0xEC: compare(r, r.x, read(ea_abs(r))); break;
    case 0xC0: compare(r, r.y, fetch(r)); break;
    case 0xC4: compare(r, r.y, read(ea_zp(r))); break;
    case 0xCC: compare(r, r.y, read(ea_abs(r))); break;

    // ---- BIT; the immediate form changes Z only
    case 0x89: set_z(r, (r.a & fetch(r)) == 0); break;
    // N and V are copied from bits 7 and 6 of the operand, and only Z depends on A: with A = 0x01
    // an operand of 0xC0 sets all three.
    case 0x24: bit(r, read(ea_zp(r))); break;
    case 0x2C: bit(r, read(ea_abs(r))); break;
    case 0x34: bit(r, read(ea_zpx(r))); break;
    case 0x3C: bit(r, read(ea_abs_indexed<true>(r, r.x))); break;

    // ---- shifts and rotates, increments and decrements
#define CPU65_SHIFT(base, fn, callback)                                          \
  case base + 0x0A: r.a = fn(r, r.a); break;                                     \
  case base + 0x06: modify<callback>(r, ea_zp(r)); break;                        \
  case base + 0x16: modify<callback>(r, ea_zpx(r)); break;                       \
  case base + 0x0E: modify<callback>(r, ea_abs(r)); break;                       \
  case base + 0x1E: modify<callback>(r, ea_abs_indexed<false>(r, r.x)); break;
    // The accumulator form calls the function directly, while the memory forms name the operation
    // by its Rmw value so that modify does the one read and one write. 0x60 + 0x1E = 0x7E is ROR
    // absolute,X.
    CPU65_SHIFT(0x00, asl, Rmw::Asl)
    CPU65_SHIFT(0x20, rol, Rmw::Rol)
    CPU65_SHIFT(0x40, lsr, Rmw::Lsr)
    CPU65_SHIFT(0x60, ror, Rmw::Ror)
#undef CPU65_SHIFT

    case 0x1A: r.a = inc(r, r.a); break;
    // Increments and decrements set N and Z only; going from 0xFF to 0x00 sets Z and leaves C as
    // it was, so C can be carried through a counting loop.
    case 0xE6: modify<Rmw::Inc>(r, ea_zp(r)); break;
    case 0xF6: modify<Rmw::Inc>(r, ea_zpx(r)); break;
    case 0xEE: modify<Rmw::Inc>(r, ea_abs(r)); break;
    case 0xFE: modify<Rmw::Inc>(r, ea_abs_indexed<false>(r, r.x)); break;
    case 0x3A: r.a = dec(r, r.a); break;
    case 0xC6: modify<Rmw::Dec>(r, ea_zp(r)); break;
    case 0xD6: modify<Rmw::Dec>(r, ea_zpx(r)); break;
    case 0xCE: modify<Rmw::Dec>(r, ea_abs(r)); break;
    case 0xDE: modify<Rmw::Dec>(r, ea_abs_indexed<false>(r, r.x)); break;
    case 0xE8: r.x = inc(r, r.x); break;
    case 0xC8: r.y = inc(r, r.y); break;
    case 0xCA: r.x = dec(r, r.x); break;
    case 0x88: r.y = dec(r, r.y); break;
    // Z is taken from A and the old memory byte, before the write. With A = 0x0F and memory 0xF1,
    // Z is clear, TSB writes 0xFF and TRB writes 0xF0.
    case 0x04: modify<Rmw::Tsb>(r, ea_zp(r)); break;
    case 0x0C: modify<Rmw::Tsb>(r, ea_abs(r)); break;
    case 0x14: modify<Rmw::Trb>(r, ea_zp(r)); break;
    case 0x1C: modify<Rmw::Trb>(r, ea_abs(r)); break;

    // ---- transfers
    case 0xAA: r.x = r.a; set_nz(r, r.x); break;
    case 0xA8: r.y = r.a; set_nz(r, r.y); break;
    case 0x8A: r.a = r.x; set_nz(r, r.a); break;
    case 0x98: r.a = r.y; set_nz(r, r.a); break;
    case 0xBA: r.x = r.s; set_nz(r, r.x); break;
    // TXS is the one transfer that leaves the flags alone.
    case 0x9A: r.s = r.x; break;

    // ---- stack
    case 0x48: push(r, r.a); break;
    // S names the next free byte: push writes and then decrements, pull increments and then reads.
    // S wraps within page 1, so a push at S = 0x00 writes 0x0100 and leaves 0xFF.
    case 0xDA: push(r, r.x); break;
    case 0x5A: push(r, r.y); break;
    case 0x08: push(r, static_cast<uint8_t>(r.p | kFlagB | kFlagOne)); break;
    case 0x68: r.a = pull(r); set_nz(r, r.a); break;
    case 0xFA: r.x = pull(r); set_nz(r, r.x); break;
    case 0x7A: r.y = pull(r); set_nz(r, r.y); break;
    // Bits 4 and 5 may arrive clear here; the step sets both again before P is stored or shown to
    // go_on.
    case 0x28: r.p = pull(r); break;

    // ---- flags
    case 0x18: r.p &= static_cast<uint8_t>(~kFlagC); break;
    case 0x38: r.p |= kFlagC; break;
    case 0x58: r.p &= static_cast<uint8_t>(~kFlagI); break;
    case 0x78: r.p |= kFlagI; break;
    case 0xD8: r.p &= static_cast<uint8_t>(~kFlagD); break;
    case 0xF8: r.p |= kFlagD; break;
    case 0xB8: r.p &= static_cast<uint8_t>(~kFlagV); break;
    case 0xEA: break;

    // ---- branches
    case 0x10: branch(r, (r.p & kFlagN) == 0); break;
    // The offset is fetched even when the branch is not taken, so PC always passes it. The target
    // counts from the next instruction: a taken branch at 0x02FD with offset 2 goes from 0x02FF to
    // 0x0301 and costs 2 extra cycles, one for being taken and one for the new page.
    case 0x30: branch(r, (r.p & kFlagN) != 0); break;
    case 0x50: branch(r, (r.p & kFlagV) == 0); break;
    case 0x70: branch(r, (r.p & kFlagV) != 0); break;
    case 0x90: branch(r, (r.p & kFlagC) == 0); break;
    case 0xB0: branch(r, (r.p & kFlagC) != 0); break;
    case 0xD0: branch(r, (r.p & kFlagZ) == 0); break;
    case 0xF0: branch(r, (r.p & kFlagZ) != 0); break;
    case 0x80: branch(r, true); break;

    // ---- jumps, calls, returns
    case 0x4C: r.pc = ea_abs(r); break;
    // JMP ($12FF) takes its low byte from 0x12FF and its high byte from 0x1300.
    case 0x6C: {
      const uint16_t p = ea_abs(r);
      r.pc = read_vector(p);  // the pointer's second byte carries into its high byte
      break;
    }
    case 0x7C: {
      // X is added to the address of the pointer, not to the address read from it, and the sum
      // wraps at 16 bits.
      const uint16_t p = static_cast<uint16_t>(ea_abs(r) + r.x);
      r.pc = read_vector(p);
      break;
    }
    case 0x20: {
      const uint16_t target = ea_abs(r);
      // For a JSR at 0x0300, PC is 0x0303 by now and 0x0302 is pushed; RTS adds the 1 back. The
      // high byte goes first, so the pulls return the low byte first.
      const uint16_t ret = static_cast<uint16_t>(r.pc - 1);  // address of the JSR's last byte
      push(r, static_cast<uint8_t>(ret >> 8));
      push(r, static_cast<uint8_t>(ret));
      r.pc = target;
      break;
    }
    case 0x60: {
      const uint8_t lo = pull(r);
      const uint8_t hi = pull(r);
      r.pc = static_cast<uint16_t>((lo | (hi << 8)) + 1);
      break;
    }
    case 0x40: {
      // P was pushed last and so comes off first. Its bits 4 and 5 are set again at the end of the
      // step.
      r.p = pull(r);
      const uint8_t lo = pull(r);
      const uint8_t hi = pull(r);
      // No 1 is added as in RTS, because BRK and interrupt() push the exact address at which to
      // resume.
      r.pc = static_cast<uint16_t>(lo | (hi << 8));
      break;
    }
    case 0x00: {
      // A BRK at 0x0300 pushes 0x0302.
      const uint16_t ret = static_cast<uint16_t>(r.pc + 1);  // the byte after BRK is skipped
      push(r, static_cast<uint8_t>(ret >> 8));
      push(r, static_cast<uint8_t>(ret));
      // B is set in the pushed copy, whereas interrupt() pushes it clear. Both can arrive through
      // the same vector, so this bit is how a handler tells them apart.
      push(r, static_cast<uint8_t>(r.p | kFlagB | kFlagOne));
      r.p = static_cast<uint8_t>((r.p & ~kFlagD) | kFlagI);
      r.pc = read_vector(kIrqVector);
      break;
    }

    // The 78 opcodes without an operation of their own share one branch. Listing them
    // gives every opcode a case, so the dispatch needs no range test.
    case 0x02: case 0x03: case 0x07: case 0x0B: case 0x0F: case 0x13: case 0x17: case 0x1B:
    case 0x1F: case 0x22: case 0x23: case 0x27: case 0x2B: case 0x2F: case 0x33: case 0x37:
    case 0x3B: case 0x3F: case 0x42: case 0x43: case 0x44: case 0x47: case 0x4B: case 0x4F:
    case 0x53: case 0x54: case 0x57: case 0x5B: case 0x5C: case 0x5F: case 0x62: case 0x63:
    case 0x67: case 0x6B: case 0x6F: case 0x73: case 0x77: case 0x7B: case 0x7F: case 0x82:
    case 0x83: case 0x87: case 0x8B: case 0x8F: case 0x93: case 0x97: case 0x9B: case 0x9F:
    case 0xA3: case 0xA7: case 0xAB: case 0xAF: case 0xB3: case 0xB7: case 0xBB: case 0xBF:
    case 0xC2: case 0xC3: case 0xC7: case 0xCB: case 0xCF: case 0xD3: case 0xD4: case 0xD7:
    case 0xDB: case 0xDC: case 0xDF: case 0xE2: case 0xE3: case 0xE7: case 0xEB: case 0xEF:
    case 0xF3: case 0xF4: case 0xF7: case 0xFB: case 0xFC: case 0xFF:
      execute_bit_and_undefined(r, op);
      break;
  }
}

// RMB, SMB, BBR, BBS and the undefined opcodes, tested in this order.
template <class Bus>
CPU65_INLINE void Cpu65Core<Bus>::execute_bit_and_undefined(Regs& r, uint8_t op) {
  const uint8_t low = op & 0x0F;
  // Bits 4 to 6 of the opcode give the bit number: 0xB7 has 3 there, so the mask is 0x08, and its
  // top bit selects the set form.
  const uint8_t mask = static_cast<uint8_t>(1u << ((op >> 4) & 7));
  const bool set_form = (op & 0x80) != 0;  // SMB, BBS
  if (low == 0x07) {
    const uint16_t ea = ea_zp(r);
    const uint8_t v = read(ea);
    // One read and one write of the same zero page byte; P is not touched.
    write(ea, static_cast<uint8_t>(set_form ? (v | mask) : (v & ~mask)));
  } else if (low == 0x0F) {
    const uint8_t v = read(ea_zp(r));
    // The tested byte is read before branch fetches the offset, which is the third byte of the
    // instruction. 0x1F branches when bit 1 is clear, 0x9F when it is set.
    branch(r, ((v & mask) != 0) == set_form);
  } else if (low == 0x02 || op == 0x44 || (op & 0x1F) == 0x14) {
    // The tests can be this broad because opcodes with a case of their own do not get here: 0x14
    // and 0x34 also match the pattern, but only 0x54, 0xD4 and 0xF4 arrive through it.
    r.pc = static_cast<uint16_t>(r.pc + 1);  // NOP2: operand skipped, not read
  } else if ((op & 0x7F) == 0x5C || op == 0xFC) {
    // Reached by 0x5C, 0xDC and 0xFC; both operand bytes are passed over without a bus access.
    r.pc = static_cast<uint16_t>(r.pc + 2);  // NOP3
  }
  // Every other value (x3, xB, WAI and STP included): NOP1, nothing happens.
}

// clang-format on
}  // namespace cpu65
