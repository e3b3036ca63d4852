#include "tools/translate65/coverage.h"

#include <algorithm>

#include "cpu65/cpu65_block.h"
#include "tools/translate65/access_rules.h"
#include "tools/translate65/emit_text.h"

namespace translate65 {
namespace {

bool in_translate(const BankDescription& bank, const Instruction& in) {
    for (int i = 0; i < in.length; ++i) {
        const uint32_t a = static_cast<uint32_t>(in.pc) + static_cast<uint32_t>(i);
        bool inside = false;
        for (const AddressRange& r : bank.translate)
            if (r.contains(a)) inside = true;
        if (!inside) return false;
    }
    return true;
}

// Static successors of a performed instruction (not of an always-interpreted one).
void successors(const Instruction& in, std::vector<uint16_t>& out) {
    switch (in.flow) {
        case Flow::Next:
            out.push_back(in.next_pc());
            break;
        case Flow::Branch:
            out.push_back(in.next_pc());
            out.push_back(in.target());
            break;
        case Flow::Jump:
            out.push_back(in.target());
            break;
        case Flow::Call:
            out.push_back(in.target());
            out.push_back(in.next_pc());
            break;
        case Flow::Break:
            out.push_back(static_cast<uint16_t>(in.pc + 2));
            break;  // where RTI returns
        default:
            break;
    }
}

// The addresses that a store or read-modify-write of in may write, for the code guard.
Reach write_reach(const Instruction& in) {
    if (!is_store(in.opcode) && !is_read_modify_write(in.opcode)) return {};
    switch (in.mode) {
        case cpu65::Mode::ZeroPage:
        case cpu65::Mode::Absolute:
        case cpu65::Mode::ZeroPageX:
        case cpu65::Mode::ZeroPageY:
        case cpu65::Mode::AbsoluteX:
        case cpu65::Mode::AbsoluteY:
            return data_reach(in);
        default:
            return {};  // pointer stores are not known when translating
    }
}

// Linear blocks run in address order. Besides the heads above, a block starts at every
// performed instruction that nothing falls through into (code reached only by a computed
// transfer: it follows a JMP, an RTS, an RTI or a gap), and after max_block instructions.
void mark_linear_heads(const Description& d, Coverage& c) {
    int run = 0;
    bool falls_in = false;  // the previous instruction in address order falls through to this one
    uint32_t expected = 0x10000;
    for (const uint16_t pc : c.pcs) {
        if (pc != expected) falls_in = false;
        const Instruction in = c.at(pc);
        if (!c.performed(pc)) {
            run = 0;  // the interpreter runs it; the next one is reached as the flow says
            falls_in = in.flow == Flow::Next || in.flow == Flow::Branch || in.flow == Flow::Call;
            expected = in.next_pc();
            continue;
        }
        if (!falls_in || run == d.max_block) c.head[pc] = true;
        if (c.head[pc]) run = 0;
        ++run;
        const bool ends = in.flow == Flow::Jump || in.flow == Flow::Call || in.flow == Flow::Return ||
                          in.flow == Flow::ReturnInterrupt || in.flow == Flow::JumpIndirect ||
                          in.flow == Flow::Break;
        if (ends) run = 0;
        falls_in = in.flow == Flow::Next || in.flow == Flow::Branch || in.flow == Flow::Call;
        expected = in.next_pc();
    }
}

}  // namespace

bool bank_view(const Description& d, const BankDescription& bank, const std::vector<uint8_t>& image,
               std::vector<uint8_t>& view, std::string& error) {
    view.assign(0x10000, 0);
    if (bank.image_offset > image.size()) {
        error = "bank image offset past the end of the image";
        return false;
    }
    const size_t available = image.size() - bank.image_offset;
    const size_t size = bank.image_size ? *bank.image_size : available;
    if (size > available || d.image_base + size > 0x10000) {
        error = "bank image does not fit: " + std::to_string(size) + " bytes at the image base";
        return false;
    }
    std::copy_n(image.begin() + bank.image_offset, size, view.begin() + d.image_base);
    return true;
}

Coverage compute_coverage(const Description& d, const BankDescription& bank, std::vector<uint8_t> memory64k) {
    Coverage c;
    c.memory = std::move(memory64k);
    std::vector<uint16_t> work(bank.entries.begin(), bank.entries.end());
    if (d.sweep) {
        // Every instruction boundary of each range, decoded in address order from its start.
        for (const AddressRange& r : bank.translate) {
            uint32_t pc = r.first;
            while (pc <= r.last) {
                const Instruction in = c.at(static_cast<uint16_t>(pc));
                if (pc + in.length - 1 > r.last) break;
                work.push_back(static_cast<uint16_t>(pc));
                pc += in.length;
            }
        }
    }
    std::bitset<0x10000> forced;
    for (uint16_t a : bank.interpret) forced[a] = true;
    std::vector<uint16_t> next;
    while (!work.empty()) {
        const uint16_t pc = work.back();
        work.pop_back();
        if (c.translated[pc]) continue;
        const Instruction in = c.at(pc);
        if (!in_translate(bank, in)) continue;
        c.translated[pc] = true;
        const AccessPath path = access_path(d, in);
        if (forced[pc] || path == AccessPath::Interpret || (!d.cmos && is_cmos_only(in.opcode)))
            c.interpret_always[pc] = true;
        next.clear();
        successors(in, next);
        if (d.follow_pointers && (in.opcode == 0x6C || in.opcode == 0x00)) {
            const uint16_t p = in.opcode == 0x00 ? cpu65::kIrqVector : in.operand16();
            next.push_back(
                static_cast<uint16_t>(c.memory[p] | (c.memory[static_cast<uint16_t>(p + 1)] << 8)));
        }
        for (uint16_t s : next) work.push_back(s);
    }
    for (uint32_t pc = 0; pc < 0x10000; ++pc)
        if (c.translated[pc]) c.pcs.push_back(static_cast<uint16_t>(pc));

    // Bytes covered by translated instructions, for the overlap count and the code guard.
    std::vector<int32_t> owner(0x10000, -1);
    for (uint16_t pc : c.pcs) {
        const Instruction in = c.at(pc);
        bool overlaps = false;
        for (int i = 0; i < in.length; ++i) {
            const uint16_t a = static_cast<uint16_t>(pc + i);
            if (owner[a] >= 0)
                overlaps = true;
            else
                owner[a] = pc;
        }
        if (overlaps) ++c.overlapping;
    }
    if (d.guard_code_writes) {
        // An instruction whose bytes the code may overwrite must be read afresh every time.
        for (uint16_t pc : c.pcs) {
            const Reach r = write_reach(c.at(pc));
            for (uint32_t i = 0; i < r.span; ++i) {
                const uint16_t a = static_cast<uint16_t>(r.first + i);
                if (!d.in_ram(a)) continue;
                for (int back = 0; back < 3; ++back) {
                    const uint16_t start = static_cast<uint16_t>(a - back);
                    if (c.translated[start] && c.at(start).length > back) c.interpret_always[start] = true;
                }
            }
        }
    }

    // Block heads: entry points, static targets and return addresses; the instruction after
    // every conditional branch and after every always-interpreted instruction on request.
    auto mark = [&](uint32_t pc, bool mandatory) {
        if (pc >= 0x10000 || !c.performed(pc)) return;
        c.head[pc] = true;
        if (mandatory) c.mandatory_head[pc] = true;
    };
    for (uint16_t e : bank.entries) mark(e, true);
    for (uint16_t pc : c.pcs) {
        const Instruction in = c.at(pc);
        if (c.interpret_always[pc]) {
            if (d.fallthrough_heads) mark(in.next_pc(), false);
            continue;
        }
        switch (in.flow) {
            case Flow::Branch:
                mark(in.target(), true);
                if (d.fallthrough_heads) mark(in.next_pc(), false);
                break;
            case Flow::Jump:
                mark(in.target(), true);
                break;
            case Flow::Call:
                mark(in.target(), true);
                mark(in.next_pc(), true);
                break;
            default:
                break;
        }
    }
    if (d.blocks == BlockStyle::Linear) mark_linear_heads(d, c);
    return c;
}

std::string image_way_out(const std::string& who, const std::string& image_path) {
    return "the image file: " + image_path + "\nPut the right image there, or remove the file to build " + who +
           " as absent.";
}

bool check_expected_figures(const Description& d, const BankDescription& bank, const Coverage& c,
                            std::string& error) {
    const std::string who = d.machine.empty() ? d.prefix : d.machine;
    const std::string why = ": not the image this translation is described for";
    const int translated = static_cast<int>(c.pcs.size());
    if (bank.expect_translated >= 0 && translated != bank.expect_translated) {
        error = who + ": " + std::to_string(translated) + " translated instructions, " +
                std::to_string(bank.expect_translated) + " expected" + why;
        return false;
    }
    if (bank.expect_table) {
        const uint16_t lowest = c.pcs.empty() ? 0 : c.pcs.front();
        const uint16_t highest = c.pcs.empty() ? 0 : c.pcs.back();
        if (c.pcs.empty() || lowest != bank.expect_table->first || highest != bank.expect_table->last) {
            error = who + ": translated instructions from " + emit::h4(lowest) + " to " + emit::h4(highest) + ", " +
                    emit::h4(bank.expect_table->first) + " to " + emit::h4(bank.expect_table->last) +
                    " expected" + why;
            return false;
        }
    }
    // Every table entry that no translated instruction takes is the untranslated-PC stub.
    const int stubs = 0x10000 - translated;
    if (bank.expect_stubs >= 0 && stubs != bank.expect_stubs) {
        error = who + ": " + std::to_string(stubs) + " untranslated-PC stub entries, " +
                std::to_string(bank.expect_stubs) + " expected" + why;
        return false;
    }
    return true;
}

}  // namespace translate65
