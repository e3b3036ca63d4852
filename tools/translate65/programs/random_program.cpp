#include "tools/translate65/programs/random_program.h"

#include <random>

#include "tools/translate65/programs/assembler.h"

namespace translate65::programs {
namespace {

// Zero-page layout of the generated programs.
constexpr uint8_t kLoopCounter = 0x10;  // up to four nested loop counters at 0x10-0x13
constexpr uint8_t kTemp = 0x18;
constexpr uint8_t kIrqCount = 0xE0;
constexpr uint8_t kPointers = 0xF0;      // four (zp),Y pointers
constexpr uint8_t kPointerTable = 0xA0;  // eight (zp,X) pointers
constexpr uint8_t kJumpTable = 0xB0;     // eight computed-jump vectors

class Generator {
  public:
    Generator(uint64_t seed, const ProgramMap& map, std::vector<uint8_t>& memory)
        : rng_(seed), as_(memory), rom_first_(map.rom_first), bus_first_(map.bus_first) {}
    // The interrupt routine's address, known once build() has placed it.

    bool build(GeneratedProgram& out, std::string& error) {
        subs_ = 4 + pick(4);
        as_.org(0x8000);
        as_.label("reset");
        as_.op(0x78);        // SEI
        as_.op(0xA2, 0xFF);  // LDX #$FF
        as_.op(0x9A);        // TXS
        as_.op(0xD8);        // CLD
        init_pointers();
        for (int k = 0; k < 8; ++k) {
            const std::string name = "cj_" + std::to_string(k);
            as_.imm_lo(0xA9, name);
            as_.op(0x85, static_cast<uint8_t>(kJumpTable + 2 * k));
            as_.imm_hi(0xA9, name);
            as_.op(0x85, static_cast<uint8_t>(kJumpTable + 2 * k + 1));
        }
        as_.op(0x58);  // CLI
        as_.label("main");
        out.hook = as_.pc();
        as_.op(0xE6, 0x20);  // INC $20, the hook PC
        const int n = 25 + pick(20);
        for (int i = 0; i < n; ++i) statement(0, -1);
        as_.op_label(0x4C, "main");
        for (int k = 0; k < subs_; ++k) {
            as_.label("sub_" + std::to_string(k));
            const int m = 2 + pick(6);
            for (int i = 0; i < m; ++i) statement(1, k);
            as_.op(0x60);
        }
        // Computed-jump targets: a little work, then back to where the jump was made.
        for (int k = 0; k < 8; ++k) {
            as_.label("cj_" + std::to_string(k));
            simple();
            as_.op16(0x6C, kTemp + 2);  // JMP ($001A): the return point stored by the jump site
        }
        as_.label("smod");   // returns one byte past its call: the caller's return address + 1
        as_.op(0x68);        // PLA
        as_.op(0x18);        // CLC
        as_.op(0x69, 0x01);  // ADC #1
        as_.op(0x85, kTemp);
        as_.op(0x68);        // PLA
        as_.op(0x69, 0x00);  // ADC #0
        as_.op(0x48);        // PHA
        as_.op(0xA5, kTemp);
        as_.op(0x48);
        as_.op(0x60);  // RTS
        as_.label("irq");
        out.irq = as_.pc();
        as_.op(0x48);             // PHA
        as_.op(0x8A);             // TXA
        as_.op(0x48);             // PHA
        as_.op16(0xAD, bus_first_);  // LDA from the bus side: acknowledges the tick
        as_.op(0xE6, kIrqCount);  // INC $E0
        as_.op(0xA5, kIrqCount);
        as_.op16(0x8D, static_cast<uint16_t>(bus_first_ + 1));  // STA to the bus side
        as_.op(0x68);
        as_.op(0xAA);
        as_.op(0x68);
        as_.op(0x40);  // RTI
        return as_.resolve(error);
    }

  private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    uint8_t byte() { return static_cast<uint8_t>(rng_()); }

