/*
 * Builds a random 68000 program in a 64 KB image from a seed. make() lays out vectors, handlers,
 * subroutines and an endless main loop at fixed addresses; segment() chooses pieces of control
 * flow, simple() fills them with single instructions and ea() supplies their operands. Words are
 * emitted at at_, which moves on with them, so each region sets it first. Random instructions are
 * kept only if the core's opcode table and the decoder's length agree with them. Random operands
 * use D0-D5 and A0-A3, which leaves D6 to loops, D7 to a counter, A4 to jumps, A5 to stack frames
 * and A6 to address results.
 */
#include "tools/translate68k/random_program.h"

#include <random>

#include "cpu68k/core.h"
#include "cpu68k/decode.h"
#include "tools/translate68k/decoder.h"

namespace translate68k {

namespace {

constexpr uint32_t kHandler = 0x300;    // exceptions: counts and returns
constexpr uint32_t kPrivilege = 0x340;  // privilege violation: back to supervisor state
constexpr uint32_t kInterrupt = 0x380;  // IRQ handler
constexpr uint32_t kMain = 0x400;
// Subroutines start 0x200 bytes apart. Each has at most 10 segments of at most 32 bytes (a branch
// over three 10-byte instructions) and an RTS, 322 bytes in all, so none runs into the next.
constexpr uint32_t kSubroutines = 0x2000;
constexpr uint32_t kNodeSub = 0x3F00;  // its second instruction is the node PC 0x3F02
constexpr int kSubroutineCount = 6;

struct Ea {
    uint32_t field;  // mode << 3 | reg
    std::vector<uint16_t> ext;
};

class Maker {
  public:
    explicit Maker(uint32_t seed) : rng_(seed), image_(65536, 0) {}

    // All regions draw from one random stream in this order, so an added or moved draw changes
    // everything generated after it for the same seed.
    std::vector<uint8_t> make() {
        // The first two vectors are what the 68000 loads at reset: the supervisor stack pointer
        // and the starting PC.
        put_long(0, 0x00FFFFFE);
        put_long(4, kMain);
        // Vectors 24 to 31 are the spurious and autovectored interrupts. The rest, TRAPs at 32 to
        // 47 included, share the counting handler, except vector 8, which is replaced after the
        // loop.
        for (int v = 2; v < 48; ++v) put_long(4 * v, v >= 24 && v < 32 ? kInterrupt : kHandler);
        put_long(4 * 8, kPrivilege);
        at_ = kHandler;
        emit({0x52B9, 0x00FF, 0xC000});  // ADDQ.L #1,$FFC000
        emit({0x4E73});                  // RTE
        // The frame's status register gets S: the offending instruction runs again, now in
        // supervisor state.
        at_ = kPrivilege;
        emit({0x52B9, 0x00FF, 0xC004});  // ADDQ.L #1,$FFC004
        emit({0x0057, 0x2000});          // ORI.W #$2000,(A7)
        emit({0x4E73});                  // RTE
        at_ = kInterrupt;
        // Only D0, D1 and A0 are restored at the end. Other registers written by the four random
        // instructions keep their new values in the interrupted code.
        emit({0x48E7, 0xC080});  // MOVEM.L D0-D1/A0,-(A7)
        for (int i = 0; i < 4; ++i) simple(1, 0);
        emit({0x13C0, 0x0080, 0x0002});  // MOVE.B D0,$800002
        emit({0x4CDF, 0x0103});          // MOVEM.L (A7)+,D0-D1/A0
        emit({0x4E73});
        at_ = kNodeSub;
        // Random instructions never write D7, so it goes up by one on each pass of the main loop.
        emit({0x4E71, 0x5287, 0x4E75});  // NOP; ADDQ.L #1,D7; RTS
        for (int s = 0; s < kSubroutineCount; ++s) {
            at_ = kSubroutines + 0x200 * s;
            int n = 3 + pick(8);
            // With false, segment() makes no calls and no user-state stretches, so subroutines
            // cannot call each other and the call depth stays bounded.
            for (int i = 0; i < n; ++i) segment(false);
            emit({0x4E75});
        }
        at_ = kMain;
        emit({0x027C, 0x2000});                  // ANDI #$2000,SR: interrupts on
        emit({0x4BF9, 0x00FF, 0xE000, 0x4E65});  // LEA $FFE000,A5; MOVE A5,USP
        // The loop comes back to this point, not to kMain: A0-A3, which (An)+ and -(An) move, get
        // their bases again on each pass, while the interrupt mask is left as the last pass set
        // it.
        uint32_t top = at_;
        static const uint16_t kBases[4][3] = {{0x41F9, 0x00FF, 0xC100},
                                              {0x43F9, 0x00FF, 0xC200},
                                              {0x45F9, 0x00FF, 0xC300},
                                              {0x47F9, 0x00FF, 0xC400}};
        for (const auto& b : kBases) emit({b[0], b[1], b[2]});  // LEA $FFCx00,An
        emit({0x4EB8, static_cast<uint16_t>(kNodeSub)});        // JSR $3F00.W
        int n = 60 + pick(60);
        // The 0x40 bytes kept free hold the longest segment, a user-state stretch of 4 + 4 * 10 +
        // 4 = 48 bytes, and the closing 4-byte BRA.W, so main cannot reach the subroutines.
        for (int i = 0; i < n && at_ < kSubroutines - 0x40; ++i) segment(true);
        // Displacements count from the word after the opcode. With top at 0x40C and the branch at
        // 0x1000, 0x40C - 0x1002 is -0xBF6, stored as 0xF40A.
        emit({0x6000, static_cast<uint16_t>(top - (at_ + 2))});  // BRA.W top
        return image_;
    }

