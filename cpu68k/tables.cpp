// The process-wide tables: handler and cost per opcode, cost per exception vector.
#include "cpu68k/decode.h"

namespace cpu68k {

Handler instruction_table[65536];
uint8_t instruction_cycles[65536];
uint8_t exception_cycles[256];

namespace {

void build_exception_cycles() {
    for (auto& c : exception_cycles) c = 4;
    exception_cycles[0] = 40;                                 // reset
    exception_cycles[2] = 50;                                 // bus error
    exception_cycles[3] = 50;                                 // address error
    exception_cycles[4] = 34;                                 // illegal instruction
    exception_cycles[5] = 38;                                 // zero divide
    exception_cycles[6] = 40;                                 // CHK
    for (int v = 7; v <= 11; ++v) exception_cycles[v] = 34;   // TRAPV, privilege, trace, line A, line F
    exception_cycles[15] = 44;                                // uninitialised interrupt
    for (int v = 24; v <= 31; ++v) exception_cycles[v] = 44;  // spurious and autovectors
    for (int v = 32; v <= 47; ++v) exception_cycles[v] = 34;  // TRAP #0-#15
}

}  // namespace

void build_tables() {
    for (uint32_t op = 0; op < 65536; ++op) install(op, op_illegal, 4);
    install_move_group();
    install_arith_group();
    install_logic_group();
    install_shift_group();
    install_bit_group();
    install_bcd_group();
    install_flow_group();
    install_system_group();
    install_muldiv_group();
    install_multiple_group();
    build_exception_cycles();
}

}  // namespace cpu68k
