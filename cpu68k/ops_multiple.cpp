// MOVEM: register lists to and from memory. The table holds the cost without registers; the
// handler adds 4 per word and 8 per long word moved.
#include <initializer_list>

#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

template <int Sz, int M>
void op_movem_to_memory(M68kCore& c) {
    uint32_t list = c.fetch16();
    if constexpr (M == 4) {
        // Predecrement: bit 0 of the list is A7, stored first, at the highest address. An
        // address register in the list is stored with its value before the instruction.
        uint32_t r = reg_y(c);
        uint32_t address = c.a(r);
        for (int i = 15; i >= 0; --i)
            if (list & (1u << (15 - i))) {
                address -= Sz;
                write_memory<Sz>(c, address, c.state.regs[i]);
            }
        c.a(r) = address;
    } else {
        uint32_t address = ea_address<Sz, M>(c, reg_y(c));
        for (int i = 0; i < 16; ++i)
            if (list & (1u << i)) {
                write_memory<Sz>(c, address, c.state.regs[i]);
                address += Sz;
            }
    }
    c.cycles_remaining -= (Sz == 4 ? 8 : 4) * (bit_count16(list));
}

// Words are sign-extended into whole registers. With (An)+ the register ends at the address
// after the last one read.
template <int Sz, int M>
void op_movem_to_registers(M68kCore& c) {
    uint32_t list = c.fetch16();
    uint32_t address = M == 3 ? c.a(reg_y(c)) : ea_address<Sz, M>(c, reg_y(c));
    for (int i = 0; i < 16; ++i)
        if (list & (1u << i)) {
            c.state.regs[i] = sign_extend<Sz>(read_memory<Sz>(c, address));
            address += Sz;
        }
    if constexpr (M == 3) c.a(reg_y(c)) = address;
    c.cycles_remaining -= (Sz == 4 ? 8 : 4) * (bit_count16(list));
}

}  // namespace

void install_multiple_group() {
    static constexpr uint8_t kToMemory[11] = {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0};
    static constexpr uint8_t kToRegisters[11] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
    for (uint32_t low = 0; low < 64; ++low) {
        int m = ea_mode_of(low);
        if (m < 0 || m > 10) continue;
        for (int size : {2, 4}) {
            uint32_t size_bit = size == 4 ? 0x40 : 0;
            if (kToMemory[m])
                install(0x4880 | size_bit | low, CPU68K_BY_SIZE_MODE(op_movem_to_memory, size, m),
                        kToMemory[m]);
            if (kToRegisters[m])
                install(0x4C80 | size_bit | low, CPU68K_BY_SIZE_MODE(op_movem_to_registers, size, m),
                        kToRegisters[m]);
        }
    }
}

}  // namespace cpu68k
