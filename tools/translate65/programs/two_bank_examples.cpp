// The worked examples of the two-bank translation at their own addresses, in a program of two
// 32 KB banks sharing the ROM window 0x8000-0xFFFF: the reset at 0xF3E1 and the IRQ routine at
// 0xFBF3 (through a RAM vector that holds an RTS until the program patches it with a JMP) in
// bank 0, an IRQ routine of its own at 0x802C in bank 1, and a main loop that calls each
// example once per round, bank 1 among them through a trampoline in RAM.
#include "tools/translate65/programs/assembler.h"
#include "tools/translate65/programs/random_program.h"

namespace translate65::programs {
namespace {

// Zero page and RAM of the program.
constexpr uint8_t kRounds = 0x20;      // 16-bit round counter, low byte first
constexpr uint8_t kChecksum = 0x2A;    // bank 1's step selector
constexpr uint8_t kBank1Ticks = 0x2B;  // 16-bit count of IRQs entered in bank 1
constexpr uint8_t kHookByte = 0x8F;    // read by the instruction at the hook PC
constexpr uint16_t kRamCode = 0x1F00;
constexpr uint16_t kIrqVector = 0x1F8D;   // bank 0's IRQ routine calls here
constexpr uint16_t kIrqVector1 = 0x1F90;  // bank 1's
constexpr uint16_t kLatch = 0x6600;       // bits 0-1: the ROM bank

// The RAM code, copied to kRamCode at start-up: the trampoline that calls bank 1's routine
// at 0x8100 between two bank switches, then bank 1's IRQ body.
void ram_code(Assembler& as) {
    as.op(0xA9, 0x01);
    as.op16(0x8D, kLatch);  // bank 1
    as.op16(0x20, 0x8100);
    as.op(0xA9, 0x00);
    as.op16(0x8D, kLatch);  // bank 0
    as.op(0x60);
    // kRamCode + 14: INC ticks in bank 1 (16 bits), RTS.
    as.op(0xE6, kBank1Ticks);
    as.op(0xD0, 0x02);
    as.op(0xE6, kBank1Ticks + 1);
    as.op(0x60);
}
constexpr uint16_t kRamCodeSize = 21;
constexpr uint16_t kBank1IrqBody = kRamCode + 14;

bool bank0(std::vector<uint8_t>& memory, std::string& error) {
    Assembler as(memory);
    // Reset: stack, binary mode, then the start-up at 0x8004.
    as.org(0xF3E1);
    as.op(0x78);
    as.op(0xA2, 0xFF);
    as.op(0x9A);
    as.op(0xD8);
    as.op16(0x4C, 0x8004);
    // Start-up: RAM vectors full of RTS, the RAM code copied, bank 1's IRQ vector set to a
    // JMP into it, IRQs on.
    as.org(0x8004);
    as.op(0xA2, 0x7F);
    as.op(0xA9, 0x60);
    as.label("fill");
    as.op16(0x9D, 0x1F80);
    as.op(0xCA);
    as.branch(0x10, "fill");
    as.op(0xA2, kRamCodeSize - 1);
    as.label("copy");
    as.op16(0xBD, 0x8600);
    as.op16(0x9D, kRamCode);
    as.op(0xCA);
    as.branch(0x10, "copy");
    as.op(0xA9, 0x4C);
    as.op16(0x8D, kIrqVector1);
    as.op(0xA9, static_cast<uint8_t>(kBank1IrqBody));
    as.op16(0x8D, kIrqVector1 + 1);
    as.op(0xA9, static_cast<uint8_t>(kBank1IrqBody >> 8));
    as.op16(0x8D, kIrqVector1 + 2);
    as.op(0x58);
    // The main loop, one round per node.
    as.label("main");
    as.op(0xE6, kRounds);
    as.branch(0xD0, "counted");
    as.op(0xE6, kRounds + 1);
    as.label("counted");
    // From round 256 on, bank 0's IRQ vector holds JMP $8A60 instead of its RTS.
    as.op(0xA5, kRounds + 1);
    as.branch(0xF0, "unpatched");
    as.op(0xA9, 0x4C);
    as.op16(0x8D, kIrqVector);
    as.op(0xA9, 0x60);
    as.op16(0x8D, kIrqVector + 1);
    as.op(0xA9, 0x8A);
    as.op16(0x8D, kIrqVector + 2);
    as.label("unpatched");
    // The history bytes the scan at 0x83C9 reads: zero one time in four.
    as.op(0xA5, kRounds);
    as.op(0x29, 0x1F);
    as.op(0xAA);
    as.op(0xA5, kRounds);
    as.op(0x29, 0x03);
    as.op16(0x9D, 0x0288);
    as.op(0xA6, kRounds);
    as.op16(0x20, 0x83C9);
    as.op16(0x20, 0x8A32);    // the node
    as.op16(0x20, kRamCode);  // bank 1 through the RAM trampoline
    as.op16(0x20, 0x8700);    // a bank switch from translated code, and back from bank 1
    as.op16(0x20, 0x8720);    // latch writes that keep the bank
    as.op16(0x20, 0x8740);    // PLP pulling I clear
    as.op(0x78);
    as.op16(0x20, 0x8740);  // PLP pulling I set
    as.op(0x58);            // CLI, mostly with nothing pending
    as.op16(0x20, 0x8780);  // a callee that replaces its return address
    as.op_label(0x4C, "main");

    // 0x83C9: from X down (bit 3 masked), the first non-zero history byte kept at $0299.
    as.org(0x83C9);
    as.op16(0xBD, 0x0280);
    as.op(0xF0, 0x1F);  // BEQ $83ED
    as.op16(0x8D, 0x0299);
    as.op(0x60);
    as.org(0x83ED);
    as.op(0xCA);
    as.op(0x8A);
    as.op(0x29, 0xF7);
    as.op(0xAA);
    as.op(0x10, 0xD5);  // BPL $83C9
    as.op(0x60);

    // The RAM code's bytes, copied at start-up.
    as.org(0x8600);
    ram_code(as);

    // 0x8700: bank 1 selected from translated code; bank 1 goes on at 0x8705 and selects bank
    // 0 again, which returns at 0x870A.
    as.org(0x8700);
    as.op(0xA9, 0x01);
    as.op16(0x8D, kLatch);
    as.org(0x870A);
    as.op(0x60);
    // 0x8720: two latch writes that keep bank 0 (bit 2 up and down, as a display clock).
    as.org(0x8720);
    as.op(0xA9, 0x04);
    as.op16(0x8D, kLatch);
    as.op(0xA9, 0x00);
    as.op16(0x8D, kLatch);
    as.op(0xE6, 0x33);
    as.op(0x60);
    // 0x8740: a masked section ending through 0xED1A, whose PLP restores the caller's P.
    as.org(0x8740);
    as.op(0x08);
    as.op(0x78);
    as.op16(0xAD, 0x2400);
    as.op(0x85, 0x30);
    as.op16(0x4C, 0xED1A);
    // 0x8760 replaces its return address with 0x8784: the call at 0x8780 returns to 0x8785,
    // past the INC $31 at 0x8783.
    as.org(0x8760);
    as.op(0x68);
    as.op(0x68);
    as.op(0xA9, 0x87);
    as.op(0x48);
    as.op(0xA9, 0x84);
    as.op(0x48);
    as.op(0x60);
    as.org(0x8780);
    as.op16(0x20, 0x8760);
    as.op(0xE6, 0x31);
    as.op(0xE6, 0x32);  // 0x8785
    as.op(0x60);

    // 0x8A32: BRA to the hook PC, 0x8A45: the node's instruction.
    as.org(0x8A32);
    as.op(0x80, 0x11);
    as.org(0x8A45);
    as.op(0xA6, kHookByte);
    as.op(0xE8);
    as.op(0x86, kHookByte);
    as.op(0x60);
    // 0x8A60: bank 0's IRQ body, once the vector is patched: a tick count, bus accesses.
    as.org(0x8A60);
    as.op(0xE6, 0x10);
    as.op(0xDA);  // PHX
    as.op16(0xAD, 0x2600);
    as.op16(0x8D, 0x2000);
    as.op(0xA9, 0x04);
    as.op16(0x8D, kLatch);
    as.op(0xA9, 0x00);
    as.op16(0x8D, kLatch);
    as.op(0xFA);  // PLX
    as.op(0x60);

    // 0xED1A: JSR $FC57, PLP, RTS; 0xFC57: RTS.
    as.org(0xED1A);
    as.op16(0x20, 0xFC57);
    as.op(0x28);
    as.op(0x60);
    as.org(0xFC57);
    as.op(0x60);
    // 0xFBF3: the IRQ routine, through its RAM vector.
    as.org(0xFBF3);
    as.op(0x48);
    as.op16(0x20, kIrqVector);
    as.op(0x68);
    as.op(0x40);
    if (!as.resolve(error)) return false;
    const uint8_t vectors[6] = {0xF3, 0xFB, 0xE1, 0xF3, 0xF3, 0xFB};
    for (int i = 0; i < 6; ++i) memory[0xFFFA + i] = vectors[i];
    return true;
}

bool bank1(std::vector<uint8_t>& memory, std::string& error) {
    Assembler as(memory);
    // 0x802B: the RTI of the reset and NMI vectors; 0x802C: the IRQ routine.
    as.org(0x802B);
    as.op(0x40);
    as.op(0x48);
    as.op16(0x20, kIrqVector1);
    as.op(0x68);
    as.op(0x40);
    // 0x8100: one of four steps by JMP (abs,X) on the checksum.
    as.org(0x8100);
    as.op(0xA5, kChecksum);
    as.op(0x29, 0x03);
    as.op(0x0A);
    as.op(0xAA);
    as.op16(0x7C, 0x8140);
    as.org(0x8110);
    as.op(0xE6, kChecksum);
    as.op(0x60);
    // 0x8120: a short wait, so that ticks also fall while bank 1 runs.
    as.org(0x8120);
    as.op(0xA5, kChecksum);
    as.op(0x18);
    as.op(0x69, 0x03);
    as.op(0x85, kChecksum);
    as.op(0xA0, 0x20);
    as.label("wait");
    as.op(0x88);
    as.branch(0xD0, "wait");
    as.op(0x60);
    as.org(0x8130);
    as.op(0x08);
    as.op(0xE6, kChecksum);
    as.op(0x28);
    as.op(0x60);
    as.org(0x8140);
    for (const uint16_t step : {0x8110, 0x8120, 0x8130, 0x8150}) {
        as.byte(static_cast<uint8_t>(step));
        as.byte(static_cast<uint8_t>(step >> 8));
    }
    // 0x8150: the hook PC's instruction, here in bank 1, where it is no node.
    as.org(0x8150);
    as.op(0xE6, kChecksum);
    as.op16(0x20, 0x8A45);
    as.op(0x60);
    // 0x8705: reached from bank 0's latch write at 0x8702; selects bank 0 again.
    as.org(0x8705);
    as.op(0xA9, 0x00);
    as.op16(0x8D, kLatch);
    as.op(0x60);
    as.org(0x8A45);
    as.op(0xA6, kHookByte);
    as.op(0xE8);
    as.op(0x86, kHookByte);
    as.op(0x60);
    if (!as.resolve(error)) return false;
    const uint8_t vectors[6] = {0x2B, 0x80, 0x2B, 0x80, 0x2C, 0x80};
    for (int i = 0; i < 6; ++i) memory[0xFFFA + i] = vectors[i];
    return true;
}

}  // namespace

bool make_two_bank_examples(GeneratedProgram& out, std::string& error) {
    std::vector<uint8_t> first(0x10000, 0xEA);
    std::vector<uint8_t> second(0x10000, 0xEA);
    if (!bank0(first, error) || !bank1(second, error)) return false;
    out.rom.assign(first.begin() + 0x8000, first.end());
    out.rom.insert(out.rom.end(), second.begin() + 0x8000, second.end());
    out.hook = 0x8A45;
    out.irq = 0xFBF3;
    return true;
}

}  // namespace translate65::programs
