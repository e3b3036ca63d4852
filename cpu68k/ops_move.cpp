// Data movement: MOVE, MOVEA, MOVEQ, LEA, PEA, EXG, SWAP, EXT, LINK, UNLK.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// MOVE with the destination mode fixed at compile time as well.
template <int Sz, int Src, int Dst>
void op_move(M68kCore& c) {
    // The source is read in full before the destination is worked out, because its extension words
    // come first in the instruction stream and a source (An)+ must have stepped An before the
    // destination uses it.
    uint32_t value = read_ea<Sz, Src>(c, reg_y(c));
    set_logic_flags<Sz>(c.state, value);
    write_ea<Sz, Dst>(c, reg_x(c), value);
}

template <int Sz, int M>
void op_movea(M68kCore& c) {
    // MOVEA sets no flags, and a word source fills the whole register: 0x8000 arrives in An as
    // 0xFFFF8000.
    c.a(reg_x(c)) = sign_extend<Sz>(read_ea<Sz, M>(c, reg_y(c)));
}

void op_moveq(M68kCore& c) {
    // The operand is the low byte of the opcode itself, so no extension word is fetched: 0x72FF
    // puts 0xFFFFFFFF in D1.
    uint32_t value = sign_extend<1>(c.state.ir);
    c.d(reg_x(c)) = value;
    set_logic_flags<4>(c.state, value);
}

template <int Sz, int M>
void op_lea(M68kCore& c) {
    c.a(reg_x(c)) = ea_address<4, M>(c, reg_y(c));
}

template <int Sz, int M>
void op_pea(M68kCore& c) {
    // The address is computed before the push moves A7, so PEA (A7) stores the stack pointer as it
    // was before the instruction.
    uint32_t address = ea_address<4, M>(c, reg_y(c));
    c.push32(address);
}

void op_exg_dd(M68kCore& c) {
    uint32_t t = c.d(reg_x(c));
    c.d(reg_x(c)) = c.d(reg_y(c));
    c.d(reg_y(c)) = t;
}
void op_exg_aa(M68kCore& c) {
    uint32_t t = c.a(reg_x(c));
    c.a(reg_x(c)) = c.a(reg_y(c));
    c.a(reg_y(c)) = t;
}
void op_exg_da(M68kCore& c) {
    uint32_t t = c.d(reg_x(c));
    c.d(reg_x(c)) = c.a(reg_y(c));
    c.a(reg_y(c)) = t;
}

void op_swap(M68kCore& c) {
    uint32_t& r = c.d(reg_y(c));
    // 0x12345678 becomes 0x56781234; N and Z then describe all 32 bits, not one half.
    r = (r << 16) | (r >> 16);
    set_logic_flags<4>(c.state, r);
}

void op_ext_w(M68kCore& c) {
    uint32_t& r = c.d(reg_y(c));
    // The upper word has to survive: 0x12340080 becomes 0x1234FF80, and the flags look at the low
    // word alone.
    r = (r & 0xFFFF0000) | (sign_extend<1>(r) & 0xFFFF);
    set_logic_flags<2>(c.state, r);
}
void op_ext_l(M68kCore& c) {
    uint32_t& r = c.d(reg_y(c));
    r = sign_extend<2>(r);
    set_logic_flags<4>(c.state, r);
}

void op_link(M68kCore& c) {
    uint32_t r = reg_y(c);
    // The old An must be saved before it becomes the frame pointer. With A7 at 0x8000, LINK A6,#-8
    // stores A6 at 0x7FFC, sets A6 to 0x7FFC and leaves A7 at 0x7FF4.
    c.push32(c.a(r));
    c.a(r) = c.a(7);
    c.a(7) += sign_extend<2>(c.fetch16());
}

void op_unlk(M68kCore& c) {
    uint32_t r = reg_y(c);
    c.a(7) = c.a(r);
    // The popped value is written after the pop has advanced A7, so for UNLK A7 the value from the
    // stack wins over the increment.
    uint32_t value = c.pop32();
    c.a(r) = value;
}

// Destination write time of MOVE: -(An) costs no more than (An).
uint32_t move_dest_cycles(int mode, int size) {
    return mode == 4 ? ea_cycles(2, size) : ea_cycles(mode, size);
}

