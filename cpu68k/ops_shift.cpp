// Shifts and rotates: ASL, ASR, LSL, LSR, ROXL, ROXR, ROL, ROR on registers and memory.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// The order is part of the decoding: install_shift_group computes a kind as the opcode's two-bit
// type times 2, plus 1 for a right shift. 0xE188 has type 1 and goes left, giving 2, kLsl.
enum ShiftKind { kAsl, kAsr, kLsl, kLsr, kRoxl, kRoxr, kRol, kRor };

// Shifts an operand of Sz bytes by n (0-63) and sets the flags as the 68000 does.
template <int Sz, int Kind>
uint32_t shift(M68kState& s, uint32_t value, uint32_t n) {
    constexpr uint32_t w = Sz * 8;
    // Work is done in 64 bits so that shifting a long operand by its full width of 32, or rotating
    // 33 bits for ROXL, stays defined in C++.
    constexpr uint64_t m = size_mask<Sz>;
    uint64_t v = value & m;
    uint64_t res = v;
    uint32_t carry = 0;  // the last bit shifted out, 0 or 1
    s.flag_v = 0;
    // A zero count, possible only from a register, still sets N and Z and leaves X alone. The
    // rotates through X report X in C; the others clear C.
    if (n == 0) {
        if constexpr (Kind == kRoxl || Kind == kRoxr) {
            s.flag_c = s.flag_x;
        } else {
            s.flag_c = 0;
        }
        set_nz<Sz>(s, static_cast<uint32_t>(v));
        return static_cast<uint32_t>(v);
    }
    if constexpr (Kind == kAsl || Kind == kLsl) {
        if (n <= w) {
            res = (v << n) & m;
            // The last bit out is bit w-n. Byte 0x81 shifted by 1 gives 0x02 with carry 1; at n
            // equal to w it is bit 0, and beyond that carry stays 0.
            carry = static_cast<uint32_t>(v >> (w - n)) & 1;
        } else {
            res = 0;
        }
        if constexpr (Kind == kAsl) {
            // V: the sign bit changed at some point, i.e. the top n+1 bits were not all equal.
            if (n >= w) {
                // By now all operand bits have passed through the sign position with zeros behind
                // them, so any 1 among them means the sign changed.
                s.flag_v = v != 0 ? 0x80 : 0;
            } else {
                // Byte 0x40 with n = 1 gives top = 1 and ones = 3, so V is set; 0xC0 gives top = 3
                // and V stays clear.
                uint64_t top = v >> (w - 1 - n);
                uint64_t ones = (uint64_t{1} << (n + 1)) - 1;
                s.flag_v = (top != 0 && top != ones) ? 0x80 : 0;
            }
        }
        s.flag_x = carry << 8;
    } else if constexpr (Kind == kLsr) {
        if (n <= w) {
            res = v >> n;
            carry = static_cast<uint32_t>(v >> (n - 1)) & 1;
        } else {
            res = 0;
        }
        s.flag_x = carry << 8;
    } else if constexpr (Kind == kAsr) {
        int64_t sv = static_cast<int64_t>(v << (64 - w)) >> (64 - w);
        // Counts past the width act like the width, leaving only copies of the sign. Byte 0x80
        // with n = 20 uses k = 8 and yields 0xFF with carry 1.
        uint32_t k = n < w ? n : w;
        res = static_cast<uint64_t>(sv >> k) & m;
        carry = static_cast<uint32_t>(sv >> (k - 1)) & 1;
        s.flag_x = carry << 8;
    } else if constexpr (Kind == kRol) {
        uint32_t r = n % w;
        res = r ? ((v << r) | (v >> (w - r))) & m : v;
        // ROL and ROR leave X untouched. Carry comes from the result, so it is also right when a
        // nonzero count is a multiple of the width and the value does not move.
        carry = static_cast<uint32_t>(res) & 1;
    } else if constexpr (Kind == kRor) {
        uint32_t r = n % w;
        res = r ? ((v >> r) | (v << (w - r))) & m : v;
        carry = static_cast<uint32_t>(res >> (w - 1)) & 1;
    } else {  // ROXL, ROXR: rotate through X, a (w+1)-bit value
        // X sits just above the operand, and a right rotate is done as a left one by the
        // complement. ROXR.B by 1 of 0x01 with X clear rotates left by 8 to 0x100: result 0, X and
        // C set.
        uint32_t r = n % (w + 1);
        if (Kind == kRoxr && r) r = w + 1 - r;
        uint64_t x = (s.flag_x >> 8) & 1;
        uint64_t all = (x << w) | v;
        uint64_t all_mask = (uint64_t{1} << (w + 1)) - 1;
        if (r) all = ((all << r) | (all >> (w + 1 - r))) & all_mask;
        res = all & m;
        carry = static_cast<uint32_t>(all >> w) & 1;
        s.flag_x = carry << 8;
    }
    s.flag_c = carry << 8;
    set_nz<Sz>(s, static_cast<uint32_t>(res));
    return static_cast<uint32_t>(res);
}

