#include <cstdio>

#include "tools/translate65/programs/assembler.h"
#include "tools/translate65/programs/random_program.h"

namespace translate65::programs {
namespace {

std::string range(uint16_t first, uint16_t end) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%04X-0x%04X", first, end - 1);
    return buf;
}

}  // namespace

bool make_first_generation_examples(GeneratedProgram& out, std::string& ranges, std::string& error) {
    std::vector<uint8_t> memory(0x10000, 0xEA);
    Assembler as(memory);
    // Main loop at 0x8000: vary the inputs (X runs through every value, so CMP $0343,X both
    // crosses its page and not), then call each example.
    as.org(0x8000);
    as.op(0xA2, 0xFF);
    as.op(0x9A);  // TXS
    as.op(0xD8);  // CLD
    as.label("main");
    out.hook = 0xB6A8;
    as.op16(0xEE, 0x1E00);  // INC $1E00
    as.op16(0xAE, 0x1E00);  // LDX $1E00
    as.op16(0xAD, 0x1E01);  // LDA $1E01
    as.op16(0x20, 0x83EA);
    as.op16(0xAC, 0x1E00);  // LDY $1E00
    as.op16(0x20, 0xB690);
    as.op16(0x20, 0x9000);
    as.op16(0xEE, 0x1E01);  // INC $1E01
    as.op_label(0x4C, "main");
    const uint16_t main_end = as.pc();

    // 0x83EA: CMP $0343,X; BNE $83FA; LDA $36; CLC; ADC #$0A; STA $36; BCC $83FA; INC $35 /
    // 0x83FA: LDA $1C; BEQ $8409 (another page); INC $1D; INC $1C; LDA $1C; RTS /
    // 0x8409: LDA #0; BEQ $8407 (RTS). 0x83F8 is a block head: the branch at 0x8405, which
    // never runs, names it.
    as.org(0x83EA);
    as.op16(0xDD, 0x0343);
    as.op(0xD0, 0x0B);
    as.op(0xA5, 0x36);
    as.op(0x18);
    as.op(0x69, 0x0A);
    as.op(0x85, 0x36);
    as.op(0x90, 0x02);
    as.op(0xE6, 0x35);  // 0x83F8
    as.op(0xA5, 0x1C);  // 0x83FA
    as.op(0xF0, 0x0B);  // BEQ $8409
    as.op(0xE6, 0x1D);  // 0x83FE INC $1D
    as.op(0xE6, 0x1C);  // 0x8400 INC $1C
    as.op(0xA5, 0x1C);  // 0x8402 LDA $1C
    as.op(0x60);        // 0x8404 RTS
    as.op(0xD0, 0xF1);  // 0x8405 BNE $83F8
    as.op(0x60);        // 0x8407 RTS
    as.op(0xEA);        // 0x8408
    as.op(0xA9, 0x00);  // 0x8409 LDA #0
    as.op(0xF0, 0xFA);  // BEQ $8407
    const uint16_t ex1_end = as.pc();

    // NMI routine: one bus read, a count, back through the table copy.
    as.org(0x8F00);
    as.op(0x48);            // PHA
    as.op16(0xAD, 0x2000);  // LDA $2000
    as.op16(0xEE, 0x1F00);  // INC $1F00
    as.op(0x68);            // PLA
    as.op(0x40);            // RTI
    const uint16_t nmi_end = as.pc();

    // 0x9000: STA (zp),Y to 0x2000+ (handed back), LDA (zp),Y from 0x4000+ (stays), a decimal
    // ADC (zp),Y across a page, BIT $C74F, an indexed bus read.
    as.org(0x9000);
    as.op(0xA9, 0x00);
    as.op(0x85, 0xE0);
    as.op(0xA9, 0x20);
    as.op(0x85, 0xE1);  // ($E0) = 0x2000
    as.op(0x98);        // TYA
    as.op(0x29, 0x03);  // AND #3
    as.op(0xA8);        // TAY
    as.op16(0xAD, 0x1E01);
    as.op(0x91, 0xE0);  // 0x900F STA ($E0),Y
    as.op(0xA9, 0x00);
    as.op(0x85, 0xE2);
    as.op(0xA9, 0x40);
    as.op(0x85, 0xE3);  // ($E2) = 0x4000
    as.op(0xB1, 0xE2);  // 0x9019 LDA ($E2),Y
    as.op(0x85, 0xE6);
    as.op(0xA9, 0xFE);
    as.op(0x85, 0xE4);
    as.op(0xA9, 0x1E);
    as.op(0x85, 0xE5);  // ($E4) = 0x1EFE
    as.op(0xA0, 0x03);  // LDY #3
    as.op(0xF8);        // SED
    as.op(0x18);        // CLC
    as.op(0xA5, 0xE7);  // LDA $E7
    as.op(0x71, 0xE4);  // 0x902B ADC ($E4),Y: 0x1F01, across the page
    as.op(0x85, 0xE7);
    as.op(0xD8);            // CLD
    as.op16(0x2C, 0xC74F);  // BIT $C74F
    as.op16(0xB9, 0x2001);  // LDA $2001,Y
    as.op(0x60);
    const uint16_t ex2_end = as.pc();

    // 0xB690: twelve instructions, 48 base cycles, the hook at 0xB6A8 (STA $0415,Y).
    as.org(0xB690);
    as.op16(0xAD, 0x1E40);
    as.op16(0x8D, 0x1E41);
    as.op16(0xAD, 0x1E42);
    as.op16(0x8D, 0x1E43);
    as.op16(0xAD, 0x1E44);
    as.op16(0x9D, 0x1E45);  // STA $1E45,X
    as.op16(0xAD, 0x1E46);
    as.op16(0xB9, 0x0415);  // LDA $0415,Y
    as.op16(0x99, 0x0415);  // 0xB6A8 STA $0415,Y
    as.op(0xA9, 0x00);
    as.op(0xEA);
    as.op(0x60);  // 0xB6AE RTS
    const uint16_t node_end = as.pc();

    memory[0xC74F] = 0x40;
    if (!as.resolve(error)) return false;
    memory[0xFFFA] = 0x00;
    memory[0xFFFB] = 0x8F;
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0x80;
    memory[0xFFFE] = 0x00;
    memory[0xFFFF] = 0x8F;
    out.irq = 0x8F00;
    out.rom.assign(memory.begin() + 0x8000, memory.end());
    ranges = range(0x8000, main_end) + " " + range(0x83EA, ex1_end) + " " + range(0x8F00, nmi_end) + " " +
             range(0x9000, ex2_end) + " " + range(0xB690, node_end);
    return true;
}

}  // namespace translate65::programs
