#include "tools/translate68k/decoder.h"

#include "cpu68k/core.h"
#include "cpu68k/decode.h"

namespace translate68k {

namespace {

int size_of_field(uint32_t field) { return field == 0 ? 1 : field == 1 ? 2 : 4; }

int ea_words(uint16_t op, int size) { return ea_extension_words(ea_mode_index((op >> 3) & 7, op & 7), size); }

uint16_t word_at(const uint8_t* image, uint32_t address) {
    if (address + 1 >= 0x10000) return 0;
    return static_cast<uint16_t>((image[address] << 8) | image[address + 1]);
}

// Extension words of the instruction, by group; -1 for an opcode the core does not know.
int extension_words(uint16_t op) {
    uint32_t group = op >> 12;
    int m = ea_mode_index((op >> 3) & 7, op & 7);
    switch (group) {
        case 0x0: {
            if ((op & 0xF1BF) == 0x003C || (op & 0xF1BF) == 0x023C || (op & 0xF1BF) == 0x0A3C)
                return 1;                                                       // CCR/SR
            if (op & 0x100) return ((op >> 3) & 7) == 1 ? 1 : ea_words(op, 1);  // MOVEP, dynamic bit ops
            if ((op & 0xFF00) == 0x0800) return 1 + ea_words(op, 1);            // static bit ops
            int size = size_of_field((op >> 6) & 3);
            return (size == 4 ? 2 : 1) + ea_words(op, size);
        }
        case 0x1:
        case 0x2:
        case 0x3: {
            int size = group == 1 ? 1 : group == 2 ? 4 : 2;
            int dst = ea_mode_index((op >> 6) & 7, (op >> 9) & 7);
            return ea_words(op, size) + ea_extension_words(dst, size);
        }
        case 0x4: {
            if ((op & 0xFFF0) == 0x4E40 || (op & 0xFFF0) == 0x4E60 || (op & 0xFFF8) == 0x4E58) return 0;
            if ((op & 0xFFF8) == 0x4E50 || op == 0x4E72) return 1;              // LINK, STOP
            if ((op & 0xFFF8) == 0x4E70) return 0;                              // RESET NOP RTE RTS TRAPV RTR
            if ((op & 0xFB80) == 0x4880 && m >= 2) return 1 + ea_words(op, 2);  // MOVEM
            if ((op & 0xFFC0) == 0x40C0 || (op & 0xFFC0) == 0x44C0 || (op & 0xFFC0) == 0x46C0)
                return ea_words(op, 2);
            if ((op & 0xF1C0) == 0x4180) return ea_words(op, 2);  // CHK
            if ((op & 0xFF00) == 0x4000 || (op & 0xFF00) == 0x4200 || (op & 0xFF00) == 0x4400 ||
                (op & 0xFF00) == 0x4600 || (op & 0xFF00) == 0x4A00)
                return ea_words(op, (op & 0xC0) == 0xC0 ? 1 : size_of_field((op >> 6) & 3));
            return ea_words(op, 4);  // NBCD SWAP PEA EXT LEA JSR JMP: no immediates
        }
        case 0x5:
            if ((op & 0xF8) == 0xC8) return 1;  // DBcc
            return ea_words(op, (op & 0xC0) == 0xC0 ? 1 : size_of_field((op >> 6) & 3));
        case 0x6:
            return (op & 0xFF) == 0 ? 1 : 0;
        case 0x7:
            return 0;
        case 0x8:
        case 0x9:
        case 0xB:
        case 0xC:
        case 0xD: {
            uint32_t opmode = (op >> 6) & 7;
            if (opmode == 3 || opmode == 7) {  // MUL, DIV, ADDA, SUBA, CMPA
                int size = (group == 0x8 || group == 0xC) ? 2 : (opmode == 3 ? 2 : 4);
                return ea_words(op, size);
            }
            if (opmode >= 4 && ((op >> 3) & 6) == 0 && group != 0xB) return 0;  // ABCD SBCD ADDX SUBX EXG
            if (group == 0xB && opmode >= 4 && ((op >> 3) & 7) == 1) return 0;  // CMPM
            if (group == 0xC && (opmode == 5 || opmode == 6) && ((op >> 3) & 7) <= 1) return 0;  // EXG
            return ea_words(op, size_of_field(opmode & 3));
        }
        case 0xE:
            return ((op >> 6) & 3) == 3 ? ea_words(op, 2) : 0;
        default:
            return 0;
    }
}

// Counted in a block's threshold beyond the table costs: a DBcc at 16 whatever it does,
// MULU at its table cost plus 64, and 26 more for every operand in an indexed mode.
constexpr uint32_t kDbccWorst = 16;
constexpr uint32_t kMuluWorstExtra = 64;
constexpr uint32_t kIndexedWorst = 26;

// Operands in d8(An,Xn) or d8(PC,Xn) (the source field, and a MOVE's destination field).
uint32_t indexed_operands(uint16_t op) {
    uint32_t group = op >> 12;
    bool no_ea = group == 0x6 || group == 0x7 || (group == 0xE && ((op >> 6) & 3) != 3) ||
                 (op & 0xF0F8) == 0x50C8 || (op & 0xFFC0) == 0x4E40;
    uint32_t n = 0;
    if (!no_ea && (((op >> 3) & 7) == 6 || (op & 0x3F) == 0x3B)) ++n;
    if (group >= 1 && group <= 3 && ((op >> 6) & 7) == 6) ++n;
    return n;
}

}  // namespace

int ea_extension_words(int mode, int size) {
    switch (mode) {
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
            return 1;
        case 8:
            return 2;
        case 11:
            return size == 4 ? 2 : 1;
        default:
            return 0;
    }
}

int instruction_length(uint16_t opcode) {
    cpu68k::M68kCore::initialise();
    if (cpu68k::instruction_table[opcode] == cpu68k::op_illegal) return 2;
    return 2 + 2 * extension_words(opcode);
}

Instruction decode(const uint8_t* image, uint32_t pc) {
    cpu68k::M68kCore::initialise();
    Instruction in;
    in.pc = pc;
    uint16_t op = word_at(image, pc);
    in.words[0] = op;
    in.valid = cpu68k::instruction_table[op] != cpu68k::op_illegal;
    in.table_cost = cpu68k::instruction_cycles[op];
    in.worst_cost = in.table_cost;
    if (!in.valid) {
        in.flow = Flow::kException;
        return in;
    }
    in.length = instruction_length(op);
    for (int i = 1; i < in.length / 2 && i < 5; ++i) in.words[i] = word_at(image, pc + 2 * i);
    int m = ea_mode_index((op >> 3) & 7, op & 7);
    uint32_t group = op >> 12;

    // Control flow and its static target.
    if (group == 0x6) {
        uint32_t disp = op & 0xFF;
        uint32_t target = disp ? pc + 2 + static_cast<uint32_t>(static_cast<int8_t>(disp))
                               : pc + 2 + static_cast<uint32_t>(static_cast<int16_t>(in.words[1]));
        in.target = target & 0xFFFFFF;
        uint32_t cc = (op >> 8) & 15;
        in.flow = cc == 0 ? Flow::kJump : cc == 1 ? Flow::kCall : Flow::kBranch;
        in.emit = Emit::kNative;
        if (cc >= 2) in.worst_cost = disp ? 10 : 12;
        return in;
    }
    if ((op & 0xF0F8) == 0x50C8) {  // DBcc
        in.target = (pc + 2 + static_cast<uint32_t>(static_cast<int16_t>(in.words[1]))) & 0xFFFFFF;
        in.flow = Flow::kBranch;
        in.emit = Emit::kNative;
        in.worst_cost = kDbccWorst;
        return in;
    }
    if ((op & 0xFF80) == 0x4E80) {  // JSR, JMP
        bool call = !(op & 0x40);
        if (m == 7 || m == 8 || m == 9) {
            uint32_t t = m == 7   ? static_cast<uint32_t>(static_cast<int16_t>(in.words[1]))
                         : m == 8 ? (static_cast<uint32_t>(in.words[1]) << 16) | in.words[2]
                                  : pc + 2 + static_cast<uint32_t>(static_cast<int16_t>(in.words[1]));
            in.target = t & 0xFFFFFF;
            in.flow = call ? Flow::kCall : Flow::kJump;
        } else {
            in.flow = call ? Flow::kDynamicCall : Flow::kDynamicJump;
        }
        in.emit = Emit::kNative;
        return in;
    }
    if (op == 0x4E75) {
        in.flow = Flow::kReturn;
        in.emit = Emit::kNative;
        return in;
    }
    // RTE and the immediate status-register writes: on the core's state, then back to the
    // dispatcher.
    if (op == 0x4E73 || op == 0x027C || op == 0x007C || op == 0x0A7C) {
        in.flow = Flow::kException;
        in.emit = Emit::kRouteReturn;
        return in;
    }
    // Never translated: traps, STOP, RESET, MOVE USP, RTR, CHK, MOVE to SR, illegal and
    // line A/F; the interpreter decides what follows.
    if ((op & 0xFFF0) == 0x4E40 || op == 0x4E76 || op == 0x4E72 || op == 0x4E70 || (op & 0xFFF0) == 0x4E60 ||
        op == 0x4E77 || (op & 0xF1C0) == 0x4180 || (op & 0xFFC0) == 0x46C0 || group == 0xA || group == 0xF) {
        in.flow = Flow::kException;
        in.emit = Emit::kNone;
        return in;
    }
    // Nor DIVS, MULS and MOVE from SR, after which the code goes on.
    if ((op & 0xF1C0) == 0x81C0 || (op & 0xF1C0) == 0xC1C0 || (op & 0xFFC0) == 0x40C0) {
        in.emit = Emit::kNone;
        return in;
    }
    // DIVU (exact time, the zero-divide exception) and PEA: on the core's state, then back
    // to the dispatcher, which finds the next instruction as an entry.
    if ((op & 0xF1C0) == 0x80C0 || ((op & 0xFFC0) == 0x4840 && m >= 2)) {
        in.emit = Emit::kRouteReturn;
        return in;
    }

    in.emit = Emit::kRoute;
    in.worst_cost += kIndexedWorst * indexed_operands(op);
    bool movem = (op & 0xFB80) == 0x4880 && m >= 2;
    if (movem) in.worst_cost += (op & 0x40) ? 128 : 64;
    if ((op & 0xF1C0) == 0xC0C0) in.worst_cost += kMuluWorstExtra;   // MULU
    if (group == 0xE && ((op >> 6) & 3) != 3) in.worst_cost += 126;  // register shifts
    if ((op & 0xF0C0) == 0x50C0 && m == 0) in.worst_cost += 2;       // Scc Dn
    // The instructions written natively: moves, the plain ALU forms, quick and immediate.
    if (group >= 1 && group <= 3) in.emit = Emit::kNative;  // MOVE, MOVEA
    if (group == 7) in.emit = Emit::kNative;                // MOVEQ
    if ((op & 0xF1C0) == 0x41C0) in.emit = Emit::kNative;   // LEA
    if ((op & 0xFF00) == 0x4200 || ((op & 0xFF00) == 0x4A00 && (op & 0xC0) != 0xC0))
        in.emit = Emit::kNative;                                                      // CLR, TST
    if ((op & 0xFFF8) == 0x4840 || (op & 0xFFB8) == 0x4880) in.emit = Emit::kNative;  // SWAP, EXT
    if (op == 0x4E71) in.emit = Emit::kNative;                                        // NOP
    if (group == 5 && (op & 0xC0) != 0xC0) in.emit = Emit::kNative;                   // ADDQ, SUBQ
    if (group == 0 && !(op & 0x100) && (op & 0xF00) != 0x800 && (op & 0x3F) != 0x3C)
        in.emit = Emit::kNative;  // ORI ANDI SUBI ADDI EORI CMPI on an effective address
    if (group == 0x8 || group == 0x9 || group == 0xB || group == 0xC || group == 0xD) {
        uint32_t opmode = (op >> 6) & 7;
        uint32_t mode = (op >> 3) & 7;
        bool x_form = opmode >= 4 && opmode <= 6 && mode <= 1 && group != 0xB;  // ABCD SBCD ADDX SUBX EXG
        bool cmpm = group == 0xB && opmode >= 4 && mode == 1;
        bool multiply = (group == 0xC) && (opmode == 3 || opmode == 7);
        if (!x_form && !cmpm && !multiply) in.emit = Emit::kNative;  // OR SUB CMP EOR AND ADD, ADDA SUBA CMPA
    }
    return in;
}

}  // namespace translate68k
