#include "tools/translate65/access_rules.h"

namespace translate65 {
namespace {

using cpu65::Mode;

// Calls test(address) for every address of the reach; true when all pass.
template <class Test>
bool all_of(const Reach& r, Test test) {
    for (uint32_t i = 0; i < r.span; ++i)
        if (!test(static_cast<uint16_t>(r.first + i))) return false;
    return true;
}

}  // namespace

Reach data_reach(const Instruction& in) {
    switch (in.mode) {
        case Mode::ZeroPage:
        case Mode::ZeroPageRelative:
            return {in.op1, 1};
        case Mode::ZeroPageX:
        case Mode::ZeroPageY:
        case Mode::IndexedIndirect:
        case Mode::IndirectIndexed:
        case Mode::ZeroPageIndirect:
            return {0, 0x100};  // the zero page (the pointer bytes, for the pointer modes)
        case Mode::Absolute:
            if (in.opcode == 0x4C || in.opcode == 0x20) return {};
            return {in.operand16(), 1};
        case Mode::AbsoluteX:
        case Mode::AbsoluteY:
            return {in.operand16(), 0x100};
        case Mode::AbsoluteIndirect:
            return {in.operand16(), 2};
        case Mode::AbsoluteIndexedIndirect:
            return {in.operand16(), 0x101};
        default:
            return {};
    }
}

AccessPath access_path(const Description& d, const Instruction& in) {
    const Reach r = data_reach(in);
    if (in.opcode == 0x00) return AccessPath::Interpret;  // BRK: through the vector, interpreted
    switch (in.mode) {
        case Mode::ZeroPage:
        case Mode::ZeroPageX:
        case Mode::ZeroPageY:
        case Mode::ZeroPageRelative:
            return AccessPath::Image;  // the zero page is RAM in every machine of the family
        case Mode::IndexedIndirect:
        case Mode::IndirectIndexed:
        case Mode::ZeroPageIndirect:
            return AccessPath::Pointer;
        case Mode::AbsoluteIndirect:
        case Mode::AbsoluteIndexedIndirect:
            // The jump's pointer is read in the image; a pointer on the bus side is interpreted.
            return all_of(r, [&](uint16_t a) { return !d.on_bus(a); }) ? AccessPath::Image
                                                                       : AccessPath::Interpret;
        case Mode::Absolute:
        case Mode::AbsoluteX:
        case Mode::AbsoluteY:
            break;
        default:
            return AccessPath::None;
    }
    if (r.span == 0) return AccessPath::None;  // JMP abs, JSR
    const bool all_ram = all_of(r, [&](uint16_t a) { return d.in_ram(a); });
    const bool all_rom = all_of(r, [&](uint16_t a) { return d.in_rom(a); });
    if (is_read_modify_write(in.opcode)) {
        if (all_ram) return AccessPath::Image;
        if (!d.rmw_off_ram) return AccessPath::Interpret;
        return all_rom ? AccessPath::NoStore : AccessPath::Bus;
    }
    if (is_store(in.opcode)) {
        if (all_ram) return AccessPath::Image;
        if (all_rom) return AccessPath::NoStore;
        return AccessPath::Bus;
    }
    if (all_ram || all_rom || all_of(r, [&](uint16_t a) { return !d.on_bus(a); })) return AccessPath::Image;
    return AccessPath::Bus;
}

}  // namespace translate65