// Register shifts: the count is the immediate 1-8 or Dx modulo 64; 2 cycles per count.
template <int Sz, int Kind>
void op_shift_immediate(M68kCore& c) {
    uint32_t n = reg_x(c);
    if (n == 0) n = 8;
    uint32_t r = reg_y(c);
    write_d<Sz>(c, r, shift<Sz, Kind>(c.state, c.d(r), n));
    // The full count is charged even where a rotate reduces it modulo the width.
    c.cycles_remaining -= 2 * n;
}

template <int Sz, int Kind>
void op_shift_register(M68kCore& c) {
    uint32_t n = c.d(reg_x(c)) & 63;
    uint32_t r = reg_y(c);
    write_d<Sz>(c, r, shift<Sz, Kind>(c.state, c.d(r), n));
    c.cycles_remaining -= 2 * n;
}

template <int Kind, int M>
void op_shift_memory(M68kCore& c) {
    // One Operand serves both the read and the write-back, so the address is set up once. The
    // count is always 1, and the table entry carries the whole cost.
    Operand<2, M> dst(c, reg_y(c));
    dst.write(c, shift<2, Kind>(c.state, dst.read(c), 1));
}

template <int Sz>
Handler pick_register_shift(int kind, bool immediate) {
    switch (kind) {
#define CPU68K_SHIFT_CASE(k) \
    case k:                  \
        return immediate ? &op_shift_immediate<Sz, k> : &op_shift_register<Sz, k>;
        CPU68K_SHIFT_CASE(kAsl)
        CPU68K_SHIFT_CASE(kAsr)
        CPU68K_SHIFT_CASE(kLsl)
        CPU68K_SHIFT_CASE(kLsr)
        CPU68K_SHIFT_CASE(kRoxl)
        CPU68K_SHIFT_CASE(kRoxr)
        CPU68K_SHIFT_CASE(kRol)
        default:
            return immediate ? &op_shift_immediate<Sz, kRor> : &op_shift_register<Sz, kRor>;
#undef CPU68K_SHIFT_CASE
    }
}

Handler pick_memory_shift(int kind, int m) {
    switch (kind) {
        case kAsl:
            // The kind goes where other handlers pass a size, because op_shift_memory is word-only
            // and takes Kind as its first template argument.
            return CPU68K_BY_MODE(op_shift_memory, kAsl, m);
        case kAsr:
            return CPU68K_BY_MODE(op_shift_memory, kAsr, m);
        case kLsl:
            return CPU68K_BY_MODE(op_shift_memory, kLsl, m);
        case kLsr:
            return CPU68K_BY_MODE(op_shift_memory, kLsr, m);
        case kRoxl:
            return CPU68K_BY_MODE(op_shift_memory, kRoxl, m);
        case kRoxr:
            return CPU68K_BY_MODE(op_shift_memory, kRoxr, m);
        case kRol:
            return CPU68K_BY_MODE(op_shift_memory, kRol, m);
        default:
            return CPU68K_BY_MODE(op_shift_memory, kRor, m);
    }
}

}  // namespace

void install_shift_group() {
    for (uint32_t op = 0xE000; op < 0x10000; ++op) {
        uint32_t sf = (op >> 6) & 3;
        bool left = op & 0x100;
        if (sf == 3) {
            // Memory form: 1110 0tt d 11 <ea>, one bit of a word.
            if (op & 0x800) continue;
            int m = ea_mode_of(op);
            if (m < 0 || !ea_memory_alterable(m)) continue;
            int kind = static_cast<int>(((op >> 9) & 3) * 2 + (left ? 0 : 1));
            install(op, pick_memory_shift(kind, m), 8 + ea_cycles(m, 2));
            continue;
        }
        int size = sf == 0 ? 1 : sf == 1 ? 2 : 4;
        // Register forms keep the type in bits 3-4, while the memory form above has it in bits
        // 9-10.
        int kind = static_cast<int>(((op >> 3) & 3) * 2 + (left ? 0 : 1));
        bool immediate = !(op & 0x20);
        Handler h = size == 1   ? pick_register_shift<1>(kind, immediate)
                    : size == 2 ? pick_register_shift<2>(kind, immediate)
                                : pick_register_shift<4>(kind, immediate);
        // This is the cost without the count; the handlers subtract 2 cycles per count at run
        // time.
        install(op, h, size == 4 ? 8 : 6);
    }
}

}  // namespace cpu68k
