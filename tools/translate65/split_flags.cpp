/*
 * Turns one 65C02 instruction at a time into C++ source text that works on the split flag locals.
 * split_flag_body puts out the operand text of its DataPath first, then the statements chosen by
 * mnemonic or opcode, which read the operand as v_ and leave N, Z, V and C as raw values instead
 * of building P. Branch conditions test those same locals, and P is assembled only where a whole
 * byte is wanted, as when PHP pushes it. The rule helpers stand apart: they write out two memory
 * access functions whose address tests come from scanning the description's map. The functions
 * keep no state between calls, so what links one instruction's text to the next is the meaning of
 * the locals.
 */
#include "tools/translate65/split_flags.h"

#include <sstream>

#include "tools/translate65/emit_text.h"

namespace translate65 {
namespace {

using cpu65::Mode;
using emit::h2;
using emit::h4;
using emit::is;
using emit::starts;

// The test "var lies in one of the ranges where member holds", as C++.
template <class Member>
std::string range_test(Member member, const std::string& var) {
    std::string cond;
    uint32_t a = 0;
    // Walks all 65,536 addresses and joins each unbroken run into one test. The counters are 32
    // bits wide because a 16-bit one would wrap to 0 after 0xFFFF and the loop would not end.
    while (a < 0x10000) {
        if (!member(a)) {
            ++a;
            continue;
        }
        uint32_t last = a;
        while (last + 1 < 0x10000 && member(last + 1)) ++last;
        if (!cond.empty()) cond += " || ";
        // An end of the address space needs one comparison. An inner run uses a single wrapping
        // subtraction: for 0x8000 to 0x8FFF the test is a - 0x8000 <= 0x0FFF, and a = 0x7FFF wraps
        // to 0xFFFF and fails.
        if (a == 0 && last == 0xFFFF)
            cond += "true";
        else if (a == 0)
            cond += var + " <= " + h4(last);
        else if (last == 0xFFFF)
            cond += var + " >= " + h4(a);
        else
            cond += "static_cast<uint16_t>(" + var + " - " + h4(a) + ") <= " + h4(last - a);
        a = last + 1;
    }
    // With no member at all the answer is the literal false, so the text stays a valid condition.
    return cond.empty() ? "false" : "(" + cond + ")";
}

}  // namespace

// Relies on c_flag being 0 or 1 and on p_rest having no bits outside 0x3C, since both are ORed in
// unmasked. With n_value and z_value 0x80, c_flag 1, v_value 0 and p_rest 0x30 the result is 0xB1.
std::string split_flag_pack() {
    return "static_cast<uint8_t>((n_value & 0x80) | p_rest | c_flag | (v_value != 0 ? 0x40 : 0) | "
           "(z_value == 0 ? 0x02 : 0))";
}

// The text of p is pasted five times next to & and >>, so pass a plain name or something equally
// free of side effects. Z is stored inverted: p = 0x43 gives c_flag 1, z_value 0 (Z set), v_value
// 0x40 and p_rest 0. n_value takes the whole byte because only its bit 7 is read.
std::string split_flag_split(const std::string& p) {
    return "c_flag = " + p + " & 1u; z_value = static_cast<uint8_t>(((" + p +
           " >> 1) & 1u) ^ 1u); n_value = " + p + "; v_value = " + p +
           " & 0x40u; p_rest = static_cast<uint8_t>(" + p + " & 0x3C); ";
}

std::string split_flag_unpack(const std::string& byte) {
    // The OR has to follow the split, which assigns p_rest afresh.
    return split_flag_split(byte) + "p_rest = static_cast<uint8_t>(p_rest | 0x30); ";
}

std::string split_flag_condition(const Instruction& in, const SplitFlagNames& names) {
    // BBR and BBS test a bit of memory, not a flag. Without this early return their opcodes would
    // reach the default below and count as taken.
    if (in.mode == Mode::ZeroPageRelative) return bit_branch_condition(in, names);
    switch (in.opcode) {
        case 0x10:
            return "(n_value & 0x80) == 0";
        case 0x30:
            return "(n_value & 0x80) != 0";
        case 0x50:
            return "v_value == 0";
        case 0x70:
            return "v_value != 0";
        case 0x90:
            return "c_flag == 0";
        case 0xB0:
            return "c_flag != 0";
        case 0xD0:
            return "z_value != 0";
        case 0xF0:
            return "z_value == 0";
        // Covers BRA, but also any opcode that is not a branch, so the caller must ask only about
        // branches.
        default:
            return "true";
    }
}

std::string split_flag_rule_helpers(const Description& d, const SplitFlagNames& names) {
    std::ostringstream o;
    const std::string image = range_test([&](uint32_t a) { return !d.on_bus(a); }, "a");
    const std::string ram = range_test([&](uint32_t a) { return d.in_ram(a); }, "a");
    const std::string rom = range_test([&](uint32_t a) { return d.in_rom(a); }, "a");
    // A mask other than 0xFFFF folds mirrored RAM onto its cells: with 0x07FF, address 0x0801 uses
    // m[0x0001].
    const std::string ram_cell = d.ram_mask == 0xFFFF ? "m[a]" : "m[a & " + h4(d.ram_mask) + "]";
    o << "[[maybe_unused]] static inline uint8_t " << names.rule_read << "(const uint8_t* m, uint16_t a) {\n";
    // When RAM is not mirrored, RAM and ROM are both read at m[a], so one test of everything off
    // the bus serves for both. With a mask only RAM may be folded, and ROM needs its own test.
    if (d.ram_mask == 0xFFFF)
        o << "    if (" << image << ") return m[a];\n";
    else
        o << "    if (" << ram << ") return " << ram_cell << ";\n    if (" << rom << ") return m[a];\n";
    o << "    return static_cast<uint8_t>(" << names.bus_read << "(a));\n}\n";
    // A write to ROM returns before the bus call, so it changes nothing and the bus does not see
    // it.
    o << "[[maybe_unused]] static inline void " << names.rule_write
      << "(uint8_t* m, uint16_t a, uint8_t v) {\n"
      << "    if (" << ram << ") {\n        " << ram_cell << " = v;\n        return;\n    }\n"
      << "    if (" << rom << ") return;\n"
      << "    " << names.bus_write << "(a, v);\n}\n";
    return o.str();
}

std::string split_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names) {
    std::ostringstream o;
    const std::string& m = names.memory;
    const DataPath path(d, in, names);
    const bool rmw = path.read_modify_write();
    const bool acc = path.accumulator();
    // Must come before any other text, as the statements below use v_.
    o << path.operand();
    auto store = [&](const std::string& value) { o << path.store(value); };
    // One result serves both flags: Z is read as "equal to 0" and N as bit 7. They remain two
    // locals because BIT and a pulled P can set N and Z together, which no single value could
    // express.
    auto nz = [&](const std::string& reg) { o << "n_value = z_value = " << reg << "; "; };

    if (is(in, "LDA")) {
        o << "a = v_; ";
        nz("a");
    } else if (is(in, "LDX")) {
        o << "x = v_; ";
        nz("x");
    } else if (is(in, "LDY")) {
        o << "y = v_; ";
        nz("y");
    } else if (is(in, "ORA")) {
        o << "a = static_cast<uint8_t>(a | v_); ";
        nz("a");
    } else if (is(in, "AND")) {
        o << "a = static_cast<uint8_t>(a & v_); ";
        nz("a");
    } else if (is(in, "EOR")) {
        o << "a = static_cast<uint8_t>(a ^ v_); ";
        nz("a");
    } else if (is(in, "ADC") || is(in, "SBC")) {
        // Binary subtraction is addition of the complement with the carry as "no borrow": a =
        // 0x50, v_ = 0x10, carry 1 gives 0x50 + 0xEF + 1 = 0x140, so a = 0x40 and the carry is 1.
        // The decimal helper takes v_ itself, not the complement.
        const bool sub = is(in, "SBC");
        const std::string mv = sub ? "static_cast<uint8_t>(~v_)" : "v_";
        // D is known only at run time, so both forms are emitted, the decimal one costing a cycle
        // more. In the binary form the sum is kept unsigned so that bit 8 holds the carry, and V
        // is taken before a is overwritten: 0x50 + 0x50 = 0xA0 sets it. V is 0x40 in one form and
        // 0x80 in the other, which is fine since it is only tested against 0.
        o << "if (p_rest & 0x08) { const cpu65::ArithmeticResult r_ = cpu65::" << (sub ? "sbc" : "adc")
          << "_decimal(a, static_cast<uint8_t>(c_flag), v_); a = r_.a; n_value = z_value = a; c_flag = r_.p "
             "& 1u; "
             "v_value = r_.p & 0x40u; cycles += 1; } else { const unsigned w_ = "
          << mv
          << "; const unsigned s_ = a + w_ + c_flag; v_value = ~(a ^ w_) & (a ^ s_) & 0x80u; c_flag = s_ >> "
             "8; "
             "a = static_cast<uint8_t>(s_); n_value = z_value = a; } ";
    } else if (is(in, "CMP") || is(in, "CPX") || is(in, "CPY")) {
        const std::string reg = is(in, "CMP") ? "a" : is(in, "CPX") ? "x" : "y";
        // The carry means "no borrow": 0x10 against 0x20 gives carry 0 and the difference 0xF0, so
        // N is set and Z clear. V is left alone.
        o << "c_flag = " << reg << " >= v_ ? 1u : 0u; n_value = z_value = static_cast<uint8_t>(" << reg
          << " - v_); ";
    } else if (is(in, "BIT")) {
        // The immediate form changes Z only. The others take N and V from the operand, not from
        // the AND: a = 0x01 with v_ = 0x80 sets both N and Z.
        if (in.mode == Mode::Immediate)
            o << "z_value = static_cast<uint8_t>(a & v_); ";
        else
            o << "n_value = v_; v_value = v_ & 0x40u; z_value = static_cast<uint8_t>(a & v_); ";
    } else if (const char* source = stored_value(in)) {
        store(source);
    } else if (rmw || acc) {
        // The new value goes to o_ so that v_ and a keep their old values while flags are worked
        // out. ROL and ROR must build o_ before replacing c_flag, which they shift in: 0x80 with
        // carry 1 rotates left to 0x01, carry 1. RMB and SMB hold their bit number in opcode bits
        // 4 to 6, so 0x37 and 0xB7 both mean bit 3.
        const std::string src = acc ? "a" : "v_";
        if (is(in, "ASL"))
            o << "c_flag = " << src << " >> 7; const uint8_t o_ = static_cast<uint8_t>(" << src << " << 1); ";
        else if (is(in, "LSR"))
            o << "c_flag = " << src << " & 1u; const uint8_t o_ = static_cast<uint8_t>(" << src << " >> 1); ";
        else if (is(in, "ROL"))
            o << "const uint8_t o_ = static_cast<uint8_t>((" << src << " << 1) | c_flag); c_flag = " << src
              << " >> 7; ";
        else if (is(in, "ROR"))
            o << "const uint8_t o_ = static_cast<uint8_t>((" << src
              << " >> 1) | (c_flag << 7)); c_flag = " << src << " & 1u; ";
        else if (is(in, "INC"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " + 1); ";
        else if (is(in, "DEC"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " - 1); ";
        else if (is(in, "TSB"))
            o << "z_value = static_cast<uint8_t>(a & v_); const uint8_t o_ = static_cast<uint8_t>(v_ | a); ";
        else if (is(in, "TRB"))
            o << "z_value = static_cast<uint8_t>(a & v_); const uint8_t o_ = static_cast<uint8_t>(v_ & ~a); ";
        else if (starts(in, "RMB"))
            o << "const uint8_t o_ = static_cast<uint8_t>(v_ & " << h2(~(1u << ((in.opcode >> 4) & 7)))
              << "); ";
        else if (starts(in, "SMB"))
            o << "const uint8_t o_ = static_cast<uint8_t>(v_ | " << h2(1u << ((in.opcode >> 4) & 7)) << "); ";
        // TSB and TRB have already set Z from a & v_, and RMB and SMB change no flags, so the
        // result must not reach N and Z for these.
        if (!is(in, "TSB") && !is(in, "TRB") && !starts(in, "RMB") && !starts(in, "SMB")) nz("o_");
        if (acc)
            o << "a = o_; ";
        else
            store("o_");
    } else {
        switch (in.opcode) {
            case 0xAA:
                o << "x = a; ";
                nz("x");
                break;
            case 0xA8:
                o << "y = a; ";
                nz("y");
                break;
            case 0x8A:
                o << "a = x; ";
                nz("a");
                break;
            case 0x98:
                o << "a = y; ";
                nz("a");
                break;
            case 0xBA:
                o << "x = s; ";
                nz("x");
                break;
            // TXS sets no flags, unlike TSX.
            case 0x9A:
                o << "s = x; ";
                break;
            case 0xE8:
                o << "x = static_cast<uint8_t>(x + 1); ";
                nz("x");
                break;
            case 0xC8:
                o << "y = static_cast<uint8_t>(y + 1); ";
                nz("y");
                break;
            case 0xCA:
                o << "x = static_cast<uint8_t>(x - 1); ";
                nz("x");
                break;
            case 0x88:
                o << "y = static_cast<uint8_t>(y - 1); ";
                nz("y");
                break;
            case 0x18:
                o << "c_flag = 0; ";
                break;
            case 0x38:
                o << "c_flag = 1; ";
                break;
            case 0x58:
                o << "p_rest = static_cast<uint8_t>(p_rest & ~0x04); ";
                break;
            case 0x78:
                o << "p_rest = static_cast<uint8_t>(p_rest | 0x04); ";
                break;
            case 0xD8:
                o << "p_rest = static_cast<uint8_t>(p_rest & ~0x08); ";
                break;
            case 0xF8:
                o << "p_rest = static_cast<uint8_t>(p_rest | 0x08); ";
                break;
            case 0xB8:
                o << "v_value = 0; ";
                break;
            case 0x48:
                // Pushes store first and then decrement, straight into the memory array without
                // path.store. The cast keeps s in the stack page: after a push at s = 0x00 it
                // becomes 0xFF.
                o << m << "[0x100 | s] = a; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0xDA:
                o << m << "[0x100 | s] = x; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x5A:
                o << m << "[0x100 | s] = y; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x08:
                // Bits 4 and 5 are set in the pushed byte only; p_rest keeps its value.
                o << m << "[0x100 | s] = static_cast<uint8_t>(" << split_flag_pack()
                  << " | 0x30); s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x68:
                // Pulls increment first, the reverse of a push, so s points at the next free cell
                // between instructions.
                o << "s = static_cast<uint8_t>(s + 1); a = " << m << "[0x100 | s]; ";
                nz("a");
                break;
            case 0xFA:
                o << "s = static_cast<uint8_t>(s + 1); x = " << m << "[0x100 | s]; ";
                nz("x");
                break;
            case 0x7A:
                o << "s = static_cast<uint8_t>(s + 1); y = " << m << "[0x100 | s]; ";
                nz("y");
                break;
            case 0x28:
                // The byte goes into b_ because the unpacking text names it several times; the
                // braces keep that name local to this instruction.
                o << "s = static_cast<uint8_t>(s + 1); { const uint8_t b_ = " << m << "[0x100 | s]; "
                  << split_flag_unpack("b_") << "} ";
                break;
            default:
                break;  // NOP and the undefined opcodes: no effect
        }
    }
    return o.str();
}

}  // namespace translate65
