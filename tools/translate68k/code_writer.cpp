/*
 * Prints decoded 68000 blocks as C++ text, one function per chunk, and then the tables that tie
 * those functions to their image. For each chunk one BlockWriter appends to a string stream, going
 * from instruction to a routed call or to native, and from native to flow for control transfers.
 * Its helpers append statements as they run and return names or expressions, so their call order
 * fixes both the order of the generated statements and the order in which extension words are
 * consumed. The generated code shares the cycle budget cr, the state s, the last performed
 * instruction lp and the lookup address target.
 */
#include "tools/translate68k/code_writer.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "cpu68k/core.h"

namespace translate68k {

namespace {

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}
std::string label(uint32_t pc) {
    char b[16];
    std::snprintf(b, sizeof b, "b_%04X", pc);
    return b;
}
std::string sz(int size) { return std::to_string(size); }
std::string mask(int size) { return size == 1 ? "0xFFu" : size == 2 ? "0xFFFFu" : "0xFFFFFFFFu"; }
std::string areg(uint32_t r) { return "s.regs[" + std::to_string(8 + r) + "]"; }
std::string dreg(uint32_t r) { return "s.regs[" + std::to_string(r) + "]"; }
int size_of_field(uint32_t f) { return f == 0 ? 1 : f == 1 ? 2 : 4; }

// The code of one block, written instruction by instruction.
class BlockWriter {
  public:
    // Both arguments are kept by reference, so the stream and the set of block heads must outlive
    // the writer, and the set must be complete before the first block is written because branches
    // may go forward.
    BlockWriter(std::ostringstream& o, const std::set<uint32_t>& here) : o_(o), here_(here) {}

    void write(const Block& b) {
        o_ << label(b.head) << ":\n";
        // The budget is checked before anything in the block is performed, so leaving here puts
        // the head in s.pc for a later resume. lp is not touched and still names the instruction
        // that led here.
        o_ << "    if (cr <= " << b.threshold << ") { s.pc = " << hex(b.head) << "; goto leave; }\n";
        // The count comes after the budget check, so an entry that leaves at once is not counted.
        if (b.head == node_pc) o_ << "    ++ams_run.node_counter;\n";
        for (const Instruction& in : b.instructions) instruction(in);
        // Needs at least one instruction in the block. A last instruction that does not end the
        // block itself gets an explicit transfer to the fall-through address, which leaves the
        // chunk when leaves_after is set even if that address has a label here.
        const Instruction& last = b.instructions.back();
        if (!last.ends_block()) transfer(last.pc, b.fall_through, b.leaves_after);
    }

    uint32_t node_pc = 0x3F02;

  private:
    std::ostringstream& o_;
    const std::set<uint32_t>& here_;
    const Instruction* in_ = nullptr;
    int ext_ = 1;  // next extension word
    // Never reset, so local names stay distinct across all blocks that one writer produces.
    int temp_ = 0;

    std::string fresh() {
        char name[16];
        std::snprintf(name, sizeof name, "t%d", temp_++);
        return name;
    }
    // Each call consumes a word. Callers must ask in encoding order: an immediate before the words
    // of its effective address, and a MOVE's source before its destination.
    uint32_t next_word() { return in_->words[ext_++]; }
    // Address of the word that next_word would return, which is the base for PC-relative modes. An
    // instruction at 0x1000 with no extension word read yet gives 0x1002.
    uint32_t ext_pc() const { return in_->pc + 2 * static_cast<uint32_t>(ext_); }

    // Continues at an entry of this chunk or leaves with PC = target; either way the
    // instruction at `from` is the last one performed (for the previous PC at a way out).
    void transfer(uint32_t from, uint32_t target, bool force_leave = false) {
        o_ << "    " << transfer_text(from, target, force_leave) << "\n";
    }
    std::string transfer_text(uint32_t from, uint32_t target, bool force_leave = false) {
        std::string last = "lp = " + hex(from) + "u; ";
        // A goto is possible just for block heads of this chunk, as no other address has a label.
        // With force_leave even such a target goes out through s.pc.
        if (!force_leave && here_.count(target)) return last + "goto " + label(target) + ";";
        return "s.pc = " + hex(target) + "; " + last + "goto leave;";
    }
    std::string transfer_text(uint32_t target) { return transfer_text(in_->pc, target); }