  private:
    std::mt19937 rng_;
    std::vector<uint8_t> image_;
    uint32_t at_ = 0;

    // Gives 0 to n - 1; n must be above 0, as it is the divisor.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    uint16_t word() { return static_cast<uint16_t>(rng_()); }

    // The 68000 is big-endian, so the high byte goes first. The address is not checked; the fixed
    // layout keeps it inside the image.
    void put_word(uint32_t a, uint16_t w) {
        image_[a] = static_cast<uint8_t>(w >> 8);
        image_[a + 1] = static_cast<uint8_t>(w);
    }
    void put_long(uint32_t a, uint32_t v) {
        put_word(a, static_cast<uint16_t>(v >> 16));
        put_word(a + 2, static_cast<uint16_t>(v));
    }
    void emit(std::vector<uint16_t> words) {
        for (uint16_t w : words) {
            put_word(at_, w);
            at_ += 2;
        }
    }
    // Keeps the instruction only when the core knows it and its length is as built.
    bool emit_checked(const std::vector<uint16_t>& words) {
        uint16_t op = words[0];
        if (cpu68k::instruction_table[op] == cpu68k::op_illegal) return false;
        // With a word too many or too few, the core would take an operand for an opcode or the
        // reverse, and everything after it would be read out of step.
        if (instruction_length(op) != 2 * static_cast<int>(words.size())) return false;
        emit(words);
        return true;
    }

    // A random effective address: data registers D0-D5, address registers A0-A3, which point
    // into RAM (address arithmetic only ever changes A6, so writes stay off the stack).
    Ea ea(bool allow_an, bool allow_imm_pc, int size) {
        // A form the caller does not allow is drawn again. Callers clear allow_imm_pc for
        // destinations, as PC-relative forms and immediates cannot be written. Dn is always
        // allowed, so a draw can always succeed.
        for (;;) {
            int k = pick(12);
            uint32_t r = static_cast<uint32_t>(pick(4));
            switch (k) {
                case 0:
                    return {static_cast<uint32_t>(pick(6)), {}};
                case 1:
                    // The 68000 has no byte access to an address register.
                    if (!allow_an || size == 1) continue;
                    return {8 | r, {}};
                case 2:
                    return {16 | r, {}};
                case 3:
                    return {24 | r, {}};
                case 4:
                    return {32 | r, {}};
                case 5:
                    // Even displacements from -32 to 94, so an even base gives an even address,
                    // which word and long accesses need.
                    return {40 | r, {static_cast<uint16_t>(pick(64) * 2 - 32)}};
                case 6: {
                    // The top four bits name the index, D0-D5; bit 11 is clear, so its low word is
                    // sign-extended. Picks of 3 and 2 give 0x3004, that is 4(An,D3.W).
                    uint16_t ext = static_cast<uint16_t>((pick(6) << 12) | (pick(8) * 2));
                    return {48 | r, {ext}};
                }
                case 7:
                    // A short address is sign-extended: 0xC100 becomes 0xFFFFC100, which is
                    // $FFC100 on the 24-bit bus. This is the same range as the long form below.
                    return {56, {static_cast<uint16_t>(0xC000 + pick(0x800) * 2)}};
                case 8:
                    return {57, {0x00FF, static_cast<uint16_t>(0xC000 + pick(0x800) * 2)}};
                case 9:
                    if (!allow_imm_pc) continue;
                    return {58, {static_cast<uint16_t>(pick(32) * 2 - 32)}};
                case 10:
                    if (!allow_imm_pc) continue;
                    return {59, {static_cast<uint16_t>(pick(16) * 2)}};
                default:
                    if (!allow_imm_pc) continue;
                    if (size == 4) return {60, {word(), word()}};
                    return {60, {static_cast<uint16_t>(size == 1 ? word() & 0xFF : word())}};
            }
        }
    }

