/*
 * Builds the C++ text through which an emitted instruction reaches memory. split_access reduces
 * the addresses an instruction may touch to one route. The DataPath constructor follows that route
 * to write the text that declares ea_, reads v_ where there is an operand, and then adds any
 * page-crossing penalty; store() writes back along the same route. Text from store() refers to
 * ea_, so it has to be emitted after operand() and in the same scope. The emitted text also
 * expects x, y and cycles to be in scope where the addressing mode uses them.
 */
#include "tools/translate65/data_path.h"

#include "tools/translate65/access_rules.h"
#include "tools/translate65/emit_text.h"

namespace translate65 {
namespace {

using cpu65::Mode;
using emit::h2;
using emit::h4;

enum class Kind { Ram, Rom, Bus };
// RAM is tested first, so an address that both in_ram and in_rom accept counts as RAM, and one
// that neither accepts goes to the bus.
Kind kind_of(const Description& d, uint32_t a) {
    if (d.in_ram(a)) return Kind::Ram;
    if (d.in_rom(a)) return Kind::Rom;
    return Kind::Bus;
}

}  // namespace

// The mode alone settles the zero-page and pointer cases; a pointer's value is unknown until the
// instruction runs, hence Rule. Only the absolute modes need their reach checked against the
// memory map. JMP (abs) and JMP (abs,X) end up as None here because indirect_jump_target reads
// their pointers.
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
    // One route is emitted for the whole window, so a single address of another kind forces the
    // run-time rule. The cast wraps past 0xFFFF to 0x0000, as the emitted sum for ea_ does.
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

// names is held by reference and used again in store(), so it must outlive this object; known is
// consulted only during construction.
DataPath::DataPath(const Description& d, const Instruction& in, const SplitFlagNames& names,
                   const KnownImage& known)
    : names_(names), access_(split_access(d, in)) {
    std::string o;
    const std::string& m = names.memory;
    rmw_ = is_read_modify_write(in.opcode);
    acc_ = emit::accumulator_form(in);
    const bool reads = is_plain_read(in.opcode) || rmw_;
    // A constant ROM address inside the known bytes: its byte is the operand.
    const bool folded =
        in.mode == Mode::Absolute && access_ == SplitAccess::Rom && known.holds(in.operand16());
    // RAM above the mirror mask is folded.
    cell_ = m + "[ea_]";
    // Only in-place absolute accesses can name a RAM mirror. With a ram_mask of 0x07FF, an access
    // to 0x0900 uses the cell at 0x0100. The mask is left out of the emitted text when the whole
    // reach lies at or below it.
    if (access_ == SplitAccess::Image && d.ram_mask != 0xFFFF &&
        (in.mode == Mode::Absolute || in.mode == Mode::AbsoluteX || in.mode == Mode::AbsoluteY)) {
        const Reach r = data_reach(in);
        if (r.first + r.span - 1 > d.ram_mask) cell_ = m + "[ea_ & " + h4(d.ram_mask) + "]";
    }

    // The page-crossing penalty is added after the read, so that a bus access sees the count
    // at the instruction's start, as under the interpreter.
    std::string penalty;
    switch (in.mode) {
        case Mode::ZeroPage:
            o += "const uint16_t ea_ = " + h2(in.op1) + "; ";
            break;
        case Mode::ZeroPageX:
            o += "const uint16_t ea_ = static_cast<uint8_t>(" + h2(in.op1) + " + x); ";
            break;
        case Mode::ZeroPageY:
            o += "const uint16_t ea_ = static_cast<uint8_t>(" + h2(in.op1) + " + y); ";
            break;
        case Mode::Absolute:  // unused where the operand is folded
            o += "[[maybe_unused]] const uint16_t ea_ = " + h4(in.operand16()) + "; ";
            break;
        case Mode::AbsoluteX:
        case Mode::AbsoluteY: {
            const std::string index = in.mode == Mode::AbsoluteX ? "x" : "y";
            o += "const uint16_t ea_ = static_cast<uint16_t>(" + h4(in.operand16()) + " + " + index + "); ";
            const unsigned lo = in.operand16() & 0xFF;
            // A low byte of zero cannot carry, since the index is at most 0xFF. For a low byte of
            // 0xF0 the emitted test is index > 0x0F, so 0x0F stays in the page and 0x10 costs one
            // more cycle.
            if (reads_with_page_penalty(in.opcode) && lo != 0)
                penalty = "cycles += " + index + " > " + h2(0xFF - lo) + " ? 1u : 0u; ";
            break;
        }
        case Mode::IndexedIndirect:
            // Both pointer bytes stay in page zero: an operand of 0xFE with x at 1 makes z_ 0xFF,
            // and the high byte then comes from address 0x00.
            o += "const uint8_t z_ = static_cast<uint8_t>(" + h2(in.op1) +
                 " + x); const uint16_t ea_ = static_cast<uint16_t>(" + m + "[z_] | (" + m +
                 "[static_cast<uint8_t>(z_ + 1)] << 8)); ";
            break;
        case Mode::ZeroPageIndirect:
            // The operand is constant here, so the wrap of the high byte's address is worked out
            // now instead of in the emitted code.
            o += "const uint16_t ea_ = static_cast<uint16_t>(" + m + "[" + h2(in.op1) + "] | (" + m + "[" +
                 h2((in.op1 + 1) & 0xFF) + "] << 8)); ";
            break;
        case Mode::IndirectIndexed:
            o += "const uint16_t ptr_ = static_cast<uint16_t>(" + m + "[" + h2(in.op1) + "] | (" + m + "[" +
                 h2((in.op1 + 1) & 0xFF) + "] << 8)); const uint16_t ea_ = static_cast<uint16_t>(ptr_ + y); ";
            // The carry out of the low byte is itself the penalty: 0x80 + 0x90 is 0x110, which
            // shifts down to 1.
            if (reads_with_page_penalty(in.opcode)) penalty = "cycles += ((ptr_ & 0xFF) + y) >> 8; ";
            break;
        default:
            break;
    }

    if (in.mode == Mode::Immediate) {
        o += "const uint8_t v_ = " + h2(in.op1) + "; ";
    } else if (reads && !acc_ && in.mode != Mode::Implied && in.mode != Mode::SkipOne &&
               in.mode != Mode::SkipTwo) {
        // The byte goes in as a literal, so the emitted code performs no read at all for this
        // operand.
        if (folded) {
            o += "const uint8_t v_ = " + h2(known.at(in.operand16())) + "; ";
        } else {
            switch (access_) {
                case SplitAccess::Bus:
                    o += "const uint8_t v_ = static_cast<uint8_t>(" + names.bus_read + "(ea_)); ";
                    break;
                case SplitAccess::Rule:
                    o += "const uint8_t v_ = " + names.rule_read + "(" + m + ", ea_); ";
                    break;
                // Image and Rom read alike from the cell; they part only in store().
                default:
                    o += "const uint8_t v_ = " + cell_ + "; ";
                    break;
            }
        }
    }
    operand_ = o + penalty;
}

// The cast to a byte lets callers pass an expression wider than 8 bits: a value of 0x1FF is stored
// as 0xFF.
std::string DataPath::store(const std::string& value) const {
    switch (access_) {
        case SplitAccess::Bus:
            return names_.bus_write + "(ea_, static_cast<uint8_t>(" + value + ")); ";
        case SplitAccess::Rule:
            return names_.rule_write + "(" + names_.memory + ", ea_, static_cast<uint8_t>(" + value + ")); ";
        case SplitAccess::Rom:
            // Read-only: nothing is stored (a read-modify-write's result only set the flags),
            // the cost is counted.
            return "(void)ea_; (void)(" + value + "); ";
        default:
            return cell_ + " = static_cast<uint8_t>(" + value + "); ";
    }
}

const char* stored_value(const Instruction& in) {
    static const char* const kStores[][2] = {{"STA", "a"}, {"STX", "x"}, {"STY", "y"}, {"STZ", "0"}};
    for (const auto& k : kStores)
        if (emit::is(in, k[0])) return k[1];
    return nullptr;
}

std::string bit_branch_condition(const Instruction& in, const SplitFlagNames& names) {
    // Bits 4 to 6 of the opcode number the tested bit and bit 7 picks the sense. Opcode 0xBF gives
    // bit 3, a mask of 0x08 and the "!=" form.
    const unsigned mask = 1u << ((in.opcode >> 4) & 7);
    const bool set_form = (in.opcode & 0x80) != 0;
    return "(" + names.memory + "[" + h2(in.op1) + "] & " + h2(mask) + ") " + (set_form ? "!=" : "==") + " 0";
}

std::string indirect_jump_target(const Description& d, const Instruction& in, const SplitFlagNames& names) {
    const std::string q = in.mode == Mode::AbsoluteIndirect
                              ? h4(in.operand16())
                              : "static_cast<uint16_t>(" + h4(in.operand16()) + " + x)";
    const Reach r = data_reach(in);
    bool on_bus = false;  // or on a RAM mirror: the run-time rule folds the address
    // One address on the bus or on a mirror is enough to send both pointer bytes through
    // rule_read, because x is not known yet.
    for (uint32_t i = 0; i < r.span; ++i) {
        const uint16_t a = static_cast<uint16_t>(r.first + i);
        on_bus = on_bus || d.on_bus(a) || (d.in_ram(a) && a > d.ram_mask);
    }
    const std::string lo = "static_cast<uint16_t>(" + q + ")";
    // The high byte's address carries into the next page: a pointer at 0x10FF takes it from
    // 0x1100. Only past 0xFFFF does it wrap, to 0x0000.
    const std::string hi = "static_cast<uint16_t>(" + q + " + 1)";
    const std::string& m = names.memory;
    if (on_bus)
        return "static_cast<uint16_t>(" + names.rule_read + "(" + m + ", " + lo + ") | (" + names.rule_read +
               "(" + m + ", " + hi + ") << 8))";
    return "static_cast<uint16_t>(" + m + "[" + lo + "] | (" + m + "[" + hi + "] << 8))";
}

}  // namespace translate65