    // The index term of a brief extension word.
    std::string index_term(uint32_t ext) {
        // The top four bits number data and address registers in one run, matching the layout of
        // s.regs. For example 0x9802 gives regs[9], which is A1, and its bit 0x800 selects the
        // whole register instead of the sign-extended low word.
        std::string r = "s.regs[" + std::to_string(ext >> 12) + "]";
        return (ext & 0x800) ? r : "sx16(" + r + ")";
    }

    // Writes the address computation of a memory operand (with its side effects) into a
    // new local and returns the local's name.
    std::string address(int mode, uint32_t reg, int size) {
        std::string a = fresh();
        // Byte steps on A7 are 2, so the stack pointer stays even.
        uint32_t step = (size == 1 && reg == 7) ? 2 : static_cast<uint32_t>(size);
        switch (mode) {
            case 2:
                o_ << "        uint32_t " << a << " = " << areg(reg) << ";\n";
                break;
            case 3:
                // The local takes the address before the increment. Callers reuse this local for a
                // write-back, so the register moves once per operand.
                o_ << "        uint32_t " << a << " = " << areg(reg) << "; " << areg(reg) << " += " << step
                   << ";\n";
                break;
            case 4:
                o_ << "        " << areg(reg) << " -= " << step << "; uint32_t " << a << " = " << areg(reg)
                   << ";\n";
                break;
            case 5:
                // The displacement is sign-extended now and printed as an unsigned constant, so -2
                // becomes 0xFFFFFFFEu and the 32-bit addition wraps to a subtraction of 2.
                o_ << "        uint32_t " << a << " = " << areg(reg) << " + "
                   << hex(static_cast<uint32_t>(static_cast<int16_t>(next_word()))) << "u;\n";
                break;
            case 6: {
                uint32_t ext = next_word();
                o_ << "        uint32_t " << a << " = " << areg(reg) << " + "
                   << hex(static_cast<uint32_t>(static_cast<int8_t>(ext & 0xFF))) << "u + " << index_term(ext)
                   << ";\n";
                break;
            }
            case 7:
                o_ << "        uint32_t " << a << " = "
                   << hex(static_cast<uint32_t>(static_cast<int16_t>(next_word()))) << "u;\n";
                break;
            case 8: {
                uint32_t hi = next_word(), lo = next_word();
                o_ << "        uint32_t " << a << " = " << hex((hi << 16) | lo) << "u;\n";
                break;
            }
            case 9: {
                // The base must be taken before next_word advances past the displacement; the
                // other order would put the address 2 too high.
                uint32_t base = ext_pc();
                o_ << "        uint32_t " << a << " = "
                   << hex(base + static_cast<uint32_t>(static_cast<int16_t>(next_word()))) << "u;\n";
                break;
            }
            case 10: {
                uint32_t base = ext_pc();
                uint32_t ext = next_word();
                o_ << "        uint32_t " << a << " = "
                   << hex(base + static_cast<uint32_t>(static_cast<int8_t>(ext & 0xFF))) << "u + "
                   << index_term(ext) << ";\n";
                break;
            }
        }
        // Register and immediate modes have no case above and would yield the name of an
        // undeclared local, so callers must deal with them first.
        return a;
    }

    // The value of a source operand, zero-extended.
    std::string read(int mode, uint32_t reg, int size) {
        if (mode <= 1) {
            char text[48];
            // A register operand comes back as an expression, not a local, and is evaluated
            // wherever the caller places the text. A caller that changes the register in between
            // must copy the value first.
            std::snprintf(text, sizeof text, "(s.regs[%u] & %s)", (mode == 1 ? 8 : 0) + reg,
                          mask(size).c_str());
            return text;
        }
        if (mode == 11) {
            // A byte immediate occupies the low half of a full extension word, hence the mask; a
            // long one is two words, high word first.
            uint32_t v = next_word();
            if (size == 4) v = (v << 16) | next_word();
            return hex(v & (size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF)) + "u";
        }
        std::string a = address(mode, reg, size);
        std::string v = fresh();
        o_ << "        uint32_t " << v << " = rd" << size * 8 << "(" << a << ");\n";
        return v;
    }