    void init_pointers() {
        const uint16_t ptrs[4] = {0x0300, static_cast<uint16_t>(bus_first_ - 0x40), static_cast<uint16_t>(rom_first_ - 0x40), 0x9000};
        for (int k = 0; k < 4; ++k) {
            as_.op(0xA9, static_cast<uint8_t>(ptrs[k]));
            as_.op(0x85, static_cast<uint8_t>(kPointers + 2 * k));
            as_.op(0xA9, static_cast<uint8_t>(ptrs[k] >> 8));
            as_.op(0x85, static_cast<uint8_t>(kPointers + 2 * k + 1));
        }
        const uint16_t table[8] = {0x0500,
                                   0x0600,
                                   static_cast<uint16_t>(bus_first_ + 0x10),
                                   static_cast<uint16_t>(bus_first_ + 0x20),
                                   0x9000,
                                   static_cast<uint16_t>(bus_first_ - 1),
                                   0x0E00,
                                   static_cast<uint16_t>(rom_first_ - 1)};
        for (int k = 0; k < 8; ++k) {
            as_.op(0xA9, static_cast<uint8_t>(table[k]));
            as_.op(0x85, static_cast<uint8_t>(kPointerTable + 2 * k));
            as_.op(0xA9, static_cast<uint8_t>(table[k] >> 8));
            as_.op(0x85, static_cast<uint8_t>(kPointerTable + 2 * k + 1));
        }
    }

    uint8_t zp_data() { return static_cast<uint8_t>(0x20 + pick(0x60)); }
    uint16_t ram_abs() { return static_cast<uint16_t>(0x0200 + pick(0x0D00)); }