template <int Sz, int Src>
Handler pick_move(int dst) {
    // Mode 1 has no case because install_move_group sends it to op_movea; the default stands for
    // mode 8, as the caller lets through data-alterable modes only.
    switch (dst) {
        case 0:
            return &op_move<Sz, Src, 0>;
        case 2:
            return &op_move<Sz, Src, 2>;
        case 3:
            return &op_move<Sz, Src, 3>;
        case 4:
            return &op_move<Sz, Src, 4>;
        case 5:
            return &op_move<Sz, Src, 5>;
        case 6:
            return &op_move<Sz, Src, 6>;
        case 7:
            return &op_move<Sz, Src, 7>;
        default:
            return &op_move<Sz, Src, 8>;
    }
}

template <int Sz>
Handler pick_move(int src, int dst) {
    switch (src) {
        case 0:
            return pick_move<Sz, 0>(dst);
        case 1:
            return pick_move<Sz, 1>(dst);
        case 2:
            return pick_move<Sz, 2>(dst);
        case 3:
            return pick_move<Sz, 3>(dst);
        case 4:
            return pick_move<Sz, 4>(dst);
        case 5:
            return pick_move<Sz, 5>(dst);
        case 6:
            return pick_move<Sz, 6>(dst);
        case 7:
            return pick_move<Sz, 7>(dst);
        case 8:
            return pick_move<Sz, 8>(dst);
        case 9:
            return pick_move<Sz, 9>(dst);
        case 10:
            return pick_move<Sz, 10>(dst);
        default:
            return pick_move<Sz, 11>(dst);
    }
}

}  // namespace

void install_move_group() {
    // MOVE and MOVEA: 00ss DDDd ddmm mrrr, size field 1 byte, 3 word, 2 long.
    static constexpr int kSizes[4] = {0, 1, 4, 2};
    for (uint32_t op = 0x1000; op < 0x4000; ++op) {
        // Opcodes here run from 0x1000 to 0x3FFF, so the index is 1 to 3 and the 0 in the first
        // slot is never read.
        int size = kSizes[op >> 12];
        int src = ea_mode_of(op);
        // The destination field has its halves the other way round from the source: mode in bits
        // 6-8, register in bits 9-11. For 0x13C0 that gives mode 7, register 1, an absolute long
        // address.
        int dst = ea_mode_index((op >> 6) & 7, (op >> 9) & 7);
        // Skipped encodings keep the op_illegal entry that build_tables stored beforehand.
        if (src < 0 || dst < 0) continue;
        if (size == 1 && src == 1) continue;  // no byte access to An
        if (dst == 1) {
            if (size == 1) continue;
            install(op, CPU68K_BY_SIZE_MODE(op_movea, size, src), 4 + ea_cycles(src, size));
            continue;
        }
        if (!ea_data_alterable(dst)) continue;
        Handler h = size == 1   ? pick_move<1>(src, dst)
                    : size == 2 ? pick_move<2>(src, dst)
                                : pick_move<4>(src, dst);
        install(op, h, 4 + ea_cycles(src, size) + move_dest_cycles(dst, size));
    }

    for (uint32_t op = 0x7000; op < 0x8000; ++op)
        if (!(op & 0x100)) install(op, op_moveq, 4);

    // LEA 0100 rrr1 11mm mrrr and PEA 0100 1000 01mm mrrr on control modes.
    static constexpr uint8_t kLea[11] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
    // Each nonzero cost is the LEA cost plus 8 for pushing the long word.
    static constexpr uint8_t kPea[11] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};
    for (uint32_t low = 0; low < 64; ++low) {
        int m = ea_mode_of(low);
        // The control test also keeps immediate mode 11 from indexing past these 11-entry tables.
        if (m < 0 || !ea_control(m)) continue;
        for (uint32_t r = 0; r < 8; ++r)
            install(0x41C0 | (r << 9) | low, CPU68K_BY_MODE(op_lea, 4, m), kLea[m]);
        install(0x4840 | low, CPU68K_BY_MODE(op_pea, 4, m), kPea[m]);
    }

    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t y = 0; y < 8; ++y) {
            install(0xC140 | (x << 9) | y, op_exg_dd, 6);
            install(0xC148 | (x << 9) | y, op_exg_aa, 6);
            install(0xC188 | (x << 9) | y, op_exg_da, 6);
        }

    for (uint32_t r = 0; r < 8; ++r) {
        // SWAP shares the base 0x4840 with PEA; it takes the data register slots, which the
        // control test above left free.
        install(0x4840 | r, op_swap, 4);
        install(0x4880 | r, op_ext_w, 4);
        install(0x48C0 | r, op_ext_l, 4);
        install(0x4E50 | r, op_link, 16);
        install(0x4E58 | r, op_unlk, 12);
    }
}

}  // namespace cpu68k