    // A read-modify-write operand: returns the value local; *where receives the write-back.
    std::string operand(int mode, uint32_t reg, int size, std::string* where) {
        // The address is computed once and serves both the read and the write-back. The text put
        // in *where is an unfinished call: the caller appends the value and the closing
        // parenthesis. Mode 1 is not handled here, so address registers must be sorted out before
        // the call.
        std::string v = fresh();
        if (mode == 0) {
            o_ << "        uint32_t " << v << " = " << dreg(reg) << " & " << mask(size) << ";\n";
            *where = "wd<" + sz(size) + ">(s, " + std::to_string(reg) + ", ";
            return v;
        }
        std::string a = address(mode, reg, size);
        o_ << "        uint32_t " << v << " = rd" << size * 8 << "(" << a << ");\n";
        *where = "wr" + std::to_string(size * 8) + "(" + a + ", ";
        return v;
    }

    // Stores a value through a MOVE destination. The source must already have been read, since
    // this consumes the destination's extension words; an address register as destination is
    // handled by the caller.
    void write_to(int mode, uint32_t reg, int size, const std::string& value) {
        if (mode == 0) {
            o_ << "        wd<" << size << ">(s, " << reg << ", " << value << ");\n";
            return;
        }
        std::string a = address(mode, reg, size);
        o_ << "        wr" << size * 8 << "(" << a << ", " << value << ");\n";
    }

    void charge(uint32_t cycles) { o_ << "        cr -= " << cycles << ";\n"; }

    void instruction(const Instruction& in) {
        in_ = &in;
        // Word 0 is the opcode, so reading of extension words starts at 1 again for each
        // instruction.
        ext_ = 1;
        const uint32_t op = in.opcode();
        // Each instruction gets its own braces, because C++ forbids a goto into the scope of an
        // initialised local and the block labels are jump targets.
        o_ << "    {  // " << hex(in.pc) << ": " << hex(op) << "\n";
        if (in.emit == Emit::kRoute) {
            // The correction has to precede the routed call, which may change the very register
            // that holds the bit number, as in BCHG D0,D0.
            bit_correction(in);
            o_ << "        route(l, " << hex(in.pc) << ", " << hex(op) << ");\n";
        } else if (in.emit == Emit::kRouteReturn) {
            route_and_return(in);
        } else {
            native(in);
        }
        o_ << "    }\n";
    }

    // The instructions after which the chunk returns, with the core's state current.
    void route_and_return(const Instruction& in) {
        const uint32_t op = in.opcode();
        if ((op & 0xF1C0) == 0x80C0) {  // DIVU.W
            o_ << "        route_divu<" << ea_mode_index((op >> 3) & 7, op & 7) << ">(l, " << hex(in.pc)
               << ", " << hex(op) << ");\n";
        } else if ((op & 0xFFC0) == 0x4840) {  // PEA
            // The effective address is worked out in the chunk, from its extension words, and
            // handed over as a local.
            std::string a = address(ea_mode_index((op >> 3) & 7, op & 7), op & 7, 4);
            o_ << "        route_pea(l, " << hex(in.pc) << ", " << hex(op) << ", " << in.length << ", " << a
               << ");\n";
        } else {  // RTE, ANDI ORI EORI #imm,SR
            o_ << "        route_status_write(l, " << hex(in.pc) << ", " << hex(op) << ");\n";
        }
        // Returns directly and so bypasses the write_back at the leave label.
        o_ << "        return;\n";
    }

    // BCHG, BCLR and BSET on a data register cost 2 less for a bit number below 16.
    void bit_correction(const Instruction& in) {
        uint32_t op = in.opcode();
        // The two patterns pick static BCLR, and static BCHG and BSET, leaving BTST out. Bit
        // numbers count modulo 32 on a register, so testing 0x10 is enough: 37 is 0x25, has that
        // bit clear and means bit 5. A static number is settled here, a dynamic one in the
        // generated code.
        if (((op & 0xFFC0) == 0x0880 || (op & 0xFF40) == 0x0840) && (op & 0x38) == 0) {
            if (!(in.words[1] & 0x10)) o_ << "        cr += 2;\n";
        } else if ((op & 0xF138) == 0x0100 && (op & 0xC0) != 0) {
            o_ << "        if (!(" << dreg((op >> 9) & 7) << " & 0x10)) cr += 2;\n";
        }
    }