    // One instruction (or a short fixed sequence) that leaves control where it was.
    void simple() {
        static const uint8_t alu[] = {0x09, 0x29, 0x49, 0x69,
                                      0xE9, 0xC9, 0xA9};  // ORA AND EOR ADC SBC CMP LDA #
        const uint8_t base = static_cast<uint8_t>(alu[pick(7)] - 0x09);
        switch (pick(24)) {
            case 0:
                as_.op(static_cast<uint8_t>(base + 0x09), byte());
                break;  // #
            case 1:
                as_.op(static_cast<uint8_t>(base + 0x05), zp_data());
                break;  // zp
            case 2:
                as_.op(static_cast<uint8_t>(base + 0x15), byte());
                break;  // zp,X
            case 3:
                as_.op16(static_cast<uint8_t>(base + 0x0D), ram_abs());
                break;  // abs RAM
            case 4:
                as_.op16(static_cast<uint8_t>(base + 0x1D), static_cast<uint16_t>(0x0200 + pick(0x0B00)));
                break;
            case 5:
                as_.op16(static_cast<uint8_t>(base + 0x19), static_cast<uint16_t>(bus_first_ - 0x80 + pick(0x60)));
                break;  // window on I/O
            case 6:
                as_.op16(static_cast<uint8_t>(base + 0x1D),
                         static_cast<uint16_t>(rom_first_ - 0x80 + pick(0x70)));
                break;  // window on ROM
            case 7:
                as_.op16(static_cast<uint8_t>(base + 0x0D), static_cast<uint16_t>(bus_first_ + pick(0x100)));
                break;  // I/O
            case 8:
                as_.op(static_cast<uint8_t>(base + 0x11), static_cast<uint8_t>(kPointers + 2 * pick(4)));
                break;  // (zp),Y
            case 9:
                as_.op(0xA2, static_cast<uint8_t>(2 * pick(8)));  // LDX #even
                as_.op(static_cast<uint8_t>(base + 0x01), kPointerTable);
                break;
            case 10: {  // stores
                static const uint8_t st[] = {0x85, 0x86, 0x84};
                as_.op(st[pick(3)], zp_data());
                break;
            }
            case 11: {
                const uint16_t targets[] = {ram_abs(), static_cast<uint16_t>(bus_first_ + pick(0x100)), 0xC123,
                                            static_cast<uint16_t>(0x1800 + pick(0x100))};
                static const uint8_t st[] = {0x8D, 0x8E, 0x8C, 0x9C};
                as_.op16(st[pick(4)], targets[pick(4)]);
                break;
            }
            case 12: {
                const uint16_t bases[] = {static_cast<uint16_t>(0x0200 + pick(0x0B00)),
                                          static_cast<uint16_t>(bus_first_ - 0x80 + pick(0x70)),
                                          static_cast<uint16_t>(rom_first_ - 0x80 + pick(0x70))};
                static const uint8_t st[] = {0x9D, 0x99, 0x9E};
                as_.op16(st[pick(3)], bases[pick(3)]);
                break;
            }
            case 13:
                if (pick(2))
                    as_.op(0x91, static_cast<uint8_t>(kPointers + 2 * pick(4)));  // STA (zp),Y
                else {
                    as_.op(0xA2, static_cast<uint8_t>(2 * pick(8)));
                    as_.op(0x81, kPointerTable);  // STA (zp,X)
                }
                break;
            case 14: {  // read-modify-write
                static const uint8_t rmw[] = {0xE6, 0xC6, 0x06, 0x46, 0x26, 0x66};
                const uint8_t op = rmw[pick(6)];
                switch (pick(4)) {
                    case 0:
                        as_.op(op, zp_data());
                        break;
                    case 1:
                        as_.op16(static_cast<uint8_t>(op + 0x08), ram_abs());
                        break;
                    case 2:
                        as_.op16(static_cast<uint8_t>(op + 0x18),
                                 static_cast<uint16_t>(0x0200 + pick(0x0B00)));
                        break;
                    default:
                        as_.op(static_cast<uint8_t>(op + 0x04));
                        break;  // ASL/LSR/ROL/ROR A (INC and DEC give NOP, DEX)
                }
                break;
            }
            case 15: {
                static const uint8_t imp[] = {0x18, 0x38, 0xB8, 0xAA, 0x8A, 0xA8, 0x98, 0xE8, 0xCA,
                                              0xC8, 0x88, 0x0A, 0x4A, 0x2A, 0x6A, 0x1A, 0x3A, 0xEA};
                as_.op(imp[pick(18)]);
                break;
            }
            case 16:
                if (pick(2))
                    as_.op(0x24, zp_data());
                else
                    as_.op16(0x2C, pick(2) ? ram_abs() : static_cast<uint16_t>(bus_first_ + pick(0x100)));
                break;
            case 17:  // decimal arithmetic
                as_.op(0xF8);
                as_.op(pick(2) ? 0x18 : 0x38);
                as_.op(0xA5, zp_data());
                as_.op(pick(2) ? 0x69 : 0xE9, byte());
                as_.op(pick(2) ? 0x65 : 0xF5, zp_data());
                as_.op(0x85, zp_data());
                as_.op(0xD8);
                break;
            case 18:
                as_.op(0x48);
                as_.op(0xA9, byte());
                as_.op(0x68);
                break;  // PHA ... PLA
            case 19:
                as_.op(0x08);
                as_.op(0x78);
                as_.op(0xE6, zp_data());
                as_.op(0x28);
                break;  // PHP SEI ... PLP
            case 20: {  // 65C02 forms
                switch (pick(7)) {
                    case 0:
                        as_.op(0x64, zp_data());
                        break;  // STZ zp
                    case 1:
                        as_.op(0x04, zp_data());
                        break;  // TSB zp
                    case 2:
                        as_.op(0x14, zp_data());
                        break;  // TRB zp
                    case 3:
                        as_.op(0x89, byte());
                        break;  // BIT #
                    case 4:
                        as_.op(0xB2, static_cast<uint8_t>(kPointers + 2 * pick(4)));
                        break;  // LDA (zp)
                    case 5:
                        as_.op(0xDA);
                        as_.op(0x5A);
                        as_.op(0xFA);
                        as_.op(0x7A);
                        break;  // PHX PHY PLX PLY
                    default:
                        as_.op(static_cast<uint8_t>(0x07 + 0x10 * pick(16)), zp_data());
                        break;  // RMB/SMB
                }
                break;
            }
            case 21:  // a pointer moved between RAM, the I/O port and ROM
                as_.op(0xA9, static_cast<uint8_t>(
                                 std::vector<int>{0x03, (bus_first_ >> 8) - 1, bus_first_ >> 8, (rom_first_ >> 8) - 1, 0x90}[pick(5)]));
                as_.op(0x85, static_cast<uint8_t>(kPointers + 2 * pick(4) + 1));
                break;
            case 22:
                as_.op(pick(2) ? 0xA0 : 0xA2, byte());
                break;  // LDY/LDX #
            default:
                if (pick(3) == 0)
                    as_.op16(0xFE, static_cast<uint16_t>(bus_first_ - 0x80));  // INC abs,X across RAM and bus: interpreted
                else
                    as_.op(0xA4, zp_data());
                break;
        }
    }

