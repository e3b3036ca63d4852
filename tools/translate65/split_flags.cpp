#include "tools/translate65/split_flags.h"

#include <cstring>
#include <sstream>

#include "tools/translate65/access_rules.h"
#include "tools/translate65/disassembly.h"

namespace translate65 {
namespace {

using cpu65::Mode;

bool is(const Instruction& in, const char* m) { return std::strcmp(in.mnemonic, m) == 0; }
bool starts(const Instruction& in, const char* m) {
    return std::strncmp(in.mnemonic, m, std::strlen(m)) == 0;
}

std::string h2(unsigned v) { return hex_literal(v & 0xFF, 2); }
std::string h4(unsigned v) { return hex_literal(v & 0xFFFF, 4); }

bool accumulator_form(const Instruction& in) {
    return in.mode == Mode::Accumulator || in.opcode == 0x1A || in.opcode == 0x3A;
}

enum class Kind { Ram, Rom, Bus };
Kind kind_of(const Description& d, uint32_t a) {
    if (d.in_ram(a)) return Kind::Ram;
    if (d.in_rom(a)) return Kind::Rom;
    return Kind::Bus;
}

// The test "var lies in one of the ranges where member holds", as C++.
template <class Member>
std::string range_test(Member member, const std::string& var) {
    std::string cond;
    uint32_t a = 0;
    while (a < 0x10000) {
        if (!member(a)) {
            ++a;
            continue;
        }
        uint32_t last = a;
        while (last + 1 < 0x10000 && member(last + 1)) ++last;
        if (!cond.empty()) cond += " || ";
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
    return cond.empty() ? "false" : "(" + cond + ")";
}

}  // namespace

SplitAccess split_access(const Description& d, const Instruction& in) {
    switch (in.mode) {
        case Mode::ZeroPage:
        case Mode::ZeroPageX:
        case Mode::ZeroPageY:
        case Mode::ZeroPageRelative:
            return SplitAccess::Image;  // the zero page is RAM
        case Mode::IndexedIndirect:
        case Mode::IndirectIndexed:
        case Mode::ZeroPageIndirect:
            return SplitAccess::Rule;
        case Mode::Absolute:
        case Mode::AbsoluteX:
        case Mode::AbsoluteY:
            break;
        default:
            return SplitAccess::None;
    }
    const Reach r = data_reach(in);
    if (r.span == 0) return SplitAccess::None;  // JMP abs, JSR
    const Kind first = kind_of(d, r.first);
    for (uint32_t i = 1; i < r.span; ++i)
        if (kind_of(d, static_cast<uint16_t>(r.first + i)) != first) return SplitAccess::Rule;
    switch (first) {
        case Kind::Ram:
            return SplitAccess::Image;
        case Kind::Rom:
            return SplitAccess::Rom;
        default:
            return SplitAccess::Bus;
    }
}

std::string split_flag_pack() {
    return "static_cast<uint8_t>((n_value & 0x80) | p_rest | c_flag | (v_value != 0 ? 0x40 : 0) | "
           "(z_value == 0 ? 0x02 : 0))";
}

std::string split_flag_split(const std::string& p) {
    return "c_flag = " + p + " & 1u; z_value = static_cast<uint8_t>(((" + p +
           " >> 1) & 1u) ^ 1u); n_value = " + p + "; v_value = " + p +
           " & 0x40u; p_rest = static_cast<uint8_t>(" + p + " & 0x3C); ";
}

std::string split_flag_unpack(const std::string& byte) {
    return split_flag_split(byte) + "p_rest = static_cast<uint8_t>(p_rest | 0x30); ";
}

std::string split_flag_condition(const Instruction& in, const SplitFlagNames& names) {
    if (in.mode == Mode::ZeroPageRelative) {
        const unsigned mask = 1u << ((in.opcode >> 4) & 7);
        const bool set_form = (in.opcode & 0x80) != 0;
        return "(" + names.memory + "[" + h2(in.op1) + "] & " + h2(mask) + ") " + (set_form ? "!=" : "==") +
               " 0";
    }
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
        default:
            return "true";
    }
}

std::string split_flag_indirect_target(const Description& d, const Instruction& in,
                                       const SplitFlagNames& names) {
    const std::string q = in.mode == Mode::AbsoluteIndirect
                              ? h4(in.operand16())
                              : "static_cast<uint16_t>(" + h4(in.operand16()) + " + x)";
    const Reach r = data_reach(in);
    bool on_bus = false;  // or on a RAM mirror: the run-time rule folds the address
    for (uint32_t i = 0; i < r.span; ++i) {
        const uint16_t a = static_cast<uint16_t>(r.first + i);
        if (d.on_bus(a) || (d.in_ram(a) && a > d.ram_mask)) on_bus = true;
    }
    const std::string lo = "static_cast<uint16_t>(" + q + ")";
    const std::string hi = "static_cast<uint16_t>(" + q + " + 1)";
    if (on_bus)
        return "static_cast<uint16_t>(" + names.rule_read + "(" + names.memory + ", " + lo + ") | (" +
               names.rule_read + "(" + names.memory + ", " + hi + ") << 8))";
    return "static_cast<uint16_t>(" + names.memory + "[" + lo + "] | (" + names.memory + "[" + hi +
           "] << 8))";
}

std::string split_flag_rule_helpers(const Description& d, const SplitFlagNames& names) {
    std::ostringstream o;
    const std::string image = range_test([&](uint32_t a) { return !d.on_bus(a); }, "a");
    const std::string ram = range_test([&](uint32_t a) { return d.in_ram(a); }, "a");
    const std::string rom = range_test([&](uint32_t a) { return d.in_rom(a); }, "a");
    const std::string ram_cell = d.ram_mask == 0xFFFF ? "m[a]" : "m[a & " + h4(d.ram_mask) + "]";
    o << "[[maybe_unused]] static inline uint8_t " << names.rule_read << "(const uint8_t* m, uint16_t a) {\n";
    if (d.ram_mask == 0xFFFF)
        o << "    if (" << image << ") return m[a];\n";
    else
        o << "    if (" << ram << ") return " << ram_cell << ";\n    if (" << rom << ") return m[a];\n";
    o << "    return static_cast<uint8_t>(" << names.bus_read << "(a));\n}\n";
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
    const SplitAccess access = split_access(d, in);
    const bool rmw = is_read_modify_write(in.opcode);
    const bool reads = is_plain_read(in.opcode) || rmw;
    const bool acc = accumulator_form(in);
    // The memory cell of an in-place access; RAM above the mirror mask is folded.
    std::string cell = m + "[ea_]";
    if (access == SplitAccess::Image && d.ram_mask != 0xFFFF &&
        (in.mode == Mode::Absolute || in.mode == Mode::AbsoluteX || in.mode == Mode::AbsoluteY)) {
        const Reach r = data_reach(in);
        if (r.first + r.span - 1 > d.ram_mask) cell = m + "[ea_ & " + h4(d.ram_mask) + "]";
    }

    // The effective address, into ea_.
    switch (in.mode) {
        case Mode::ZeroPage:
            o << "const uint16_t ea_ = " << h2(in.op1) << "; ";
            break;
        case Mode::ZeroPageX:
            o << "const uint16_t ea_ = static_cast<uint8_t>(" << h2(in.op1) << " + x); ";
            break;
        case Mode::ZeroPageY:
            o << "const uint16_t ea_ = static_cast<uint8_t>(" << h2(in.op1) << " + y); ";
            break;
        case Mode::Absolute:
            o << "const uint16_t ea_ = " << h4(in.operand16()) << "; ";
            break;
        case Mode::AbsoluteX:
        case Mode::AbsoluteY: {
            const std::string index = in.mode == Mode::AbsoluteX ? "x" : "y";
            o << "const uint16_t ea_ = static_cast<uint16_t>(" << h4(in.operand16()) << " + " << index
              << "); ";
            const unsigned lo = in.operand16() & 0xFF;
            if (reads_with_page_penalty(in.opcode) && lo != 0)
                o << "cycles += " << index << " > " << h2(0xFF - lo) << " ? 1u : 0u; ";
            break;
        }
        case Mode::IndexedIndirect:
            o << "const uint8_t z_ = static_cast<uint8_t>(" << h2(in.op1) << " + x); const uint16_t ea_ = "
              << "static_cast<uint16_t>(" << m << "[z_] | (" << m
              << "[static_cast<uint8_t>(z_ + 1)] << 8)); ";
            break;
        case Mode::ZeroPageIndirect:
            o << "const uint16_t ea_ = static_cast<uint16_t>(" << m << "[" << h2(in.op1) << "] | (" << m
              << "[" << h2((in.op1 + 1) & 0xFF) << "] << 8)); ";
            break;
        case Mode::IndirectIndexed:
            o << "const uint16_t p_ = static_cast<uint16_t>(" << m << "[" << h2(in.op1) << "] | (" << m << "["
              << h2((in.op1 + 1) & 0xFF) << "] << 8)); const uint16_t ea_ = static_cast<uint16_t>(p_ + y); ";
            if (reads_with_page_penalty(in.opcode)) o << "cycles += ((p_ & 0xFF) + y) >> 8; ";
            break;
        default:
            break;
    }

    // The operand value.
    if (in.mode == Mode::Immediate) {
        o << "const uint8_t v_ = " << h2(in.op1) << "; ";
    } else if (reads && !acc && in.mode != Mode::Implied && in.mode != Mode::SkipOne &&
               in.mode != Mode::SkipTwo) {
        switch (access) {
            case SplitAccess::Bus:
                o << "const uint8_t v_ = static_cast<uint8_t>(" << names.bus_read << "(ea_)); ";
                break;
            case SplitAccess::Rule:
                o << "const uint8_t v_ = " << names.rule_read << "(" << m << ", ea_); ";
                break;
            default:
                o << "const uint8_t v_ = " << cell << "; ";
                break;
        }
    }
    auto store = [&](const std::string& value) {
        switch (access) {
            case SplitAccess::Bus:
                o << names.bus_write << "(ea_, static_cast<uint8_t>(" << value << ")); ";
                break;
            case SplitAccess::Rule:
                o << names.rule_write << "(" << m << ", ea_, static_cast<uint8_t>(" << value << ")); ";
                break;
            case SplitAccess::Rom:
                o << "(void)ea_; ";
                break;
            default:
                o << cell << " = static_cast<uint8_t>(" << value << "); ";
                break;
        }
    };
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
        const bool sub = is(in, "SBC");
        const std::string mv = sub ? "static_cast<uint8_t>(~v_)" : "v_";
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
        o << "c_flag = " << reg << " >= v_ ? 1u : 0u; n_value = z_value = static_cast<uint8_t>(" << reg
          << " - v_); ";
    } else if (is(in, "BIT")) {
        if (in.mode == Mode::Immediate)
            o << "z_value = static_cast<uint8_t>(a & v_); ";
        else
            o << "n_value = v_; v_value = v_ & 0x40u; z_value = static_cast<uint8_t>(a & v_); ";
    } else if (is(in, "STA")) {
        store("a");
    } else if (is(in, "STX")) {
        store("x");
    } else if (is(in, "STY")) {
        store("y");
    } else if (is(in, "STZ")) {
        store("0");
    } else if (rmw || acc) {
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
                o << m << "[0x100 | s] = a; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0xDA:
                o << m << "[0x100 | s] = x; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x5A:
                o << m << "[0x100 | s] = y; s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x08:
                o << m << "[0x100 | s] = static_cast<uint8_t>(" << split_flag_pack()
                  << " | 0x30); s = static_cast<uint8_t>(s - 1); ";
                break;
            case 0x68:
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