    // To a target computed when the instruction runs: out when the slice is used up, else
    // through the entry table.
    void dynamic_transfer(const Instruction& in) {
        o_ << "        lp = " << hex(in.pc) << "u;\n";
        // A target without an entry in this chunk still gets out, since lookup stores it in s.pc
        // and leaves.
        o_ << "        if (cr <= 0) { s.pc = target; goto leave; }\n        goto lookup;\n";
    }

    void native(const Instruction& in);
    void flow(const Instruction& in);
    void alu(char kind, int size, const std::string& src, const std::string& dst, const std::string& where);
};

// Writes every control transfer and charges for it itself. The charge must stand before the
// transfer text, because that text ends in a goto and nothing after it would run.
void BlockWriter::flow(const Instruction& in) {
    const uint32_t op = in.opcode();
    const uint32_t cost = in.table_cost;
    if ((op >> 12) == 0x6) {
        uint32_t cc = (op >> 8) & 15;
        bool word = (op & 0xFF) == 0;
        if (cc == 1) {  // BSR
            o_ << "        s.regs[15] -= 4; wr32(s.regs[15], " << hex(in.next()) << "u);\n";
            charge(cost);
            o_ << "        " << transfer_text(in.target) << "\n";
        } else if (cc == 0) {  // BRA
            if (in.target == in.pc) {
                // A branch to itself can do nothing but use up the budget, so all its passes are
                // taken at once. With 57 cycles left and a cost of 10, the remainder 7 less 10
                // gives -3, the same as six single passes. The forced leave avoids a jump back to
                // the label.
                o_ << "        cr %= " << cost << "; cr -= " << cost << "; "
                   << transfer_text(in.pc, in.pc, true) << "\n";
            } else {
                charge(cost);
                o_ << "        " << transfer_text(in.target) << "\n";
            }
        } else {
            // A taken branch pays 10 inside the braces, before its goto. The charge written below
            // is reached by the untaken path alone, 12 with a word displacement and 8 with a byte
            // one.
            o_ << "        if (cpu68k::condition(s, " << cc << ")) { cr -= 10; " << transfer_text(in.target)
               << " }\n";
            charge(word ? 12 : 8);
        }
        return;
    }
    if ((op & 0xF0F8) == 0x50C8) {  // DBcc
        uint32_t cc = (op >> 8) & 15, r = op & 7;
        o_ << "        if (cpu68k::condition(s, " << cc << ")) { cr -= 12; } else {\n";
        // Counts in the low word and keeps the high word. From 0x00050001 the count becomes 0 and
        // the loop goes on; from 0x00050000 it wraps to 0xFFFF, the register holds 0x0005FFFF and
        // the loop ends at a cost of 14.
        o_ << "            uint32_t n = (" << dreg(r) << " - 1) & 0xFFFF; " << dreg(r) << " = (" << dreg(r)
           << " & 0xFFFF0000u) | n;\n";
        o_ << "            if (n != 0xFFFF) { cr -= 10; " << transfer_text(in.target) << " }\n";
        o_ << "            cr -= 14;\n        }\n";
        return;
    }
    if (op == 0x4E75) {  // RTS
        o_ << "        target = rd32(s.regs[15]); s.regs[15] += 4;\n";
        charge(cost);
        dynamic_transfer(in);
        return;
    }
    // JMP, JSR
    bool call = !(op & 0x40);
    int m = ea_mode_index((op >> 3) & 7, op & 7);
    if (in.flow == Flow::kJump || in.flow == Flow::kCall) {
        // The decoder has already resolved the target, so the extension words are stepped over
        // instead of read.
        ext_ = 1 + ea_extension_words(m, 4);
        if (call) o_ << "        s.regs[15] -= 4; wr32(s.regs[15], " << hex(in.next()) << "u);\n";
        if (!call && in.target == in.pc) {
            o_ << "        cr %= " << cost << "; cr -= " << cost << "; " << transfer_text(in.pc, in.pc, true)
               << "\n";
            return;
        }
        charge(cost);
        o_ << "        " << transfer_text(in.target) << "\n";
        return;
    }
    // The target is fixed before the return address is pushed; otherwise JSR (A7) would use the
    // already lowered stack pointer.
    std::string a = address(m, op & 7, 4);
    o_ << "        target = " << a << ";\n";
    if (call) {
        o_ << "        s.regs[15] -= 4; wr32(s.regs[15], " << hex(in.next()) << "u);\n";
    } else {
        // The run-time form of the jump to itself. The remainder less the cost is below zero, so
        // the check in dynamic_transfer then leaves the chunk.
        o_ << "        if (target == " << hex(in.pc) << "u) cr %= " << cost << ";\n";
    }
    charge(cost);
    dynamic_transfer(in);
}

// Writes the straight-line instructions, with the one charge at the end; control transfers go to
// flow and return early because flow has charged them. The tests form a chain, so the final else
// relies on the decoder marking as native none but the forms it can write.
void BlockWriter::native(const Instruction& in) {
    const uint32_t op = in.opcode();
    const uint32_t group = op >> 12;
    const uint32_t x = (op >> 9) & 7, y = op & 7;
    const int m = ea_mode_index((op >> 3) & 7, y);
    if (in.flow != Flow::kSequential) {
        flow(in);
        return;
    }
    const uint32_t cost = in.table_cost;
    if (group >= 1 && group <= 3) {  // MOVE, MOVEA
        int size = group == 1 ? 1 : group == 2 ? 4 : 2;
        // The destination field of a MOVE has its parts the other way round from a source field:
        // mode in bits 6 to 8, register in bits 9 to 11.
        int dst = ea_mode_index((op >> 6) & 7, x);
        std::string v = read(m, y, size);
        if (dst == 1) {
            // MOVEA fills the whole register by sign extension and leaves the flags alone.
            o_ << "        " << areg(x) << " = cpu68k::sign_extend<" << size << ">(" << v << ");\n";
        } else {
            // The value is copied before write_to runs, because the destination may change the
            // source register: MOVE.L A0,-(A0) must store A0 as it was before the decrement.
            std::string t = fresh();
            o_ << "        uint32_t " << t << " = " << v << ";\n";
            o_ << "        cpu68k::set_logic_flags<" << size << ">(s, " << t << ");\n";
            write_to(dst, x, size, t);
        }
    } else if (group == 7) {  // MOVEQ
        o_ << "        " << dreg(x) << " = " << hex(static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF)))
           << "u;\n";
        o_ << "        cpu68k::set_logic_flags<4>(s, " << dreg(x) << ");\n";
    } else if ((op & 0xF1C0) == 0x41C0) {  // LEA
        std::string a = address(m, y, 4);
        o_ << "        " << areg(x) << " = " << a << ";\n";
    } else if ((op & 0xFF00) == 0x4200) {  // CLR
        int size = size_of_field((op >> 6) & 3);
        if (m == 0) {
            o_ << "        wd<" << size << ">(s, " << y << ", 0);\n";
        } else {
            std::string a = address(m, y, size);
            // On the 68000 CLR reads its memory operand before writing zero, so the read is kept
            // although its value is dropped.
            o_ << "        (void)rd" << size * 8 << "(" << a << "); wr" << size * 8 << "(" << a << ", 0);\n";
        }
        o_ << "        cpu68k::set_logic_flags<" << size << ">(s, 0);\n";
    } else if ((op & 0xFF00) == 0x4A00) {  // TST
        int size = size_of_field((op >> 6) & 3);
        std::string v = read(m, y, size);
        o_ << "        cpu68k::set_logic_flags<" << size << ">(s, " << v << ");\n";
    } else if ((op & 0xFFF8) == 0x4840) {  // SWAP
        o_ << "        " << dreg(y) << " = (" << dreg(y) << " << 16) | (" << dreg(y) << " >> 16);\n";
        o_ << "        cpu68k::set_logic_flags<4>(s, " << dreg(y) << ");\n";
    } else if ((op & 0xFFF8) == 0x4880) {  // EXT.W
        // The upper word survives: 0x12340080 becomes 0x1234FF80.
        o_ << "        " << dreg(y) << " = (" << dreg(y) << " & 0xFFFF0000u) | (sx8(" << dreg(y)
           << ") & 0xFFFF);\n";
        o_ << "        cpu68k::set_logic_flags<2>(s, " << dreg(y) << ");\n";
    } else if ((op & 0xFFF8) == 0x48C0) {  // EXT.L
        o_ << "        " << dreg(y) << " = sx16(" << dreg(y) << ");\n";
        o_ << "        cpu68k::set_logic_flags<4>(s, " << dreg(y) << ");\n";
    } else if (op == 0x4E71) {  // NOP
    } else if (group == 5) {    // ADDQ, SUBQ
        // A zero in the three-bit quick field stands for 8.
        uint32_t q = x ? x : 8;
        bool sub = op & 0x100;
        int size = size_of_field((op >> 6) & 3);
        if (m == 1) {
            // On an address register the whole 32 bits change whatever the size field says, and no
            // flags are set.
            o_ << "        " << areg(y) << (sub ? " -= " : " += ") << q << ";\n";
        } else {
            std::string where;
            std::string v = operand(m, y, size, &where);
            o_ << "        " << where << "cpu68k::" << (sub ? "sub" : "add") << "_flags<" << size << ">(s, "
               << q << ", " << v << "));\n";
        }
    } else if (group == 0) {  // ORI ANDI SUBI ADDI EORI CMPI
        int size = size_of_field((op >> 6) & 3);
        uint32_t kind = (op >> 9) & 7;
        // The immediate precedes the effective address words, so it must be consumed before read
        // or operand is called.
        uint32_t imm = next_word();
        if (size == 4) imm = (imm << 16) | next_word();
        imm &= size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
        std::string src = hex(imm) + "u";
        // CMPI stores nothing, so it takes the plain read and no write-back.
        if (kind == 6) {
            std::string v = read(m, y, size);
            o_ << "        cpu68k::cmp_flags<" << size << ">(s, " << src << ", " << v << ");\n";
        } else {
            std::string where;
            std::string v = operand(m, y, size, &where);
            alu(kind == 0   ? '|'
                : kind == 1 ? '&'
                : kind == 2 ? '-'
                : kind == 3 ? '+'
                            : '^',
                size, src, v, where);
        }
    } else {  // OR SUB CMP EOR AND ADD and the address forms
        uint32_t opmode = (op >> 6) & 7;
        // The letter c covers group B, where the opmode decides between CMP and EOR.
        char kind = group == 0x8 ? '|' : group == 0x9 ? '-' : group == 0xC ? '&' : group == 0xD ? '+' : 'c';
        if (opmode == 3 || opmode == 7) {  // ADDA SUBA CMPA
            int size = opmode == 3 ? 2 : 4;
            std::string v = read(m, y, size);
            std::string t = fresh();
            // Word sources are widened and the operation is done on the full address register, so
            // ADDA.W with 0xFFFE lowers it by 2. ADDA and SUBA set no flags.
            o_ << "        uint32_t " << t << " = cpu68k::sign_extend<" << size << ">(" << v << ");\n";
            if (kind == 'c')
                o_ << "        cpu68k::cmp_flags<4>(s, " << t << ", " << areg(x) << ");\n";
            else
                o_ << "        " << areg(x) << (kind == '-' ? " -= " : " += ") << t << ";\n";
        } else if (opmode < 3) {  // <ea>,Dn
            int size = size_of_field(opmode);
            std::string v = read(m, y, size);
            if (kind == 'c') {
                o_ << "        cpu68k::cmp_flags<" << size << ">(s, " << v << ", " << dreg(x) << ");\n";
            } else {
                std::string d = fresh();
                o_ << "        uint32_t " << d << " = " << dreg(x) << ";\n";
                alu(kind, size, v, d, "wd<" + sz(size) + ">(s, " + std::to_string(x) + ", ");
            }
        } else {  // Dn,<ea>; for group B this is EOR
            // Opmodes 4, 5 and 6 become size fields 0, 1 and 2.
            int size = size_of_field(opmode & 3);
            if (kind == 'c') kind = '^';
            std::string where;
            std::string v = operand(m, y, size, &where);
            alu(kind, size, dreg(x), v, where);
        }
    }
    o_ << "        cr -= " << cost << ";\n";
}