    void statement(int depth, int sub) {
        switch (pick(depth == 0 ? 10 : 8)) {
            case 0:
            case 1:
            case 2:
                simple();
                break;
            case 3: {  // counted loop
                if (loop_depth_ >= 3) {
                    simple();
                    break;
                }
                const uint8_t counter = static_cast<uint8_t>(kLoopCounter + loop_depth_);
                ++loop_depth_;
                const std::string top = as_.fresh("loop");
                as_.op(0xA9, static_cast<uint8_t>(1 + pick(12)));
                as_.op(0x85, counter);
                as_.label(top);
                const int k = 1 + pick(3);
                for (int i = 0; i < k; ++i) simple();
                as_.op(0xC6, counter);
                as_.branch(0xD0, top);
                --loop_depth_;
                break;
            }
            case 4: {  // forward conditional skip
                const std::string skip = as_.fresh("skip");
                as_.op(0xC9, byte());
                static const uint8_t br[] = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0};
                if (pick(6) == 0)
                    as_.bit_branch(static_cast<uint8_t>(0x0F + 0x10 * pick(16)), zp_data(), skip);
                else if (pick(8) == 0)
                    as_.branch(0x80, skip);  // BRA
                else
                    as_.branch(br[pick(8)], skip);
                const int k = 1 + pick(3);
                for (int i = 0; i < k; ++i) simple();
                as_.label(skip);
                break;
            }
            case 5: {  // call a later subroutine (no recursion)
                const int first = sub + 1;
                if (first >= subs_) {
                    simple();
                    break;
                }
                as_.op_label(0x20, "sub_" + std::to_string(first + pick(subs_ - first)));
                break;
            }
            case 6: {  // computed jump: JMP (vector) with the return point in kTemp+2
                const std::string back = as_.fresh("back");
                as_.imm_lo(0xA9, back);
                as_.op(0x85, kTemp + 2);
                as_.imm_hi(0xA9, back);
                as_.op(0x85, kTemp + 3);
                as_.op16(0x6C, static_cast<uint16_t>(kJumpTable + 2 * pick(8)));
                as_.label(back);
                break;
            }
            case 7: {  // self-modified return address, or a return through a pushed address
                if (pick(2)) {
                    as_.op_label(0x20, "smod");
                    as_.op(0xEA);  // skipped: smod returns one byte further
                } else {
                    const std::string back = as_.fresh("rts");
                    as_.imm_hi(0xA9, back, -1);
                    as_.op(0x48);
                    as_.imm_lo(0xA9, back, -1);
                    as_.op(0x48);
                    as_.op(0x60);
                    as_.label(back);
                }
                break;
            }
            case 8: {  // busy wait for the next interrupt (I is clear in the main loop)
                const std::string wait = as_.fresh("wait");
                as_.op(0xA5, kIrqCount);
                as_.label(wait);
                as_.op(0xC5, kIrqCount);
                as_.branch(0xF0, wait);
                break;
            }
            default: {  // CLI/SEI pair around some work
                as_.op(0x78);
                simple();
                as_.op(0x58);
                break;
            }
        }
    }

    std::mt19937_64 rng_;
    Assembler as_;
    uint16_t rom_first_;  // the bus side ends just below: windows and pointers straddle this edge
    uint16_t bus_first_;  // the bus side begins here, RAM ends just below (the same for this edge)
    int subs_ = 0;
    int loop_depth_ = 0;
};

}  // namespace

bool make_random_program(uint64_t seed, GeneratedProgram& out, std::string& error) {
    return make_random_program(seed, ProgramMap{}, out, error);
}

bool make_random_program(uint64_t seed, const ProgramMap& map, GeneratedProgram& out, std::string& error) {
    std::vector<uint8_t> memory(0x10000, 0xEA);
    Generator g(seed, map, memory);
    if (!g.build(out, error)) return false;
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0x80;
    memory[0xFFFE] = static_cast<uint8_t>(out.irq);
    memory[0xFFFF] = static_cast<uint8_t>(out.irq >> 8);
    out.rom.assign(memory.begin() + 0x8000, memory.end());
    return true;
}