    static std::vector<uint16_t> with(uint16_t op, const Ea& a) {
        std::vector<uint16_t> w{op};
        w.insert(w.end(), a.ext.begin(), a.ext.end());
        return w;
    }

    // The usual two-bit size field: 0 byte, 1 word, 2 long. MOVE numbers its sizes differently and
    // does not use this.
    int size_code(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }
    int random_size() { return 1 << pick(3); }

    // One straight-line instruction. depth > 0 keeps it simple (no stack work).
    void simple(int depth, int) {
        // A refused pick uses up one of 20 tries, after which a NOP is emitted. At least one word
        // is thus always added, so a branch built around this call never has an empty body.
        for (int tries = 0; tries < 20; ++tries) {
            int size = random_size();
            uint16_t x = static_cast<uint16_t>(pick(6));
            // Picks below 16 leave A7 and the system byte of SR alone, so they also fit loops,
            // user state and the interrupt handler.
            int k = pick(depth > 0 ? 16 : 30);
            std::vector<uint16_t> w;
            switch (k) {
                case 0: {  // MOVE
                    Ea s = ea(true, true, size);
                    Ea d = ea(false, false, size);
                    // MOVE holds its destination with register and mode swapped: d16(A2), field
                    // 42, becomes 2 << 9 | 5 << 6. The source's extension words come before the
                    // destination's.
                    uint16_t dfield = static_cast<uint16_t>(((d.field & 7) << 9) | ((d.field >> 3) << 6));
                    uint16_t sc = size == 1 ? 1 : size == 2 ? 3 : 2;
                    w = with(static_cast<uint16_t>((sc << 12) | dfield | s.field), s);
                    w.insert(w.end(), d.ext.begin(), d.ext.end());
                    break;
                }
                case 1:
                case 2: {  // ADD SUB AND OR CMP <ea>,Dn
                    static const uint16_t kBase[] = {0xD000, 0x9000, 0xC000, 0x8000, 0xB000};
                    Ea s = ea(true, true, size);
                    w = with(
                        static_cast<uint16_t>(kBase[pick(5)] | (x << 9) | (size_code(size) << 6) | s.field),
                        s);
                    break;
                }
                case 3: {  // ADD SUB AND OR EOR Dn,<ea>
                    static const uint16_t kBase[] = {0xD100, 0x9100, 0xC100, 0x8100, 0xB100};
                    Ea d = ea(false, false, size);
                    // With a data register as destination most of these opcodes mean something
                    // else, such as ADDX for 0xD100, so half of those draws are dropped.
                    if ((d.field >> 3) == 0 && pick(2)) continue;
                    w = with(
                        static_cast<uint16_t>(kBase[pick(5)] | (x << 9) | (size_code(size) << 6) | d.field),
                        d);
                    break;
                }
                case 4: {  // immediate ALU
                    static const uint16_t kBase[] = {0x0000, 0x0200, 0x0400, 0x0600, 0x0A00, 0x0C00};
                    Ea d = ea(false, false, size);
                    w = {static_cast<uint16_t>(kBase[pick(6)] | (size_code(size) << 6) | d.field)};
                    // A long immediate is stored high word first, and the immediate comes before
                    // the destination's extension words.
                    if (size == 4) w.push_back(word());
                    w.push_back(size == 1 ? word() & 0xFF : word());
                    w.insert(w.end(), d.ext.begin(), d.ext.end());
                    break;
                }
                case 5: {  // ADDQ SUBQ
                    Ea d = ea(true, false, size);
                    w = with(static_cast<uint16_t>(0x5000 | (pick(8) << 9) | (pick(2) << 8) |
                                                   (size_code(size) << 6) | d.field),
                             d);
                    break;
                }
                case 6:
                    w = {static_cast<uint16_t>(0x7000 | (x << 9) | (word() & 0xFF))};  // MOVEQ
                    break;
                case 7: {  // CLR TST NEG NOT NEGX
                    static const uint16_t kBase[] = {0x4200, 0x4A00, 0x4400, 0x4600, 0x4000};
                    Ea d = ea(false, false, size);
                    w = with(static_cast<uint16_t>(kBase[pick(5)] | (size_code(size) << 6) | d.field), d);
                    break;
                }
                case 8:  // SWAP EXT.W EXT.L
                    w = {static_cast<uint16_t>((pick(3) == 0 ? 0x4840 : pick(2) ? 0x4880 : 0x48C0) | x)};
                    break;
                case 9: {  // register shifts and rotates
                    uint16_t type = static_cast<uint16_t>(pick(4));
                    bool reg = pick(2);
                    // Bit 5 decides how bits 9 to 11 are read: as a count, where 0 means 8, or as
                    // the data register that holds it.
                    w = {static_cast<uint16_t>(0xE000 | (pick(8) << 9) | (pick(2) << 8) |
                                               (size_code(size) << 6) | (reg << 5) | (type << 3) | x)};
                    break;
                }
                case 10: {  // bit operations
                    Ea d = ea(false, false, 1);
                    if (pick(2)) {
                        // The bit number has its own word, placed before the address's extension
                        // words.
                        w = {static_cast<uint16_t>(0x0800 | (pick(4) << 6) | d.field),
                             static_cast<uint16_t>(pick(32))};
                        w.insert(w.end(), d.ext.begin(), d.ext.end());
                    } else {
                        w = with(static_cast<uint16_t>(0x0100 | (x << 9) | (pick(4) << 6) | d.field), d);
                    }
                    break;
                }
                case 11: {  // ADDA SUBA CMPA
                    static const uint16_t kBase[] = {0xD0C0, 0x90C0, 0xB0C0};
                    int s2 = pick(2) ? 2 : 4;
                    Ea s = ea(true, true, s2);
                    // A6 takes the results because ea() never uses it as a base, so an arbitrary
                    // value there cannot send a later access astray.
                    w = with(
                        static_cast<uint16_t>(kBase[pick(3)] | (6 << 9) | (s2 == 4 ? 0x100 : 0) | s.field),
                        s);  // to A6
                    break;
                }
                case 12: {  // MULU MULS DIVU DIVS
                    static const uint16_t kBase[] = {0xC0C0, 0xC1C0, 0x80C0, 0x81C0};
                    Ea s = ea(false, true, 2);
                    // As a divisor, 0 raises the divide exception, whose vector leads to kHandler;
                    // RTE then goes on after the division.
                    if (s.field == 60 && pick(3) == 0) s.ext[0] = 0;  // a zero divisor now and then
                    w = with(static_cast<uint16_t>(kBase[pick(4)] | (x << 9) | s.field), s);
                    break;
                }
                case 13: {  // Scc
                    // An address register is not allowed here because that encoding is DBcc, which
                    // takes a displacement word.
                    Ea d = ea(false, false, 1);
                    w = with(static_cast<uint16_t>(0x50C0 | (pick(16) << 8) | d.field), d);
                    break;
                }
                case 14: {  // LEA
                    Ea s = ea(false, true, 4);
                    uint32_t mode = s.field >> 3;
                    // LEA takes only forms that name a memory address without changing a register,
                    // so registers, (An)+, -(An) and immediates are drawn again.
                    if (mode <= 1 || mode == 3 || mode == 4 || s.field == 60) continue;
                    w = with(static_cast<uint16_t>(0x41C0 | (6 << 9) | s.field), s);  // A6: A0-A3 stay in RAM
                    break;
                }
                case 15: {  // ABCD SBCD ADDX SUBX EXG, CMPM
                    static const uint16_t kBase[] = {0xC100, 0x8100, 0xD100, 0x9100, 0xC140};
                    w = {static_cast<uint16_t>(kBase[pick(5)] | (x << 9) | (pick(6)))};
                    break;
                }
                case 16: {  // MOVEM pair on the stack: the same registers back
                    // The mask limits the set to D0-D5 and A0-A3. The push mask runs from D0 at
                    // bit 15 down, the pop mask from D0 at bit 0 up, so each bit b moves to 15 -
                    // b: 0x8080 (D0, A0) pops as 0x0101.
                    uint16_t push = static_cast<uint16_t>(word() & 0xFCF0);
                    uint16_t pop = 0;
                    for (int b = 0; b < 16; ++b)
                        if (push & (1u << b)) pop = static_cast<uint16_t>(pop | (1u << (15 - b)));
                    if (push == 0) continue;
                    // The push is emitted at once and the pop by the check at the loop's end; both
                    // are needed to leave A7 balanced.
                    emit_checked({0x48E7, push});
                    w = {0x4CDF, pop};
                    break;
                }
                case 17:  // TRAP, TRAPV, CHK
                    if (pick(2)) continue;
                    w = pick(3) == 0 ? std::vector<uint16_t>{static_cast<uint16_t>(0x4E40 | pick(16))}
                        : pick(2)    ? std::vector<uint16_t>{0x4E76}
                                  : std::vector<uint16_t>{static_cast<uint16_t>(0x4180 | (x << 9) | pick(6))};
                    break;
                case 18:  // STOP until the next interrupt
                    if (pick(12)) continue;
                    // STOP loads SR with 0x2000: still supervisor, mask 0, so an interrupt of any
                    // level can end the wait.
                    w = {0x4E72, 0x2000};
                    break;
                case 19:  // mask interrupts; unmask later
                    // The two are not emitted as a pair. After ORI sets the mask to 7, it stays
                    // until a later ANDI or STOP clears it, even into the next pass of main.
                    w = pick(2) ? std::vector<uint16_t>{0x007C, 0x0700}
                                : std::vector<uint16_t>{0x027C, 0xF8FF};
                    break;
                case 20: {  // ports
                    static const uint16_t kPorts[][2] = {
                        {0x0080, 0x0002}, {0x0080, 0x0008}, {0x0080, 0x0088}, {0x0080, 0x0010}};
                    const auto& p = kPorts[pick(4)];
                    if (pick(2))
                        w = {static_cast<uint16_t>(0x13C0 | x), p[0], p[1]};  // MOVE.B Dx,port
                    else
                        w = {static_cast<uint16_t>(0x1039 | (x << 9)), 0x0080,
                             static_cast<uint16_t>(pick(2) ? 0x0020 : 0x0040)};
                    break;
                }
                case 21:  // PEA then a pop
                    // Pushes an even PC-relative address without reading memory there, then takes
                    // it back into Dx, so A7 ends where it began.
                    emit_checked({0x487A, static_cast<uint16_t>(word() & 0xFFFE)});
                    w = {static_cast<uint16_t>(0x201F | (x << 9))};  // MOVE.L (A7)+,Dx
                    break;
                case 22: {  // memory shifts, TAS, NBCD
                    Ea d = ea(false, false, 2);
                    // The shift opcodes here act on memory; with mode 0 the same bits do not
                    // encode a memory shift.
                    if ((d.field >> 3) == 0) continue;
                    static const uint16_t kBase[] = {0xE0C0, 0xE1C0, 0xE2C0, 0xE3C0,
                                                     0xE6C0, 0xE7C0, 0x4AC0, 0x4800};
                    w = with(static_cast<uint16_t>(kBase[pick(8)] | d.field), d);
                    break;
                }
                case 23:  // MOVE to CCR or from SR, ANDI/ORI/EORI to CCR
                    if (pick(4) == 0) {
                        w = {static_cast<uint16_t>(0x40C0 | x)};
                        break;
                    }
                    w = pick(2) ? std::vector<uint16_t>{static_cast<uint16_t>(0x44C0 | x)}
                                : std::vector<uint16_t>{static_cast<uint16_t>(pick(3) == 0 ? 0x003C
                                                                              : pick(2)    ? 0x023C
                                                                                           : 0x0A3C),
                                                        static_cast<uint16_t>(word() & 0x1F)};
                    break;
                case 24:  // LINK / UNLK pair
                    // Reserves 0 to 28 bytes below the saved A5; UNLK then restores both A7 and
                    // A5.
                    emit_checked({0x4E55, static_cast<uint16_t>(-(pick(8) * 4))});
                    w = {0x4E5D};
                    break;
                // Picks 25 to 29 all end here, one in six at depth 0.
                default: {  // MOVEA
                    Ea s = ea(true, true, 4);
                    w = with(static_cast<uint16_t>((pick(2) ? 0x2040 : 0x3040) | (6 << 9) | s.field), s);
                    break;
                }
            }
            if (emit_checked(w)) return;
        }
        emit({0x4E71});
    }

