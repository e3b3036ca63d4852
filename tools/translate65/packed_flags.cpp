/*
 * Turns one decoded instruction into C++ text that works on the locals a, x, y, s, p and cycles.
 * packed_flag_body starts with the operand text from DataPath, then appends the register and flag
 * work and, for instructions that write their operand, the store text. A flag update masks the
 * changed bits out of p and ORs the new ones in, so each mask decides which flags survive.
 * Branches get only a condition, from packed_flag_condition.
 */
#include "tools/translate65/packed_flags.h"

#include <sstream>

#include "tools/translate65/emit_text.h"

namespace translate65 {
namespace {

using cpu65::Mode;
using emit::h2;
using emit::is;
using emit::starts;

// p after the NZ update of the 8-bit value r.
std::string nz(const std::string& r) {
    // 0x7D drops N and Z and keeps the other six bits: p = 0x31 with r = 0 becomes 0x33. r is
    // pasted in without parentheses, so it must be a plain variable already cut to 8 bits.
    return "p = static_cast<uint8_t>((p & 0x7D) | (" + r + " & 0x80) | (" + r + " == 0 ? 0x02 : 0)); ";
}

// Z of an 8-bit expression, as 0x02 or 0.
std::string z_of(const std::string& e) { return "((" + e + ") == 0 ? 0x02 : 0)"; }

}  // namespace

// byte is pasted in front of the |, so it must bind at least as tightly, as an array element does.
// A pulled 0xC3 gives p = 0xF3.
std::string packed_flag_pull(const std::string& byte) {
    return "p = static_cast<uint8_t>(" + byte + " | 0x30); ";
}

std::string packed_flag_condition(const Instruction& in, const SplitFlagNames& names) {
    // BBR and BBS test a bit of memory, not of p, so the table below cannot serve them.
    if (in.mode == Mode::ZeroPageRelative) return bit_branch_condition(in, names);
    static const struct {
        uint8_t opcode;
        const char* condition;
    } kBranches[] = {{0x10, "(p & 0x80) == 0"}, {0x30, "(p & 0x80) != 0"}, {0x50, "(p & 0x40) == 0"},
                     {0x70, "(p & 0x40) != 0"}, {0x90, "(p & 0x01) == 0"}, {0xB0, "(p & 0x01) != 0"},
                     {0xD0, "(p & 0x02) == 0"}, {0xF0, "(p & 0x02) != 0"}};
    for (const auto& b : kBranches)
        if (b.opcode == in.opcode) return b.condition;
    // BRA ends here, as would any opcode missing from the table, so callers must pass only
    // branches.
    return "true";
}

std::string packed_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names,
                             const KnownImage& image) {
    std::ostringstream o;
    const std::string& m = names.memory;
    const DataPath path(d, in, names, image);
    const bool rmw = path.read_modify_write();
    const bool acc = path.accumulator();
    // This has to come first, because the text appended below reads v_.
    o << path.operand();
    auto store = [&](const std::string& value) { o << path.store(value); };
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
        // The sum is at most 0xFF + 0xFF + 1 = 0x1FF, so s_ >> 8 is exactly the carry. Overflow
        // shows in bit 7, when both inputs share a sign that the sum lacks, and is shifted down to
        // 0x40: a = v_ = 0x50 with carry clear gives s_ = 0xA0, and p = 0x30 becomes 0xF0. a is
        // assigned last because the flag expression needs its old value.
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
        // 0x7C keeps V, which a compare leaves alone. N is bit 7 of the difference: 0x10 against
        // 0x20 clears C and sets N.
        o << "p = static_cast<uint8_t>((p & 0x7C) | (" << reg << " >= v_ ? 1 : 0) | (" << reg
          << " == v_ ? 0x02 : 0) | ((" << reg << " - v_) & 0x80)); ";
    } else if (is(in, "BIT")) {
        // The immediate form changes Z alone; the others also copy bits 7 and 6 of the operand
        // into N and V.
        if (in.mode == Mode::Immediate)
            o << "p = static_cast<uint8_t>((p & 0xFD) | " << z_of("a & v_") << "); ";
        else
            o << "p = static_cast<uint8_t>((p & 0x3D) | (v_ & 0xC0) | " << z_of("a & v_") << "); ";
    } else if (const char* source = stored_value(in)) {
        store(source);
    } else if (rmw || acc) {
        const std::string src = acc ? "a" : "v_";
        const std::string keep = "p = static_cast<uint8_t>((p & 0x7C) | ";
        // The result goes into o_ before p is rewritten, since ROL and ROR shift in the old carry:
        // ROR of 0x02 with p = 0x31 gives o_ = 0x81 and p = 0xB0. RMB and SMB carry their bit
        // number in opcode bits 4 to 6, so 0x97 sets bit 1.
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
            // The register whose new value sets N and Z after the code, or null when no such
            // update follows.
            const char* nz_of;
        };
        // Pushes write at 0x100 | s and then lower s; pulls raise s first. The casts keep s within
        // the page: after a push at s = 0x00 it is 0xFF.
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
                // The search resumes past the inserted name, which may itself end in m: with
                // "mem", the new text "mem[" contains "m[" again, and searching from the same
                // place would never finish.
                for (size_t at = code.find("m["); at != std::string::npos;
                     at = code.find("m[", at + m.size()))
                    code.replace(at, 1, m);
            }
            o << code;
            if (k.nz_of != nullptr) o << nz(k.nz_of);
            found = true;
        }
        // PLP stays out of the table so that its status byte goes through packed_flag_pull. The
        // memory name is already in this text, so it needs no renaming.
        if (!found && in.opcode == 0x28)
            o << "s = static_cast<uint8_t>(s + 1); " << packed_flag_pull(m + "[0x100 | s]");
        // Everything else with flow Next (NOP and the undefined no-operations) does nothing.
    }
    return o.str();
}

}  // namespace translate65
