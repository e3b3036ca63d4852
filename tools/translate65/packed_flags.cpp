#include "tools/translate65/packed_flags.h"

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

// p after the NZ update of the 8-bit value r.
std::string nz(const std::string& r) {
    return "p = static_cast<uint8_t>((p & 0x7D) | (" + r + " & 0x80) | (" + r + " == 0 ? 0x02 : 0)); ";
}

// Z of an 8-bit expression, as 0x02 or 0.
std::string z_of(const std::string& e) { return "((" + e + ") == 0 ? 0x02 : 0)"; }

}  // namespace

std::string packed_flag_pull(const std::string& byte) {
    return "p = static_cast<uint8_t>(" + byte + " | 0x30); ";
}

std::string packed_flag_condition(const Instruction& in, const SplitFlagNames& names) {
    if (in.mode == Mode::ZeroPageRelative) {
        const unsigned mask = 1u << ((in.opcode >> 4) & 7);
        const bool set_form = (in.opcode & 0x80) != 0;
        return "(" + names.memory + "[" + h2(in.op1) + "] & " + h2(mask) + ") " + (set_form ? "!=" : "==") +
               " 0";
    }
    static const struct {
        uint8_t opcode;
        const char* condition;
    } kBranches[] = {{0x10, "(p & 0x80) == 0"}, {0x30, "(p & 0x80) != 0"}, {0x50, "(p & 0x40) == 0"},
                     {0x70, "(p & 0x40) != 0"}, {0x90, "(p & 0x01) == 0"}, {0xB0, "(p & 0x01) != 0"},
                     {0xD0, "(p & 0x02) == 0"}, {0xF0, "(p & 0x02) != 0"}};
    for (const auto& b : kBranches)
        if (b.opcode == in.opcode) return b.condition;
    return "true";
}

std::string packed_flag_indirect_target(const Description& d, const Instruction& in,
                                        const SplitFlagNames& names) {
    const std::string q = in.mode == Mode::AbsoluteIndirect
                              ? h4(in.operand16())
                              : "static_cast<uint16_t>(" + h4(in.operand16()) + " + x)";
    const Reach r = data_reach(in);
    bool on_bus = false;
    for (uint32_t i = 0; i < r.span; ++i) {  // or on a RAM mirror: the run-time rule folds the address
        const uint16_t a = static_cast<uint16_t>(r.first + i);
        on_bus = on_bus || d.on_bus(a) || (d.in_ram(a) && a > d.ram_mask);
    }
    const std::string lo = "static_cast<uint16_t>(" + q + ")";
    const std::string hi = "static_cast<uint16_t>(" + q + " + 1)";
    const std::string& m = names.memory;
    if (on_bus)
        return "static_cast<uint16_t>(" + names.rule_read + "(" + m + ", " + lo + ") | (" + names.rule_read +
               "(" + m + ", " + hi + ") << 8))";
    return "static_cast<uint16_t>(" + m + "[" + lo + "] | (" + m + "[" + hi + "] << 8))";
}