// dst = dst op src with the flags of the operation, written through `where`.
void BlockWriter::alu(char kind, int size, const std::string& src, const std::string& dst,
                      const std::string& where) {
    // The flag helper yields the result as well, so the calculation, flags and store nest in one
    // statement.
    if (kind == '+' || kind == '-') {
        o_ << "        " << where << "cpu68k::" << (kind == '-' ? "sub" : "add") << "_flags<" << size
           << ">(s, " << src << ", " << dst << "));\n";
        return;
    }
    std::string r = fresh();
    // The mask is needed because a data register operand may arrive whole, with bits above the
    // operand size.
    o_ << "        uint32_t " << r << " = (" << src << " " << kind << " " << dst << ") & " << mask(size)
       << ";\n";
    o_ << "        " << where << r << ");\n";
    o_ << "        cpu68k::set_logic_flags<" << size << ">(s, " << r << ");\n";
}

}  // namespace

uint64_t fnv1a(uint64_t h, const uint8_t* bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        // The xor comes before the multiplication, as FNV-1a demands. Passing an earlier result as
        // h continues that digest over further bytes, and a size of 0 returns h unchanged.
        h ^= bytes[i];
        h *= 0x100000001B3ULL;
    }
    return h;
}

// Lays out the function in the order slot table, load, lookup switch, blocks, way out. Both the
// first entry and later computed jumps pass through the lookup.
std::string chunk_source(const Translation&, const Chunk& chunk, const Output& out) {
    std::ostringstream o;
    std::set<uint32_t> here;
    for (const Block& b : chunk.blocks) here.insert(b.head);
    std::string name = out.prefix + "_chunk_" + std::to_string(chunk.number);
    o << "// Generated by translate68k: chunk " << chunk.number << ", " << chunk.blocks.size()
      << " blocks. Valid only for the image it was made from.\n";
    o << "#include \"machines/amsterdam/chunk_support.h\"\n\n";
    o << "namespace brisel::amsterdam::" << out.prefix << " {\n\n";
    o << "void " << name << "();\n\n";
    o << "#pragma GCC diagnostic ignored \"-Wunused-label\"\n";
    o << "void " << name << "() {\n";
    o << "    using namespace brisel::amsterdam::chunk;\n";
    // A chunk without blocks still gets an empty function, since the table file refers to it by
    // name.
    if (chunk.blocks.empty()) {
        o << "}\n\n}  // namespace brisel::amsterdam::" << out.prefix << "\n";
        return o.str();
    }
    o << "    static const uint16_t kSlots[" << chunk.slots << "] = {";
    std::map<uint32_t, int> case_of;
    int n = 0;
    // Case numbers start at 1, so that 0 in a slot can mean that no block begins there.
    for (const Block& b : chunk.blocks) case_of[b.head] = ++n;
    for (uint32_t i = 0; i < chunk.slots; ++i) {
        // One slot stands for one even address: with a base of 0x1000, a block at 0x1006 has slot
        // 3.
        auto it = case_of.find(chunk.base + 2 * i);
        o << (i % 32 == 0 ? "\n        " : "") << (it == case_of.end() ? 0 : it->second) << ",";
    }
    o << "};\n";
    o << "    Locals l;\n    load(l);\n    cpu68k::M68kState& s = l.s;\n    int32_t& cr = l.cr;\n";
    // target starts as the entry PC, and lp says that no instruction has been performed, which is
    // what write_back receives if the chunk leaves before its first transfer.
    o << "    uint32_t target = s.pc;\n    uint32_t lp = kNoInstruction;\n";
    o << "lookup: {\n        uint32_t index = entry_index(target, " << hex(chunk.base) << "u);\n";
    o << "        if (index >= " << chunk.slots << "u) { s.pc = target; goto leave; }\n";
    o << "        switch (kSlots[index]) {\n";
    for (const auto& [pc, c] : case_of) o << "            case " << c << ": goto " << label(pc) << ";\n";
    o << "            default: s.pc = target; goto leave;\n        }\n    }\n";
    BlockWriter writer(o, here);
    for (const Block& b : chunk.blocks) writer.write(b);
    o << "leave:\n    write_back(l, lp);\n}\n\n}  // namespace brisel::amsterdam::" << out.prefix << "\n";
    return o.str();
}

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs even after a short write, and its result counts because buffered data may fail
    // to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