    // A segment: an instruction or a small piece of control flow.
    void segment(bool in_main) {
        int k = pick(10);
        if (k <= 4) {
            simple(0, 0);
        } else if (k == 5) {  // a forward branch over a few instructions
            uint32_t branch = at_;
            // Holds the place until the body's length is known, then put_word writes the real
            // branch over it.
            emit({0x6000});
            int n = 1 + pick(3);
            for (int i = 0; i < n; ++i) simple(1, 0);
            uint32_t disp = at_ - (branch + 2);
            // In a short branch, displacement 0 announces a 16-bit one and values above 127 point
            // backwards, so either turns the branch into a NOP.
            if (disp == 0 || disp > 127) {
                put_word(branch, 0x4E71);
                return;
            }
            // Conditions run from 2 to 15, since 0 and 1 would encode BRA and BSR.
            put_word(branch, static_cast<uint16_t>(0x6000 | (pick(14) + 2) << 8 | disp));
        } else if (k == 6) {                                  // a DBcc loop
            // D6 starts at 0 to 4, so the loop runs at most five times. The body cannot write D6,
            // which guarantees that it ends.
            emit({static_cast<uint16_t>(0x7C00 | pick(5))});  // MOVEQ #n,D6
            uint32_t loop = at_;
            int n = 1 + pick(2);
            for (int i = 0; i < n; ++i) simple(1, 0);
            emit({static_cast<uint16_t>(0x51CE | (pick(4) == 0 ? pick(16) << 8 : 0x100)),
                  static_cast<uint16_t>(loop - (at_ + 2))});
        } else if (k == 7 && in_main) {  // a call
            uint32_t target = kSubroutines + 0x200 * static_cast<uint32_t>(pick(kSubroutineCount));
            if (pick(2))
                emit({0x6100, static_cast<uint16_t>(target - (at_ + 2))});  // BSR.W
            else
                emit({0x4EB8, static_cast<uint16_t>(target)});  // JSR abs.W
        } else if (k == 9 && in_main && pick(3) == 0) {         // a stretch in user state
            // Clearing S switches A7 to the user stack set up at $FFE000. Either closing
            // instruction is privileged, so it traps to kPrivilege, which sets S in the frame, and
            // then runs again as supervisor.
            emit({0x027C, 0xDFFF});                             // ANDI #$DFFF,SR
            int n = 1 + pick(4);
            for (int i = 0; i < n; ++i) simple(1, 0);
            if (pick(2))
                emit({0x007C, 0x2000});  // ORI #$2000,SR: a privilege violation first
            else
                emit({0x0A7C, 0x0000});  // EORI #0,SR: likewise, then no change
        } else if (k == 8) {             // a jump through a register to the next instruction
            // The displacement counts from LEA's second word: 2 + 4 is 6 bytes from its start,
            // just past the 4-byte LEA and the 2-byte JMP.
            emit({0x49FA, 4});           // LEA 6(PC)... the JMP's successor
            emit({0x4ED4});              // JMP (A4)
        } else {
            simple(0, 0);
        }
    }
};

}  // namespace

std::vector<uint8_t> random_program(uint32_t seed) {
    // Comes before any generation, because emit_checked looks opcodes up in the core's
    // instruction_table.
    cpu68k::M68kCore::initialise();
    return Maker(seed).make();
}

}  // namespace translate68k