std::string packed_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names,
                             const KnownImage& image) {
    std::ostringstream o;
    const std::string& m = names.memory;
    const SplitAccess access = split_access(d, in);
    const bool rmw = is_read_modify_write(in.opcode);
    const bool reads = is_plain_read(in.opcode) || rmw;
    const bool acc = accumulator_form(in);
    // A constant address inside the known image: its byte is the operand.
    const bool constant_address = in.mode == Mode::Absolute;
    const bool folded = constant_address && access == SplitAccess::Rom && image.holds(in.operand16());
    // The memory cell of an in-place access; RAM above the mirror mask is folded.
    std::string cell = m + "[ea_]";
    if (access == SplitAccess::Image && d.ram_mask != 0xFFFF &&
        (in.mode == Mode::Absolute || in.mode == Mode::AbsoluteX || in.mode == Mode::AbsoluteY)) {
        const Reach r = data_reach(in);
        if (r.first + r.span - 1 > d.ram_mask) cell = m + "[ea_ & " + h4(d.ram_mask) + "]";
    }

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
            o << "[[maybe_unused]] const uint16_t ea_ = " << h4(in.operand16()) << "; ";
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
            o << "const uint16_t w_ = static_cast<uint16_t>(" << m << "[" << h2(in.op1) << "] | (" << m << "["
              << h2((in.op1 + 1) & 0xFF) << "] << 8)); const uint16_t ea_ = static_cast<uint16_t>(w_ + y); ";
            if (reads_with_page_penalty(in.opcode)) o << "cycles += ((w_ & 0xFF) + y) >> 8; ";
            break;
        default:
            break;
    }

    if (in.mode == Mode::Immediate) {
        o << "const uint8_t v_ = " << h2(in.op1) << "; ";
    } else if (reads && !acc && in.mode != Mode::Implied && in.mode != Mode::SkipOne &&
               in.mode != Mode::SkipTwo) {
        if (folded) {
            o << "const uint8_t v_ = " << h2(image.at(in.operand16())) << "; ";
        } else {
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
                o << "(void)ea_; ";  // read-only: nothing is stored, the cost is counted
                break;
            default:
                o << cell << " = static_cast<uint8_t>(" << value << "); ";
                break;
        }
    };
    auto load = [&](const char* reg) { o << reg << " = v_; " << nz(reg); };
    auto logic = [&](const char* op) { o << "a = static_cast<uint8_t>(a " << op << " v_); " << nz("a"); };

    if (is(in, "LDA")) {
        load("a");
    } else if (is(in, "LDX")) {
        load("x");
    } else if (is(in, "LDY")) {
        load("y");
    } else if (is(in, "ORA")) {
        logic("|");
    } else if (is(in, "AND")) {
        logic("&");
    } else if (is(in, "EOR")) {
        logic("^");
    } else if (is(in, "ADC")) {
        o << "if (__builtin_expect((p & 0x08) != 0, 0)) { uint8_t a2_ = a, p2_ = p; cycles += "
             "static_cast<unsigned>(::cpu65_adc_ptr(&a2_, &p2_, v_)); a = a2_; p = p2_; } else { "
             "const unsigned s_ = a + v_ + (p & 1u); const uint8_t r_ = static_cast<uint8_t>(s_); "
             "p = static_cast<uint8_t>((p & 0x3C) | (s_ >> 8) | ((~(a ^ v_) & (a ^ s_) & 0x80) >> 1) | (r_ & "
             "0x80) | "
          << z_of("r_") << "); a = r_; } ";
    } else if (is(in, "SBC")) {
        o << "{ uint8_t a2_ = a, p2_ = p; cycles += static_cast<unsigned>(::cpu65_sbc_ptr(&a2_, &p2_, v_)); "
             "a = a2_; p = p2_; } ";
    } else if (is(in, "CMP") || is(in, "CPX") || is(in, "CPY")) {
        const std::string reg = is(in, "CMP") ? "a" : is(in, "CPX") ? "x" : "y";
        o << "p = static_cast<uint8_t>((p & 0x7C) | (" << reg << " >= v_ ? 1 : 0) | (" << reg
          << " == v_ ? 0x02 : 0) | ((" << reg << " - v_) & 0x80)); ";
    } else if (is(in, "BIT")) {
        if (in.mode == Mode::Immediate)
            o << "p = static_cast<uint8_t>((p & 0xFD) | " << z_of("a & v_") << "); ";
        else
            o << "p = static_cast<uint8_t>((p & 0x3D) | (v_ & 0xC0) | " << z_of("a & v_") << "); ";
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
        const std::string keep = "p = static_cast<uint8_t>((p & 0x7C) | ";
        if (is(in, "ASL"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " << 1); " << keep << "(" << src
              << " >> 7) | (o_ & 0x80) | " << z_of("o_") << "); ";
        else if (is(in, "ROL"))
            o << "const uint8_t o_ = static_cast<uint8_t>((" << src << " << 1) | (p & 1)); " << keep << "("
              << src << " >> 7) | (o_ & 0x80) | " << z_of("o_") << "); ";
        else if (is(in, "LSR"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " >> 1); " << keep << "(" << src
              << " & 1) | " << z_of("o_") << "); ";
        else if (is(in, "ROR"))
            o << "const uint8_t o_ = static_cast<uint8_t>(((p & 1) << 7) | (" << src << " >> 1)); " << keep
              << "(" << src << " & 1) | (o_ & 0x80) | " << z_of("o_") << "); ";
        else if (is(in, "INC"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " + 1); " << nz("o_");
        else if (is(in, "DEC"))
            o << "const uint8_t o_ = static_cast<uint8_t>(" << src << " - 1); " << nz("o_");
        else if (is(in, "TSB"))
            o << "p = static_cast<uint8_t>((p & 0xFD) | " << z_of("a & v_")
              << "); const uint8_t o_ = static_cast<uint8_t>(v_ | a); ";
        else if (is(in, "TRB"))
            o << "p = static_cast<uint8_t>((p & 0xFD) | " << z_of("a & v_")
              << "); const uint8_t o_ = static_cast<uint8_t>(v_ & ~a); ";
        else if (starts(in, "RMB"))
            o << "const uint8_t o_ = static_cast<uint8_t>(v_ & " << h2(~(1u << ((in.opcode >> 4) & 7)))
              << "); ";
        else if (starts(in, "SMB"))
            o << "const uint8_t o_ = static_cast<uint8_t>(v_ | " << h2(1u << ((in.opcode >> 4) & 7)) << "); ";
        if (acc)
            o << "a = o_; ";
        else
            store("o_");
    } else {
        struct Simple {
            uint8_t opcode;
            const char* code;
            const char* nz_of;
        };
        static const Simple kSimple[] = {
            {0xAA, "x = a; ", "x"},
            {0xA8, "y = a; ", "y"},
            {0x8A, "a = x; ", "a"},
            {0x98, "a = y; ", "a"},
            {0xBA, "x = s; ", "x"},
            {0x9A, "s = x; ", nullptr},
            {0xE8, "x = static_cast<uint8_t>(x + 1); ", "x"},
            {0xC8, "y = static_cast<uint8_t>(y + 1); ", "y"},
            {0xCA, "x = static_cast<uint8_t>(x - 1); ", "x"},
            {0x88, "y = static_cast<uint8_t>(y - 1); ", "y"},
            {0x18, "p = static_cast<uint8_t>(p & 0xFE); ", nullptr},
            {0x38, "p = static_cast<uint8_t>(p | 0x01); ", nullptr},
            {0x58, "p = static_cast<uint8_t>(p & 0xFB); ", nullptr},
            {0x78, "p = static_cast<uint8_t>(p | 0x04); ", nullptr},
            {0xD8, "p = static_cast<uint8_t>(p & 0xF7); ", nullptr},
            {0xF8, "p = static_cast<uint8_t>(p | 0x08); ", nullptr},
            {0xB8, "p = static_cast<uint8_t>(p & 0xBF); ", nullptr},
            {0x48, "m[0x100 | s] = a; s = static_cast<uint8_t>(s - 1); ", nullptr},
            {0xDA, "m[0x100 | s] = x; s = static_cast<uint8_t>(s - 1); ", nullptr},
            {0x5A, "m[0x100 | s] = y; s = static_cast<uint8_t>(s - 1); ", nullptr},
            {0x08, "m[0x100 | s] = static_cast<uint8_t>(p | 0x30); s = static_cast<uint8_t>(s - 1); ",
             nullptr},
            {0x68, "s = static_cast<uint8_t>(s + 1); a = m[0x100 | s]; ", "a"},
            {0xFA, "s = static_cast<uint8_t>(s + 1); x = m[0x100 | s]; ", "x"},
            {0x7A, "s = static_cast<uint8_t>(s + 1); y = m[0x100 | s]; ", "y"},
        };
        bool found = false;
        for (const Simple& k : kSimple) {
            if (k.opcode != in.opcode) continue;
            std::string code = k.code;
            if (m != "m") {  // the stack page of the memory named
                for (size_t at = code.find("m["); at != std::string::npos;
                     at = code.find("m[", at + m.size()))
                    code.replace(at, 1, m);
            }
            o << code;
            if (k.nz_of != nullptr) o << nz(k.nz_of);
            found = true;
        }
        if (!found && in.opcode == 0x28)
            o << "s = static_cast<uint8_t>(s + 1); " << packed_flag_pull(m + "[0x100 | s]");
        // Everything else with flow Next (NOP and the undefined no-operations) does nothing.
    }
    return o.str();
}

}  // namespace translate65