bool make_example_program(GeneratedProgram& out, std::string& error) {
    std::vector<uint8_t> memory(0x10000, 0xEA);
    Assembler as(memory);
    // Main loop: vary the inputs and run each example.
    as.org(0x8000);
    as.op(0xA2, 0xFF);
    as.op(0x9A);  // TXS
    as.op(0x58);  // CLI
    as.label("main");
    as.op(0xE6, 0xCA);  // INC $CA
    as.op(0xE6, 0xCD);  // INC $CD
    as.op(0xA6, 0xCA);  // LDX $CA
    as.op16(0x20, 0xA848);
    as.op(0xA6, 0xCD);
    as.op16(0x20, 0x8605);
    as.op16(0x20, 0x812C);
    as.op16(0xEE, 0x0FC1);  // INC $0FC1
    as.op16(0x20, 0x851D);
    as.op_label(0x4C, "main");
    // 0x8605: STA $0BFD,X; DEX; BPL $8605; then RTS at 0x860B.
    as.org(0x8605);
    as.op16(0x9D, 0x0BFD);
    as.op(0xCA);
    as.op(0x10, 0xFA);
    as.op(0x60);
    // 0x812C: BIT $0FC0; BPL $812C; RTS.
    as.org(0x812C);
    as.op16(0x2C, 0x0FC0);
    as.op(0x10, 0xFB);
    as.op(0x60);
    // 0x851D: LDA $0DDD; LDY $0DDC; JSR $85B2; JMP $FF46.
    as.org(0x851D);
    as.op16(0xAD, 0x0DDD);
    as.op16(0xAC, 0x0DDC);
    as.op16(0x20, 0x85B2);
    as.op16(0x4C, 0xFF46);
    as.org(0x85B2);
    as.op16(0xAE, 0x0FC1);  // LDX $0FC1
    as.op16(0x9D, 0x0FC2);  // STA $0FC2,X
    as.op(0xE8);
    as.op(0x98);
    as.op16(0x9D, 0x0FC2);
    as.op(0xE8);
    as.op16(0x8E, 0x0FC1);  // STX $0FC1
    as.op(0x60);
    as.org(0xFF46);
    as.op(0x60);
    // 0xA848: INC $BE,X; JMP $A89E / 0xA89E: LDA $CA; CMP #$7F; BEQ $A84D; JMP $A910 /
    // 0xA910: LDX $CD; LDA $0A0A,X; BEQ $A91D / 0xA917: JSR $A950; NOP x3 /
    // 0xA91D (hook): ten instructions to STA $CB, RTS at 0xA932.
    as.org(0xA848);
    as.op(0xF6, 0xBE);
    as.op16(0x4C, 0xA89E);
    as.op(0x60);  // 0xA84D
    as.org(0xA89E);
    as.op(0xA5, 0xCA);
    as.op(0xC9, 0x7F);
    as.op(0xF0, 0xA9);  // BEQ $A84D
    as.op16(0x4C, 0xA910);
    as.org(0xA910);
    as.op(0xA6, 0xCD);
    as.op16(0xBD, 0x0A0A);
    as.op(0xF0, 0x06);  // BEQ $A91D
    as.op16(0x20, 0xA950);
    as.op(0xEA);
    as.op(0xEA);
    as.op(0xEA);
    as.op(0xA6, 0xC8);      // 0xA91D LDX $C8
    as.op(0xA5, 0xC9);      // LDA $C9
    as.op(0x95, 0x80);      // STA $80,X
    as.op(0x29, 0x77);      // AND #$77
    as.op(0x95, 0x81);      // STA $81,X
    as.op16(0x9D, 0x0A00);  // STA $0A00,X
    as.op(0xA5, 0xC9);      // LDA $C9
    as.op(0x29, 0x0F);      // AND #$0F
    as.op(0x05, 0xCC);      // ORA $CC
    as.op(0x85, 0xCB);      // STA $CB
    as.op(0x60);            // 0xA932 RTS
    as.org(0xA950);
    as.op(0x60);
    // Interrupt routine: acknowledge, flip bit 7 of 0x0FC0 (the busy wait's flag), return.
    as.org(0x8F00);
    as.label("irq");
    as.op(0x48);
    as.op16(0xAD, 0x1000);
    as.op16(0xAD, 0x0FC0);
    as.op(0x49, 0x80);
    as.op16(0x8D, 0x0FC0);
    as.op(0x68);
    as.op(0x40);
    if (!as.resolve(error)) return false;
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0x80;
    memory[0xFFFE] = 0x00;
    memory[0xFFFF] = 0x8F;
    out.hook = 0xA91D;
    out.irq = 0x8F00;
    out.rom.assign(memory.begin() + 0x8000, memory.end());
    return true;
}

}  // namespace translate65::programs
