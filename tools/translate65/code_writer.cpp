/*
 * Writes the C++ source text of one bank: handler functions for the emulated instructions and a
 * table of 65536 entries that maps each PC to a handler. A head address gets a fused handler for
 * its whole block, which tests the budget once at entry and again at each loop turn, and a cold
 * twin that runs just that instruction. Other performed addresses have the single-instruction form
 * alone. Handlers pass control on by returning the next one, with stubs for interpretation and for
 * leaving. The write method drives the work and gathers code and counters in out_, which the
 * emitting methods update as they go.
 */
#include "tools/translate65/code_writer.h"

#include <sstream>

#include "tools/translate65/access_rules.h"
#include "tools/translate65/costs.h"
#include "tools/translate65/disassembly.h"
#include "tools/translate65/emit_text.h"

namespace translate65 {
namespace {

using cpu65::Mode;

using emit::h2;
using emit::h4;
using emit::is;
using emit::starts;

// Free functions, because condition_for takes a plain function pointer and a member function
// cannot be passed as one.
bool on_bus_member(const Description& d, uint32_t a) { return d.on_bus(a); }
bool not_ram_member(const Description& d, uint32_t a) { return !d.in_ram(a); }

}  // namespace

CodeWriter::CodeWriter(const Description& d, const BankDescription& bank, const Coverage& c, int bank_index)
    : d_(d), bank_(bank), c_(c), bank_index_(bank_index) {
    // The same test on the number of banks recurs in leave_dispatch and write. The three must
    // agree, or the types, the table index and the table would not fit together.
    const bool two = d.banks.size() == 2;
    state_type_ = two ? "cpu65::HandlerStateT<cpu65::MachineBlockTwoBanks>" : "cpu65::HandlerState";
    transfer_type_ = two ? "cpu65::HandlerTransfer<cpu65::MachineBlockTwoBanks>" : "cpu65::Transfer";
}

// Bank 0 carries no bank part in its names. With prefix fx6502, bank 1 gives fx6502_b1_pc_
// followed by the address, so equal addresses in two banks do not collide.
std::string CodeWriter::pc_name(uint16_t pc) const {
    return d_.prefix + (bank_index_ > 0 ? "_b" + std::to_string(bank_index_) : "") + "_pc_" + hex4(pc);
}

// For a head this is the fused handler, for other translated addresses the single-instruction one,
// because pc_name is used for both.
std::string CodeWriter::table_entry(uint16_t pc) const {
    if (!c_.translated[pc]) return d_.prefix + "_untranslated_stub";
    return pc_name(pc);
}

// Only heads need a second name, as their pc_name is taken by the fused handler. Elsewhere the
// cold twin is itself the table entry.
std::string CodeWriter::cold_name(uint16_t pc) const {
    if (c_.head[pc])
        return d_.prefix + (bank_index_ > 0 ? "_b" + std::to_string(bank_index_) : "") + "_cold_" + hex4(pc);
    return pc_name(pc);
}

// The untranslated stub is shared by many addresses and learns from exit_pc where to go on. A
// translated handler has its address built in, so exit_pc is left alone for it.
std::string CodeWriter::leave_direct(uint16_t target) const {
    if (!c_.translated[target])
        return "mb.exit_pc = " + h4(target) + "; T65_COMMIT(s) return {" + d_.prefix + "_untranslated_stub};";
    return "T65_COMMIT(s) return {" + table_entry(target) + "};";
}

// Not const, since each call counts one emitted dispatch site. exit_pc is set in any case, because
// the entry found at run time may be a stub. The braces keep t_ local and let the text follow an
// if as a single statement.
std::string CodeWriter::leave_dispatch(const std::string& pc_expr) {
    ++out_.dispatch_sites;
    const std::string index = d_.banks.size() == 2 ? "mb.bank_offset + t_" : "t_";
    return "{ const uint16_t t_ = static_cast<uint16_t>(" + pc_expr +
           "); mb.exit_pc = t_; T65_COMMIT(s) return {mb.table_copy[" + index + "]}; }";
}

std::string CodeWriter::leave_exit(const std::string& pc_expr) const {
    return "mb.exit_pc = " + pc_expr + "; T65_COMMIT(s) return {" + d_.prefix + "_exit_stub};";
}

std::string CodeWriter::leave_cold(uint16_t pc) const {
    return "T65_COMMIT(s) return {" + cold_name(pc) + "};";
}

// Repeats the entry test of the fused handler, so each turn starts with more budget than the block
// can use. Jumping to top skips both the commit and a new load.
std::string CodeWriter::leave_loop(const Block& blk) const {
    return "if (b <= " + std::to_string(blk.threshold) + ") { T65_COMMIT(s) return {" + cold_name(blk.head) +
           "}; } goto top;";
}

// Turns the set of member addresses into a C++ test on var, one comparison per contiguous run. A
// run from 0xD000 to 0xD0FF becomes (var - 0xD000) cast to 16 bits <= 0x00FF: lower addresses wrap
// to large values and fail, so one comparison checks both ends. Runs touching 0 or 0xFFFF need no
// subtraction, and an empty set gives false.
std::string CodeWriter::condition_for(bool (*member)(const Description&, uint32_t),
                                      const std::string& var) const {
    std::string cond;
    uint32_t a = 0;
    while (a < 0x10000) {
        if (!member(d_, a)) {
            ++a;
            continue;
        }
        uint32_t last = a;
        while (last + 1 < 0x10000 && member(d_, last + 1)) ++last;
        if (!cond.empty()) cond += " || ";
        if (a == 0)
            cond += var + " <= " + h4(last);
        else if (last == 0xFFFF)
            cond += var + " >= " + h4(a);
        else
            cond += "static_cast<uint16_t>(" + var + " - " + h4(a) + ") <= " + h4(last - a);
        a = last + 1;
    }
    return cond.empty() ? "false" : "(" + cond + ")";
}

// Gives an empty string except at the bank's hook address, so callers can insert it without a
// condition of their own.
std::string CodeWriter::hook(const Instruction& in) const {
    if (bank_.hook && *bank_.hook == in.pc) return "++" + d_.prefix + "_node_counter; ";
    return "";
}

std::string CodeWriter::branch_condition(const Instruction& in) const {
    if (in.mode == Mode::ZeroPageRelative) {
        // Bits 4 to 6 of the opcode hold the bit number and bit 7 the sense. Opcode 0xAF tests
        // mask 0x04 for set, 0x2F tests the same bit for clear.
        const unsigned mask = 1u << ((in.opcode >> 4) & 7);
        const bool set_form = (in.opcode & 0x80) != 0;
        return std::string("(m[") + h2(in.op1) + "] & " + h2(mask) + ") " + (set_form ? "!=" : "==") + " 0";
    }
    // Flags are kept unpacked. N is bit 7 or bit 8 of nz and Z means its low byte is zero, so nz =
    // 0x100 is negative and zero at once, which BIT can produce. V is bit 7 of v_slot and C is bit
    // 8 of c.
    switch (in.opcode) {
        case 0x10:
            return "(nz & 0x180) == 0";
        case 0x30:
            return "(nz & 0x180) != 0";
        case 0x50:
            return "(mb.v_slot & 0x80) == 0";
        case 0x70:
            return "(mb.v_slot & 0x80) != 0";
        case 0x90:
            return "(c & 0x100) == 0";
        case 0xB0:
            return "(c & 0x100) != 0";
        case 0xD0:
            return "(nz & 0xFF) != 0";
        case 0xF0:
            return "(nz & 0xFF) == 0";
        default:
            return "true";
    }
}

std::string CodeWriter::push_return(const Instruction& in) const {
    // The address of the JSR's last byte, high byte pushed first: a JSR at 0x1234 pushes 0x12,
    // then 0x36. The mask on sp keeps the stack inside page 1.
    const unsigned ret = static_cast<uint16_t>(in.pc + 2);
    return "m[0x100 | sp] = " + h2(ret >> 8) + "; sp = (sp - 1) & 0xFF; m[0x100 | sp] = " + h2(ret) +
           "; sp = (sp - 1) & 0xFF; ";
}

// Declares ret_ as pulled, low byte first. RTS callers continue at ret_ + 1, RTI at ret_ itself.
// The names lo_ and ret_ allow one use per scope, which the braces around each step provide.
std::string CodeWriter::pull_return() {
    return "sp = (sp + 1) & 0xFF; const uint64_t lo_ = m[0x100 | sp]; sp = (sp + 1) & 0xFF; "
           "const uint16_t ret_ = static_cast<uint16_t>(lo_ | (uint64_t{m[0x100 | sp]} << 8)); ";
}

// RTI: P, then the PC, pulled; without rti_dispatch the exit stub takes over at the pulled
// PC, with it the table copy's entry of that PC.
std::string CodeWriter::return_from_interrupt(const Instruction& in) {
    // P lies on top of the return address, so it is pulled first. The cycles come off before the
    // leaving text, because that text commits b.
    const std::string pull =
        "sp = (sp + 1) & 0xFF; const uint8_t p_ = m[0x100 | sp]; " + pull_return() +
        "const cpu65::UnpackedStatus u_ = cpu65::unpack_status(p_); nz = u_.nz; c = u_.carry; "
        "mb.v_slot = u_.v_slot; mb.flag_slot = u_.flag_slot; b -= 6; ";
    return hook(in) + pull + (d_.rti_dispatch ? leave_dispatch("ret_") : leave_exit("ret_"));
}

// JMP (abs) and JMP (abs,X): the target read from memory, reached through the table copy.
std::string CodeWriter::jump_indirect(const Instruction& in) {
    // The indexed form adds x to the pointer's address, not to the target read from it, and wraps
    // at 16 bits.
    const std::string ptr = in.mode == Mode::AbsoluteIndirect
                                ? h4(in.operand16())
                                : "static_cast<uint16_t>(" + h4(in.operand16()) + " + x)";
    return hook(in) + "const uint16_t q_ = " + ptr +
           "; const uint64_t t0_ = m[q_] | (uint64_t{m[static_cast<uint16_t>(q_ + 1)]} << 8); b -= " +
           std::to_string(int(in.base_cycles)) + "; " + leave_dispatch("t0_");
}

// The effect of one instruction that is not a transfer of control, its cycles and the
// checks that follow it.
std::string CodeWriter::body(const Instruction& in, const std::string& handover) {
    // The text is built in a fixed order: address, hand-over test, hook, page-crossing cycle,
    // operand, operation, base cycles, exit tests. The hand-over must precede anything that
    // changes state, since the instruction is then run again from its start elsewhere.
    std::ostringstream o;
    const AccessPath path = access_path(d_, in);
    const std::string next = h4(in.next_pc());
    const std::string reg_x = "x", reg_y = "y";
    std::string ea;  // effective-address expression, computed into ea_ when needed
    bool bus_write = false;
    auto is_read = is_plain_read(in.opcode);
    // Opcodes 0x1A and 0x3A are INC A and DEC A. They are listed with the accumulator mode because
    // they too work on a instead of memory.
    auto is_rmw = is_read_modify_write(in.opcode) || in.mode == Mode::Accumulator || in.opcode == 0x1A ||
                  in.opcode == 0x3A;

    // Effective address of the memory modes.
    switch (in.mode) {
        case Mode::ZeroPage:
            ea = h2(in.op1);
            break;
        case Mode::ZeroPageX:
            // Zero-page indexing stays within page 0: operand 0xF0 with x = 0x20 addresses 0x10.
            ea = "((" + h2(in.op1) + " + x) & 0xFF)";
            break;
        case Mode::ZeroPageY:
            ea = "((" + h2(in.op1) + " + y) & 0xFF)";
            break;
        case Mode::Absolute:
            ea = h4(in.operand16());
            break;
        case Mode::AbsoluteX:
            // Absolute indexing wraps at the end of the address space, so 0xFFFF with x = 1 gives
            // 0x0000.
            ea = "static_cast<uint16_t>(" + h4(in.operand16()) + " + x)";
            break;
        case Mode::AbsoluteY:
            ea = "static_cast<uint16_t>(" + h4(in.operand16()) + " + y)";
            break;
        default:
            break;
    }
    if (path == AccessPath::Pointer) {
        // Both pointer bytes come from page 0. The high byte's address is masked on its own, so a
        // pointer at 0xFF takes its high byte from 0x00.
        const std::string lo =
            in.mode == Mode::IndexedIndirect ? "((" + h2(in.op1) + " + x) & 0xFF)" : h2(in.op1);
        const std::string hi = in.mode == Mode::IndexedIndirect ? "((" + h2(in.op1) + " + x + 1) & 0xFF)"
                                                                : h2((in.op1 + 1) & 0xFF);
        o << "const uint16_t p_ = static_cast<uint16_t>(m[" << lo << "] | (m[" << hi << "] << 8)); ";
        if (in.mode == Mode::IndirectIndexed)
            o << "const uint16_t ea_ = static_cast<uint16_t>(p_ + y); ";
        else
            o << "const uint16_t ea_ = p_; ";
        // A pointer's target is known only at run time, hence the emitted test. A store is handed
        // over for any address outside RAM, a read only for bus addresses, because other memory
        // can be read straight from m.
        const bool writes = is_store(in.opcode);
        o << "if (" << condition_for(writes ? not_ram_member : on_bus_member, "ea_") << ") { " << handover
          << " } ";
        ++out_.pointer_tests;
        ea = "ea_";
    } else if (!ea.empty()) {
        o << "const uint16_t ea_ = " << ea << "; ";
        // From here on ea serves as the sign that the instruction has a memory operand: it is
        // empty for implied, immediate and accumulator forms.
        ea = "ea_";
    }
    // Placed after the hand-over test, so an instruction passed from a fused block to its cold
    // twin is counted once.
    o << hook(in);
    // Page-crossing extra of indexed reads.
    if (reads_with_page_penalty(in.opcode)) {
        if (in.mode == Mode::IndirectIndexed) {
            // A low byte smaller than y means the addition carried into the high byte. Pointer
            // 0x10F0 with y = 0x20 gives 0x1110, and 0x10 < 0x20 costs one cycle.
            o << "b -= (ea_ & 0xFF) < y ? 1 : 0; ";
        } else {
            const unsigned lo = in.operand16() & 0xFF;
            const std::string index = in.mode == Mode::AbsoluteX ? reg_x : reg_y;
            // The low byte is known here, so a comparison of the index is enough: for 0xF0 an
            // index above 0x0F crosses the page. With a low byte of 0 no index can cross and
            // nothing is emitted.
            if (lo != 0) o << "b -= " << index << " > " << h2(0xFF - lo) << " ? 1 : 0; ";
        }
    }

    // Operand value of the reading instructions.
    if (in.mode == Mode::Immediate) {
        o << "const uint64_t v_ = " << h2(in.op1) << "; ";
    } else if (is_read || (is_rmw && !ea.empty())) {
        if (path == AccessPath::Bus) {
            o << "const uint64_t v_ = static_cast<uint8_t>(" << d_.prefix << "_bus_read(ea_)); ";
            ++out_.bus_reads;
        } else {
            o << "const uint64_t v_ = m[ea_]; ";
        }
    }

    // The operation.
    auto store_value = [&](const std::string& value) {
        if (path == AccessPath::Bus) {
            o << d_.prefix << "_bus_write(ea_, static_cast<uint8_t>(" << value << ")); ";
            bus_write = true;
            ++out_.bus_writes;
        } else if (path == AccessPath::NoStore) {
            o << "(void)ea_; ";
        } else {
            o << "m[ea_] = static_cast<uint8_t>(" << value << "); ";
        }
    };
    // Loads and logic set N and Z by copying the result to nz. Compares set bit 8 before
    // subtracting, so it survives exactly when no borrow occurs: 5 against 3 gives 0x102, carry
    // set, while 3 against 5 gives 0xFE, carry clear and N set.
    if (is(in, "LDA"))
        o << "a = v_; nz = a; ";
    else if (is(in, "LDX"))
        o << "x = v_; nz = x; ";
    else if (is(in, "LDY"))
        o << "y = v_; nz = y; ";
    else if (is(in, "ORA"))
        o << "a |= v_; nz = a; ";
    else if (is(in, "AND"))
        o << "a &= v_; nz = a; ";
    else if (is(in, "EOR"))
        o << "a ^= v_; nz = a; ";
    else if (is(in, "ADC") || is(in, "SBC")) {
        const bool sub = is(in, "SBC");
        // In binary mode SBC is an addition of the complement, so both share one formula. The
        // decimal helpers receive the plain operand.
        const std::string mv = sub ? "(v_ ^ 0xFF)" : "v_";
        // Decimal mode is tested at run time and costs one more cycle. In binary mode V comes from
        // the signs: 0x50 + 0x50 gives 0xA0, whose bit 7 differs from that of both operands, so
        // v_slot has bit 7 set.
        o << "if (mb.flag_slot & 0x08) { translate65::generated::" << (sub ? "sbc" : "adc")
          << "_decimal(a, c, nz, mb.v_slot, v_); b -= 1; } else { const uint64_t s_ = a + " << mv
          << " + ((c >> 8) & 1); mb.v_slot = (a ^ s_) & ~(a ^ " << mv
          << "); c = s_; a = s_ & 0xFF; nz = a; } ";
    } else if (is(in, "CMP"))
        o << "c = (a | 0x100) - v_; nz = c & 0xFF; ";
    else if (is(in, "CPX"))
        o << "c = (x | 0x100) - v_; nz = c & 0xFF; ";
    else if (is(in, "CPY"))
        o << "c = (y | 0x100) - v_; nz = c & 0xFF; ";
    else if (is(in, "BIT")) {
        // Immediate BIT changes Z alone, so the old nz is passed along. The other modes move
        // operand bit 7 to bit 8 of nz and bit 6 to bit 7 of v_slot. With a = 0x01 and operand
        // 0xC0, nz is 0x100: zero and negative together.
        if (in.mode == Mode::Immediate)
            o << "nz = translate65::generated::z_only(nz, a & v_); ";
        else
            o << "nz = (a & v_) | ((v_ & 0x80) << 1); mb.v_slot = v_ << 1; ";
    } else if (is(in, "STA"))
        store_value("a");
    else if (is(in, "STX"))
        store_value("x");
    else if (is(in, "STY"))
        store_value("y");
    else if (is(in, "STZ"))
        store_value("0");
    else if (is_rmw) {
        const bool acc = in.mode == Mode::Accumulator || in.opcode == 0x1A || in.opcode == 0x3A;
        // Shifts keep the outgoing bit in bit 8 of c. ROL of 0x81 with carry set gives 0x103:
        // carry set, result 0x03. ROR must form its result before c is overwritten, as the old
        // carry enters at bit 7. RMB and SMB take the bit number from opcode bits 4 to 6, so 0x97
        // sets mask 0x02, and they leave the flags alone.
        const std::string src = acc ? "a" : "v_";
        std::string out;
        if (is(in, "ASL"))
            o << "c = " << src << " << 1; const uint64_t o_ = c & 0xFF; nz = o_; ";
        else if (is(in, "ROL"))
            o << "const uint64_t r_ = (" << src
              << " << 1) | ((c >> 8) & 1); c = r_; const uint64_t o_ = r_ & 0xFF; nz = o_; ";
        else if (is(in, "LSR"))
            o << "c = " << src << " << 8; const uint64_t o_ = " << src << " >> 1; nz = o_; ";
        else if (is(in, "ROR"))
            o << "const uint64_t o_ = (" << src << " >> 1) | ((c >> 1) & 0x80); c = " << src
              << " << 8; nz = o_; ";
        else if (is(in, "INC"))
            o << "const uint64_t o_ = (" << src << " + 1) & 0xFF; nz = o_; ";
        else if (is(in, "DEC"))
            o << "const uint64_t o_ = (" << src << " - 1) & 0xFF; nz = o_; ";
        else if (is(in, "TSB"))
            o << "nz = translate65::generated::z_only(nz, a & v_); const uint64_t o_ = v_ | a; ";
        else if (is(in, "TRB"))
            o << "nz = translate65::generated::z_only(nz, a & v_); const uint64_t o_ = v_ & ~a & 0xFF; ";
        else if (starts(in, "RMB"))
            o << "const uint64_t o_ = v_ & " << h2(~(1u << ((in.opcode >> 4) & 7))) << "; ";
        else if (starts(in, "SMB"))
            o << "const uint64_t o_ = v_ | " << h2(1u << ((in.opcode >> 4) & 7)) << "; ";
        if (acc)
            o << "a = o_; ";
        else
            o << "m[ea_] = static_cast<uint8_t>(o_); ";
    } else {
        // The implied instructions, told apart by opcode alone.
        switch (in.opcode) {
            case 0xAA:
                o << "x = a; nz = x; ";
                break;
            case 0xA8:
                o << "y = a; nz = y; ";
                break;
            case 0x8A:
                o << "a = x; nz = a; ";
                break;
            case 0x98:
                o << "a = y; nz = a; ";
                break;
            case 0xBA:
                o << "x = sp; nz = x; ";
                break;
            case 0x9A:
                // TXS sets no flags, unlike the other register transfers here.
                o << "sp = x; ";
                break;
            case 0xE8:
                o << "x = (x + 1) & 0xFF; nz = x; ";
                break;
            case 0xC8:
                o << "y = (y + 1) & 0xFF; nz = y; ";
                break;
            case 0xCA:
                o << "x = (x - 1) & 0xFF; nz = x; ";
                break;
            case 0x88:
                o << "y = (y - 1) & 0xFF; nz = y; ";
                break;
            case 0x18:
                o << "c = 0; ";
                break;
            case 0x38:
                // Carry is bit 8 of c, where additions and left shifts leave it naturally.
                o << "c = 0x100; ";
                break;
            case 0x58:
                o << "mb.flag_slot &= ~uint64_t{0x04}; ";
                break;
            case 0x78:
                o << "mb.flag_slot |= 0x04; ";
                break;
            case 0xD8:
                // This bit of flag_slot is the one the emitted ADC and SBC test to choose decimal
                // mode.
                o << "mb.flag_slot &= ~uint64_t{0x08}; ";
                break;
            case 0xF8:
                o << "mb.flag_slot |= 0x08; ";
                break;
            case 0xB8:
                o << "mb.v_slot = 0; ";
                break;
            case 0x48:
                // Stack accesses go straight to m in page 1 and bypass the bus functions.
                o << "m[0x100 | sp] = static_cast<uint8_t>(a); sp = (sp - 1) & 0xFF; ";
                break;
            case 0xDA:
                o << "m[0x100 | sp] = static_cast<uint8_t>(x); sp = (sp - 1) & 0xFF; ";
                break;
            case 0x5A:
                o << "m[0x100 | sp] = static_cast<uint8_t>(y); sp = (sp - 1) & 0xFF; ";
                break;
            case 0x08:
                // The flags live in four separate places and are joined into one P byte only when
                // it is pushed.
                o << "m[0x100 | sp] = cpu65::pack_status(nz, c, mb.v_slot, mb.flag_slot); sp = (sp - 1) & "
                     "0xFF; ";
                break;
            case 0x68:
                o << "sp = (sp + 1) & 0xFF; a = m[0x100 | sp]; nz = a; ";
                break;
            case 0xFA:
                o << "sp = (sp + 1) & 0xFF; x = m[0x100 | sp]; nz = x; ";
                break;
            case 0x7A:
                o << "sp = (sp + 1) & 0xFF; y = m[0x100 | sp]; nz = y; ";
                break;
            case 0x28:
                // p_ stays in scope after the pull, because the interrupt test at the end of the
                // text reads it.
                o << "sp = (sp + 1) & 0xFF; const uint8_t p_ = m[0x100 | sp]; const cpu65::UnpackedStatus u_ "
                     "= "
                     "cpu65::unpack_status(p_); nz = u_.nz; c = u_.carry; mb.v_slot = u_.v_slot; "
                     "mb.flag_slot = "
                     "u_.flag_slot; ";
                break;
            default:
                break;  // NOP and the undefined opcodes: no effect
        }
    }
    // Taken off before the exit tests, since those commit b when they leave.
    o << "b -= " << int(in.base_cycles) << "; ";
    // A bus write can raise exit_request. The request is cleared and the handler leaves at the
    // next instruction, so the finished write is not repeated.
    if (bus_write && d_.exit_request_test)
        o << "if (mb.exit_request != 0) { mb.exit_request = 0; " << leave_exit(next) << " } ";
    if (d_.irq_pending_test) {
        if (in.opcode == 0x58) o << "if (mb.irq_pending != 0) { " << leave_exit(next) << " } ";
        if (in.opcode == 0x28)
            o << "if ((p_ & 0x04) == 0 && mb.irq_pending != 0) { " << leave_exit(next) << " } ";
    }
    return o.str();
}

// Strings the steps of a block into one function. A step that stays on the path emits no transfer
// at all: control falls into the text of the next step.
std::string CodeWriter::fused_handler(const Block& blk) {
    std::ostringstream o;
    const std::string name = pc_name(blk.head);
    o << "// block of " << blk.steps.size() << " instructions, threshold " << blk.threshold << "\n";
    o << transfer_type_ << " " << name << "(" << state_type_ << "& s) {\n";
    // With threshold 15, a budget of 16 enters and 15 goes to the cold twin. Steps inside then
    // need no budget test of their own.
    o << "  if (s.budget <= " << blk.threshold << ") return {" << cold_name(blk.head) << "};\n";
    o << "  T65_LOAD(s)\n";
    // Set after the load, so loop turns keep working on the loaded values. The label is left out
    // when nothing jumps to it.
    if (blk.loops) o << "top:\n";
    for (size_t i = 0; i < blk.steps.size(); ++i) {
        const Step& st = blk.steps[i];
        const bool last = i + 1 == blk.steps.size();
        const Instruction in = c_.at(st.pc);
        o << "  { // " << hex4(st.pc) << " " << disassemble(in) << "\n    ";
        switch (in.flow) {
            case Flow::Next:
                // A failed pointer test goes to the instruction's cold twin, which repeats the
                // test and then hands over to the untranslated stub.
                o << body(in, leave_cold(st.pc));
                break;
            case Flow::Branch: {
                const int tc = taken_cost(in);
                const int fc = in.base_cycles;
                const std::string cond = branch_condition(in);
                // The if holds the side that leaves the path, so the condition is negated when the
                // path follows the taken side. A fall-through path with costs 3 and 2 reads: if
                // taken, subtract 3 and leave; otherwise subtract 2 and go on.
                const uint16_t other_pc = st.continue_taken ? in.next_pc() : in.target();
                const int other_cost = st.continue_taken ? fc : tc;
                const int own_cost = st.continue_taken ? tc : fc;
                o << hook(in);
                o << "if (" << (st.continue_taken ? "!(" + cond + ")" : cond) << ") { b -= " << other_cost
                  << "; " << (st.other == ExitKind::LoopBack ? leave_loop(blk) : leave_direct(other_pc))
                  << " } b -= " << own_cost << "; ";
                break;
            }
            case Flow::Jump: {
                // Opcode 0x80 is BRA, a relative branch, so its cost is worked out like that of a
                // taken branch.
                const int cost = in.opcode == 0x80 ? taken_cost(in) : in.base_cycles;
                o << hook(in) << "b -= " << cost << "; ";
                if (last && blk.end == ExitKind::LoopBack) o << leave_loop(blk);
                break;
            }
            case Flow::Call:
                // The return address is really pushed even for an inlined call, so stack memory
                // holds the expected bytes and the later RTS has a value to check.
                o << hook(in) << push_return(in) << "b -= 6; ";
                if (st.inline_call) ++out_.predicted_returns;
                // 0x60 is the RTS opcode, looked up at run time because RAM code can change. If it
                // is there, the pair costs 6 + 6 cycles, sp returns to its old value and the path
                // goes on behind the JSR. Otherwise the handler leaves to the target with the
                // return address still pushed.
                if (st.ram_call)
                    o << "if (m[" << h4(in.target()) << "] != 0x60) { " << leave_direct(in.target())
                      << " } sp = (sp + 2) & 0xFF; b -= 6; ";
                break;
            case Flow::Return:
                o << hook(in) << pull_return() << "b -= 6; ";
                // The called code may have altered the stack, so the pulled value is compared with
                // the one the JSR pushed. A match falls into the next step, a mismatch dispatches
                // to the address actually pulled.
                if (st.predicted_return)
                    o << "if (ret_ != " << h4(st.pushed) << ") " << leave_dispatch("ret_ + 1");
                else
                    o << leave_dispatch("ret_ + 1");
                break;
            case Flow::ReturnInterrupt:
                o << return_from_interrupt(in);
                break;
            case Flow::JumpIndirect:
                o << jump_indirect(in);
                break;
            case Flow::Break:
                break;
        }
        o << "\n  }\n";
    }
    // The other kinds of end have been written with the last step already. A block closed by a
    // branch back to its head also ends here, with the fall-through address.
    if (blk.end == ExitKind::Direct) o << "  " << leave_direct(blk.end_pc) << "\n";
    o << "}\n";
    if (blk.loops) ++out_.loops;
    if (blk.threshold > out_.max_threshold) out_.max_threshold = blk.threshold;
    return o.str();
}

// Runs one instruction and leaves to the table entry of its successor. If that is a fused handler
// without enough budget, it returns its own cold twin, so the rest of a budget is used up one
// instruction at a time.
std::string CodeWriter::cold_twin(uint16_t pc) {
    std::ostringstream o;
    const Instruction in = c_.at(pc);
    o << "// " << hex4(pc) << " " << disassemble(in) << "\n";
    o << transfer_type_ << " " << cold_name(pc) << "(" << state_type_ << "& s) {\n";
    // Tested before T65_LOAD, so exit_pc is reached through s and there is nothing to commit.
    o << "  if (s.budget <= 0) { s.block->exit_pc = " << h4(pc) << "; return {" << d_.prefix
      << "_exit_stub}; }\n";
    o << "  T65_LOAD(s)\n  ";
    // Goes to the untranslated stub, not to a cold name: here that would be this same function,
    // which would fail the same test again.
    const std::string handover =
        "mb.exit_pc = " + h4(pc) + "; T65_COMMIT(s) return {" + d_.prefix + "_untranslated_stub};";
    switch (in.flow) {
        case Flow::Next:
            o << body(in, handover) << "\n  " << leave_direct(in.next_pc());
            break;
        case Flow::Branch:
            o << hook(in) << "if (" << branch_condition(in) << ") { b -= " << taken_cost(in) << "; "
              << leave_direct(in.target()) << " }\n  b -= " << int(in.base_cycles) << "; "
              << leave_direct(in.next_pc());
            break;
        case Flow::Jump:
            o << hook(in) << "b -= " << (in.opcode == 0x80 ? taken_cost(in) : in.base_cycles) << "; "
              << leave_direct(in.target());
            break;
        case Flow::Call:
            // Calls are never run inline here, and neither the RAM pair test nor the return
            // prediction applies.
            o << hook(in) << push_return(in) << "b -= 6; " << leave_direct(in.target());
            break;
        case Flow::Return:
            o << hook(in) << pull_return() << "b -= 6; " << leave_dispatch("ret_ + 1");
            break;
        case Flow::ReturnInterrupt:
            o << return_from_interrupt(in);
            break;
        case Flow::JumpIndirect:
            o << jump_indirect(in);
            break;
        case Flow::Break:
            break;
    }
    o << "\n}\n";
    return o.str();
}

// Such an address still needs a handler of its own, because exit_pc must be set before either stub
// takes over. Nothing is loaded, so nothing is committed.
std::string CodeWriter::interpret_entry(uint16_t pc) const {
    const Instruction in = c_.at(pc);
    std::ostringstream o;
    o << "// " << hex4(pc) << " " << disassemble(in) << ": always interpreted\n";
    o << transfer_type_ << " " << pc_name(pc) << "(" << state_type_ << "& s) {\n";
    o << "  s.block->exit_pc = " << h4(pc) << ";\n";
    o << "  if (s.budget > 0) return {" << d_.prefix << "_untranslated_stub};\n";
    o << "  return {" << d_.prefix << "_exit_stub};\n}\n";
    return o.str();
}

// Meant to be called once per object: out_ is not cleared, so a second call would append the same
// functions again and double the counters.
BankCode CodeWriter::write() {
    for (uint16_t pc : c_.pcs) {
        // These addresses get a single entry under pc_name, with neither a fused handler nor a
        // cold twin.
        if (c_.interpret_always[pc]) {
            out_.cold.push_back({pc, pc_name(pc), interpret_entry(pc)});
            out_.declarations.push_back(pc_name(pc));
            ++out_.interpret_entries;
            continue;
        }
        if (access_path(d_, c_.at(pc)) == AccessPath::Pointer) ++out_.hand_back_points;
        if (!c_.head[pc]) ++out_.step_entries;
        // A head yields two functions, the fused one and the cold twin below. Both names are
        // declared, since handlers refer to each other regardless of their order in the output.
        if (c_.head[pc]) {
            const Block blk = build_block(d_, bank_, c_, pc);
            out_.fused.push_back({pc, pc_name(pc), fused_handler(blk)});
            out_.declarations.push_back(pc_name(pc));
            ++out_.heads;
        }
        out_.cold.push_back({pc, cold_name(pc), cold_twin(pc)});
        out_.declarations.push_back(cold_name(pc));
        ++out_.cold_twins;
    }
    out_.table_name =
        d_.prefix + "_handler_table" + (bank_index_ > 0 ? "_b" + std::to_string(bank_index_) : "");
    std::ostringstream t;
    const std::string fn_type =
        d_.banks.size() == 2 ? "cpu65::HandlerFnT<cpu65::MachineBlockTwoBanks>" : "cpu65::HandlerFn";
    t << "const " << fn_type << " " << out_.table_name << "[0x10000] = {\n";
    // The table has an entry for each 16-bit PC, so a dispatch needs no range check. The counter
    // is 32 bits wide because a 16-bit one would wrap to 0 and never end the loop.
    for (uint32_t pc = 0; pc < 0x10000; ++pc) {
        t << table_entry(static_cast<uint16_t>(pc)) << ",";
        t << ((pc & 7) == 7 ? "\n" : " ");
    }
    t << "};\n";
    out_.table_code = t.str();
    return out_;
}

}  // namespace translate65