void bytes(std::ostringstream& o, const uint8_t* data, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        o << (i % 32 == 0 ? "\n    " : "") << static_cast<unsigned>(data[i]) << ",";
}

}  // namespace

// Needs an image of 65536 bytes. It stops at the first file that fails and leaves those already
// written in place; the table file comes last.
bool write_translation(const Translation& t, const uint8_t* image, const Output& out) {
    for (const Chunk& c : t.chunks)
        if (!write_file(out.directory + "/" + out.prefix + "_chunk_" + std::to_string(c.number) + ".cpp",
                        chunk_source(t, c, out)))
            return false;
    uint8_t index[32768] = {};
    // One byte per even address, with 0 for no chunk. Chunk numbers must therefore lie in 1 to 255
    // and block heads below 0x10000; a head at 0x1000 sets index[0x800].
    for (const Chunk& c : t.chunks)
        for (const Block& b : c.blocks) index[b.head / 2] = static_cast<uint8_t>(c.number);
    // The core's tables must be filled before instruction_cycles is read below.
    cpu68k::M68kCore::initialise();
    uint64_t rom_digest = fnv1a(out.digest_basis, image, 65536);
    std::set<uint16_t> costed;  // opcodes whose costs the chunks hold
    for (const Chunk& c : t.chunks)
        for (const Block& b : c.blocks)
            for (const Instruction& in : b.instructions) costed.insert(in.opcode());

    std::ostringstream h;
    h << "// Generated by translate68k.\n#pragma once\n\n#include \"machines/amsterdam/dispatch.h\"\n\n";
    h << "const brisel::amsterdam::AmsTranslation& " << out.prefix << "_translation();\n";
    if (!write_file(out.directory + "/" + out.prefix + "_translation.h", h.str())) return false;

    std::ostringstream o;
    o << "// Generated by translate68k: " << t.chunks.size() << " chunks, " << t.entries.size()
      << " entry PCs, " << t.instructions << " instructions.\n";
    o << "#include \"" << out.prefix << "_translation.h\"\n\n";
    o << "namespace brisel::amsterdam::" << out.prefix << " {\n";
    for (const Chunk& c : t.chunks) o << "void " << out.prefix << "_chunk_" << c.number << "();\n";
    o << "namespace {\nconst uint8_t kIndex[32768] = {";
    bytes(o, index, sizeof index);
    o << "};\nconst AmsChunk kTable[" << t.chunks.size() + 1 << "] = {nullptr";
    // Index values select entries of this table, so the chunks must be numbered from 1 in list
    // order, behind the null entry at 0.
    for (const Chunk& c : t.chunks) o << ", &" << out.prefix << "_chunk_" << c.number;
    o << "};\nalignas(64) const uint8_t kRom[65536] = {";
    bytes(o, image, 65536);
    o << "};\nconst uint16_t kCostOpcodes[" << costed.size() + 1 << "] = {";
    int i = 0;
    for (uint16_t op : costed) o << (i++ % 16 == 0 ? "\n    " : "") << op << ",";
    // The closing 0 keeps the arrays from being empty and is not part of the count given to the
    // translation. Both arrays walk the same sorted set, so equal positions belong to the same
    // opcode.
    o << "0};\nconst uint8_t kCosts[" << costed.size() + 1 << "] = {";
    i = 0;
    for (uint16_t op : costed)
        o << (i++ % 32 == 0 ? "\n    " : "") << unsigned{cpu68k::instruction_cycles[op]} << ",";
    o << "0};\n}  // namespace\n}  // namespace brisel::amsterdam::" << out.prefix << "\n\n";
    o << "const brisel::amsterdam::AmsTranslation& " << out.prefix << "_translation() {\n";
    o << "    using namespace brisel::amsterdam::" << out.prefix << ";\n";
    char d[32];
    std::snprintf(d, sizeof d, "0x%016llXull", static_cast<unsigned long long>(rom_digest));
    // The generated object is static, so the reference that the function returns stays valid.
    o << "    static const brisel::amsterdam::AmsTranslation translation{" << d << ", kCostOpcodes, kCosts, "
      << costed.size() << ", kIndex, kTable, " << t.chunks.size() << ", kRom};\n    return translation;\n}\n";
    return write_file(out.directory + "/" + out.prefix + "_table.cpp", o.str());
}

}  // namespace translate68k
