// A small program with hand-written "translated" handlers of the forms a translator
// emits: per-instruction handlers with a budget test, one fused block with a threshold,
// direct transfers, a table dispatch, a JSR in translated code, an RTS and an NMI routine
// left to the interpreter, and an I/O store handed to the interpreter at a translated PC.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu65/machine_block.h"

namespace cpu65::test {

// 8000 LDX #0 / 8002 LDY #0 / 8004 INX / 8005 BNE 8004 / 8007 INY (hook PC) /
// 8008 JSR 8200 / 800B STY 0500 (I/O) / 800E JMP 8004
// 8200 CLC / 8201 LDA 10 / 8203 ADC #1 / 8205 STA 10 / 8207 RTS
// 8100 INC 20 / 8102 RTI (NMI routine)
inline std::vector<uint8_t> translated_program_image() {
    std::vector<uint8_t> m(0x10000, 0);
    const uint8_t main_code[] = {0xA2, 0x00, 0xA0, 0x00, 0xE8, 0xD0, 0xFD, 0xC8, 0x20,
                                 0x00, 0x82, 0x8C, 0x00, 0x05, 0x4C, 0x04, 0x80};
    const uint8_t sub[] = {0x18, 0xA5, 0x10, 0x69, 0x01, 0x85, 0x10, 0x60};
    const uint8_t nmi[] = {0xE6, 0x20, 0x40};
    for (size_t i = 0; i < sizeof main_code; ++i) m[0x8000 + i] = main_code[i];
    for (size_t i = 0; i < sizeof sub; ++i) m[0x8200 + i] = sub[i];
    for (size_t i = 0; i < sizeof nmi; ++i) m[0x8100 + i] = nmi[i];
    m[0xFFFA] = 0x00;
    m[0xFFFB] = 0x81;
    m[0xFFFC] = 0x00;
    m[0xFFFD] = 0x80;
    return m;
}
inline constexpr uint16_t kProgramHookPc = 0x8007;

template <class Unit>
struct TranslatedProgram {
    using R = typename Unit::Runtime;
    using S = HandlerState;

    static Transfer exit_at(S& s, uint16_t pc) {
        s.block->exit_pc = pc;
        return {&R::cpu65_exit_stub};
    }
    static void set_nz(S& s, uint64_t v) { s.nz = v; }

    static Transfer h8000(S& s) {  // LDX #0
        if (s.budget <= 0) return exit_at(s, 0x8000);
        s.x = 0;
        set_nz(s, 0);
        s.budget -= 2;
        return {h8002};
    }
    static Transfer h8002(S& s) {  // LDY #0
        if (s.budget <= 0) return exit_at(s, 0x8002);
        s.y = 0;
        set_nz(s, 0);
        s.budget -= 2;
        return {h8004};
    }
    static Transfer h8004(S& s) {  // INX
        if (s.budget <= 0) return exit_at(s, 0x8004);
        if (Unit::frame_probe_) Unit::frame_probe_(__builtin_frame_address(0));
        s.x = (s.x + 1) & 0xFF;
        set_nz(s, s.x);
        s.budget -= 2;
        return {h8005};
    }
    static Transfer h8005(S& s) {  // BNE 8004 (same page: 3 cycles taken)
        if (s.budget <= 0) return exit_at(s, 0x8005);
        if ((s.nz & 0xFF) != 0) {
            s.budget -= 3;
            return {h8004};
        }
        s.budget -= 2;
        return {h8007};
    }
    static Transfer h8007(S& s) {  // INY, the hook PC: translated code counts its own passes
        if (s.budget <= 0) return exit_at(s, 0x8007);
        ++Unit::nodes_;
        s.y = (s.y + 1) & 0xFF;
        set_nz(s, s.y);
        s.budget -= 2;
        return {h8008};
    }
    static Transfer h8008(S& s) {  // JSR 8200: pushes 0x800A into page 1 of the block's memory
        if (s.budget <= 0) return exit_at(s, 0x8008);
        uint8_t* mem = s.block->memory;
        mem[0x100 | s.s] = 0x80;
        s.s = (s.s - 1) & 0xFF;
        mem[0x100 | s.s] = 0x0A;
        s.s = (s.s - 1) & 0xFF;
        s.budget -= 6;
        return {h8200};
    }
    // Fused block CLC; LDA 10; ADC #1; STA 10 (10 cycles, threshold 12), then the RTS at
    // 8207 through the table dispatch (its entry is the untranslated-PC stub).
    static Transfer h8200(S& s) {
        if (s.budget <= 12) return h8200_cold(s);
        uint8_t* mem = s.block->memory;
        const uint64_t a = mem[0x10];
        const uint64_t sum = a + 1;  // carry cleared by the CLC
        s.block->v_slot = (a ^ sum) & ~(a ^ 1);
        s.carry = sum;
        s.a = sum & 0xFF;
        set_nz(s, s.a);
        mem[0x10] = static_cast<uint8_t>(s.a);
        s.budget -= 10;
        s.block->exit_pc = 0x8207;
        return {s.block->table_copy[0x8207]};
    }
    static Transfer h8200_cold(S& s) {  // CLC
        if (s.budget <= 0) return exit_at(s, 0x8200);
        s.carry = 0;
        s.budget -= 2;
        return {h8201};
    }
    static Transfer h8201(S& s) {  // LDA 10
        if (s.budget <= 0) return exit_at(s, 0x8201);
        s.a = s.block->memory[0x10];
        set_nz(s, s.a);
        s.budget -= 3;
        return {h8203};
    }
    static Transfer h8203(S& s) {  // ADC #1, binary (the program never sets D)
        if (s.budget <= 0) return exit_at(s, 0x8203);
        const uint64_t sum = s.a + 1 + ((s.carry >> 8) & 1);
        s.block->v_slot = (s.a ^ sum) & ~(s.a ^ 1);
        s.carry = sum;
        s.a = sum & 0xFF;
        set_nz(s, s.a);
        s.budget -= 2;
        return {h8205};
    }
    static Transfer h8205(S& s) {  // STA 10, then dispatch the RTS
        if (s.budget <= 0) return exit_at(s, 0x8205);
        s.block->memory[0x10] = static_cast<uint8_t>(s.a);
        s.budget -= 3;
        s.block->exit_pc = 0x8207;
        return {s.block->table_copy[0x8207]};
    }
    // STY 0500 reaches the I/O range: the interpreter performs it, through the
    // untranslated-PC stub with this PC when budget is left, else through the exit stub.
    static Transfer h800b(S& s) {
        s.block->exit_pc = 0x800B;
        if (s.budget > 0) return {&R::cpu65_untranslated_stub};
        return {&R::cpu65_exit_stub};
    }
    static Transfer h800e(S& s) {  // JMP 8004
        if (s.budget <= 0) return exit_at(s, 0x800E);
        s.budget -= 3;
        return {h8004};
    }

    static void install() {
        Unit::clear_table();
        Unit::table_[0x8000] = h8000;
        Unit::table_[0x8002] = h8002;
        Unit::table_[0x8004] = h8004;
        Unit::table_[0x8005] = h8005;
        Unit::table_[0x8007] = h8007;
        Unit::table_[0x8008] = h8008;
        Unit::table_[0x800B] = h800b;
        Unit::table_[0x800E] = h800e;
        Unit::table_[0x8200] = h8200;
        Unit::table_[0x8201] = h8201;
        Unit::table_[0x8203] = h8203;
        Unit::table_[0x8205] = h8205;
    }
};

}  // namespace cpu65::test
