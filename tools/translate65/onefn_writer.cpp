/*
 * Turns a description and a 6502-family program image into the C++ text of one run function that
 * holds the translated blocks. A caller recognises the scheme with selects_onefn, parses with
 * parse_onefn_description, builds an OnefnPlan with make_onefn_plan, and passes description and
 * plan to write_onefn, which returns header, source and summary as strings. The plan carries the
 * decisions: which PCs are native and which block holds each of them. Writer then only renders
 * that plan, so labels, dispatch table and entry bitmap agree because they are read from the same
 * native and block_of data.
 */
#include "tools/translate65/onefn_writer.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tools/translate65/costs.h"
#include "tools/translate65/disassembly.h"
#include "tools/translate65/emit_text.h"
#include "tools/translate65/packed_flags.h"
#include "tools/translate65/split_flags.h"

namespace translate65::onefn {
namespace {

// Base 0 lets strtoull take decimal, 0x hexadecimal and leading-zero octal, so "010" is 8.
// Trailing text fails the number, and an overflow yields the largest value, which exceeds the
// limits passed in this file. On failure out keeps its old value.
bool number(const std::string& text, uint64_t limit, uint64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || v > limit) return false;
    out = v;
    return true;
}

// Tests characters, not C++ grammar: the text is pasted unquoted into the generated source, so
// spaces, quotes and punctuation other than the colon are refused.
bool cpp_name(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!(ch == '_' || ch == ':' || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
              (ch >= '0' && ch <= '9')))
            return false;
    return true;
}

using emit::h4;

}  // namespace

bool selects_onefn(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key, value;
        // The first scheme line that has a value decides; later ones are not looked at here,
        // though the parser below rejects any that does not say onefn.
        if (words >> key >> value && key == "scheme") return value == "onefn";
    }
    return false;
}

// Works in two stages. The loop takes out this scheme's own settings and collects the other lines
// in `shared`; the shared parser then runs twice, because the vector entries can be looked up in
// the image only once the first run has told the image base.
std::optional<OnefnDescription> parse_onefn_description(const std::string& text,
                                                        const std::vector<uint8_t>& image,
                                                        std::string& error) {
    OnefnDescription d;
    std::istringstream in(text);
    std::string line, shared;
    std::vector<uint16_t> vectors;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        words >> key;
        std::vector<std::string> values;
        for (std::string w; words >> w;) values.push_back(w);
        // Appends, so repeated vector_entries or leader lines add up. A line without values is an
        // error; a bad value may leave earlier ones appended, which does no harm because the whole
        // parse then fails.
        auto addresses = [&](std::vector<uint16_t>& into) {
            for (const std::string& v : values) {
                uint64_t a = 0;
                if (!number(v, 0xFFFF, a)) return false;
                into.push_back(static_cast<uint16_t>(a));
            }
            return !values.empty();
        };
        // `ours` is cleared only by the final else, so blank lines and unknown keys reach the
        // shared parser, which judges them.
        bool ours = true, ok = true;
        uint64_t v = 0;
        if (key == "scheme") {
            ok = values.size() == 1 && values[0] == "onefn";
        } else if (key == "binding") {
            ok = values.size() == 1 && cpp_name(values[0]);
            if (ok) d.binding = values[0];
        } else if (key == "glue") {
            ok = values.size() == 1 && values[0].find('"') == std::string::npos;
            if (ok) d.glue = values[0];
        } else if (key == "function") {
            ok = values.size() == 1 && cpp_name(values[0]) && values[0].find(':') == std::string::npos;
            if (ok) d.function = values[0];
        } else if (key == "vector") {
            // The limit is 0xFFFE rather than 0xFFFF because the vector is a two-byte word and its
            // high byte must still lie inside the address space.
            ok = values.size() == 1 && number(values[0], 0xFFFE, v);
            d.vector = static_cast<uint16_t>(v);
        } else if (key == "vector_entries") {
            ok = addresses(vectors);
        } else if (key == "leader") {
            ok = addresses(d.leaders);
        } else if (key == "machine") {
            // A machine name may contain spaces, so it is cut from the raw line instead of the
            // split words; 7 is the length of the key. For "  machine A B # x" the key is at 2 and
            // the # at 14, so five characters from 9 are taken, " A B ", and trimmed to "A B".
            const size_t at = line.find("machine");
            std::string name = line.substr(
                at + 7, line.find('#') == std::string::npos ? std::string::npos : line.find('#') - at - 7);
            while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(name.begin());
            // The carriage return is trimmed too, so a file with CRLF line ends gives the same
            // name.
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
                name.pop_back();
            ok = !name.empty();
            d.machine = name;
        } else if (key == "expect_native") {
            // The limit is 0x10000, one more than the highest PC, because this is a count: 65,536
            // PCs could be native. Leaving the line out keeps -1, which turns the check off.
            ok = values.size() == 1 && number(values[0], 0x10000, v);
            d.expect_native = static_cast<int>(v);
        } else if (key == "expect_slots") {
            uint64_t slots = 0, fallback = 0;
            ok = values.size() == 2 && number(values[0], 0x10000, slots) &&
                 number(values[1], 0x10000, fallback);
            d.expect_slots = static_cast<int>(slots);
            d.expect_fallback = static_cast<int>(fallback);
        } else if (key == "expect_table" || key == "expect_run") {
            AddressRange r;
            uint64_t first = 0, last = 0, count = 0;
            const size_t dash = values.empty() ? std::string::npos : values[0].find('-');
            // The order of the tests matters: an empty value list gives no dash, which stops the
            // evaluation before values[0] is read. The range is inclusive at both ends, and
            // expect_run needs a count as its second value while expect_table takes none.
            ok = dash != std::string::npos && number(values[0].substr(0, dash), 0xFFFF, first) &&
                 number(values[0].substr(dash + 1), 0xFFFF, last) && first <= last &&
                 values.size() == (key == "expect_run" ? 2u : 1u) &&
                 (key == "expect_table" || number(values[1], 0x10000, count));
            r.first = static_cast<uint16_t>(first);
            r.last = static_cast<uint16_t>(last);
            if (ok && key == "expect_table") d.expect_table = r;
            if (ok && key == "expect_run") d.expect_runs.push_back({r, static_cast<int>(count)});
        } else if (key == "flags") {
            ok = values.size() == 1 && (values[0] == "packed" || values[0] == "split");
            if (ok) d.packed = values[0] == "packed";
        } else if (key == "fused") {
            ok = values.size() == 1 && (values[0] == "yes" || values[0] == "no");
            if (ok) d.fused = values[0] == "yes";
        } else {
            ours = false;
        }
        if (!ok) {
            error = "line " + std::to_string(line_no) + ": bad value for \"" + key + "\"";
            return std::nullopt;
        }
        // The shared parser sees every line, ours blanked, so that its line numbers hold.
        shared += ours ? "\n" : line + "\n";
    }
    // The block rule of the scheme.
    shared += "blocks linear\nreturn_prediction no\nfallthrough_heads no\nrti_dispatch yes\nrmw_off_ram yes\n";
    // "entry 0" is a placeholder for this first run, whose result supplies the image base. It is
    // not added to `shared`, so the final parse below does not see it.
    std::optional<Description> first = parse_description(shared + "entry 0\n", error);
    if (!first) return std::nullopt;
    if (!vectors.empty()) {
        std::string entries = "entry";
        for (uint16_t vec : vectors) {
            // The subtraction wraps when the vector lies below the image base, so that case is
            // tested before `at` is used. With base 0x8000 and vector 0xFFFC, at is 0x7FFC and the
            // image must hold at least 0x7FFE bytes, enough for both bytes of the word.
            const uint32_t at = static_cast<uint32_t>(vec) - first->image_base;
            if (vec < first->image_base || at + 1 >= image.size()) {
                error = "the image does not hold the vector at " + h4(vec);
                return std::nullopt;
            }
            // The word is little-endian and written in decimal: bytes 0x13 0x80 become 0x8013,
            // printed as 32787.
            entries += " " + std::to_string(image[at] | (image[at + 1] << 8));
        }
        shared += entries + "\n";
    }
    std::optional<Description> base = parse_description(shared, error);
    if (!base) return std::nullopt;
    // The plan and the writer use banks[0] throughout and would silently ignore a second bank.
    if (base->banks.size() != 1) {
        error = "a one-function translation has one bank";
        return std::nullopt;
    }
    // Neither has a default: the generated source includes the glue header and defines
    // ONEFN_BINDING from the binding name.
    if (d.binding.empty() || d.glue.empty()) {
        error = "a one-function translation names its binding and glue header";
        return std::nullopt;
    }
    d.base = std::move(*base);
    if (d.function.empty()) d.function = d.base.prefix + "_run_translated";
    // The hook PC must head its block because the fused form emits the hook call just once, for
    // the head. In the middle of a fused block it would run uncounted.
    if (d.base.banks[0].hook) d.leaders.push_back(*d.base.banks[0].hook);
    return d;
}

OnefnPlan make_onefn_plan(const OnefnDescription& d, const std::vector<uint8_t>& image, std::string& error,
                          bool& ok) {
    OnefnPlan plan;
    // ok turns true only after the last check, so an early return hands back a partly filled plan.
    // Callers must go by ok and not by what the plan contains.
    ok = false;
    std::vector<uint8_t> view;
    if (!bank_view(d.base, d.base.banks[0], image, view, error)) return plan;
    // Read before the view is moved into the coverage below. The address becomes a constant in the
    // generated code, so changing the vector in memory at run time does not change the in-line
    // interrupt entry.
    plan.vector_target =
        static_cast<uint16_t>(view[d.vector] | (view[static_cast<uint16_t>(d.vector + 1)] << 8));
    plan.coverage = compute_coverage(d.base, d.base.banks[0], std::move(view));
    // A reference, not a copy: the heads added below become part of the plan's coverage.
    Coverage& c = plan.coverage;
    // Leaders besides those of the coverage: the forced ones, and code after an
    // instruction that is always interpreted (reached from the fallback loop).
    for (uint16_t l : d.leaders)
        if (c.performed(l)) c.head[l] = true;
    for (uint16_t pc : c.pcs)
        if (c.interpret_always[pc] && c.performed(c.at(pc).next_pc())) c.head[c.at(pc).next_pc()] = true;
    for (uint16_t pc : c.pcs)
        if (c.performed(pc)) plan.native[pc] = true;

    // Blocks in address order; a PC that no block reaches heads its own (code reached only
    // by computed transfers, or overlapping another instruction). A block stops at a PC
    // that an earlier block holds and jumps to it there.
    plan.block_of.assign(0x10000, -1);
    // Starts as the leaders and grows by each instruction placed in a block. The separate `walk`
    // copy carries it to build_block, so c.head keeps the real leaders alone.
    std::bitset<0x10000> stop = c.head;
    Coverage walk = c;
    for (uint16_t pc : c.pcs) {
        // Suppose the block from 0x8000 holds 0x8000, 0x8002 and 0x8003. The loop passes over the
        // last two, but a native 0x8001 inside the first instruction is in no block yet and heads
        // its own, which ends before 0x8002 if it gets there and jumps to that instruction's
        // stepped label.
        if (!plan.native[pc] || plan.block_of[pc] >= 0) continue;
        walk.head = stop;
        Block b = build_block(d.base, d.base.banks[0], walk, pc);
        const int index = static_cast<int>(plan.blocks.size());
        for (const Step& st : b.steps) {
            plan.block_of[st.pc] = index;
            stop[st.pc] = true;
        }
        plan.blocks.push_back(std::move(b));
    }
    // The scans that follow need a native PC between the two ends to stop at. With none, both
    // bounds stay 0, and has_native() is what tells this from a real range.
    if (plan.has_native()) {
        plan.lowest = c.pcs.front();
        plan.highest = c.pcs.back();
        while (!plan.native[plan.lowest]) ++plan.lowest;
        while (!plan.native[plan.highest]) --plan.highest;
    }
    // The checks of the one image the description is made for.
    const std::string who = d.machine.empty() ? d.base.prefix : d.machine;
    const int native = static_cast<int>(plan.native.count());
    if (d.expect_native >= 0 && native != d.expect_native) {
        error = who + ": " + std::to_string(native) + " native instructions, " +
                std::to_string(d.expect_native) +
                " expected: not the image this translation is described for";
        return plan;
    }
    if (d.expect_table && (plan.lowest != d.expect_table->first || plan.highest != d.expect_table->last)) {
        error = who + ": native PCs " + h4(plan.lowest) + "-" + h4(plan.highest) + ", " +
                h4(d.expect_table->first) + "-" + h4(d.expect_table->last) + " expected";
        return plan;
    }
    if (d.expect_slots >= 0) {
        // Both ends count: 0x8000 to 0xFE52 is 0xFE52 - 0x8000 + 1 = 32339 slots, and with 9990
        // native PCs 22349 of them lead to the fallback loop.
        const int slots = plan.has_native() ? plan.highest - plan.lowest + 1 : 0;
        int fallback = 0;
        for (int i = 0; i < slots; ++i) fallback += plan.native[static_cast<size_t>(plan.lowest + i)] ? 0 : 1;
        if (slots != d.expect_slots || fallback != d.expect_fallback) {
            error = who + ": " + std::to_string(slots) + " table slots, " + std::to_string(fallback) +
                    " to the fallback loop; " + std::to_string(d.expect_slots) + " and " +
                    std::to_string(d.expect_fallback) + " expected";
            return plan;
        }
    }
    for (const OnefnDescription::RunCount& run : d.expect_runs) {
        int n = 0;
        // The counter is 32 bits wide so that a range ending at 0xFFFF terminates; a 16-bit one
        // would wrap to 0 and go on.
        for (uint32_t pc = run.range.first; pc <= run.range.last; ++pc) n += plan.native[pc] ? 1 : 0;
        if (n != run.instructions) {
            error = who + ": " + std::to_string(n) + " native instructions in " + h4(run.range.first) + "-" +
                    h4(run.range.last) + ", " + std::to_string(run.instructions) + " expected";
            return plan;
        }
    }
    ok = true;
    return plan;
}

namespace {

// Renders the plan as text without changing it. It holds references to the description and the
// plan and a pointer into the plan's memory, so both must outlive it; write_onefn creates and uses
// it within one expression.
class Writer {
  public:
    Writer(const OnefnDescription& d, const OnefnPlan& plan)
        : d_(d),
          plan_(plan),
          c_(plan.coverage),
          known_{plan.coverage.memory.data() + d.base.image_base, d.base.image_base,
                 0x10000u - d.base.image_base} {
        // Inside the run function, accesses go through the ONEFN_ macros, which store the cycle
        // count for the bus first. The helper functions emitted by write() stand outside that
        // function, cannot see its locals, and so call the binding directly.
        names_.memory = "m";
        names_.bus_read = "ONEFN_BUS_READ";
        names_.bus_write = "ONEFN_BUS_WRITE";
        names_.rule_read = "ONEFN_RULE_READ";
        names_.rule_write = "ONEFN_RULE_WRITE";
    }

    // The label a transfer to pc enters: the head's fused form, else its stepped place.
    std::string entry(uint16_t pc) const {
        // Valid for native PCs only, since block_of is -1 elsewhere. The condition for F_ must
        // match the one in block() that emits the fused label, or the generated code would jump to
        // a label that does not exist.
        const Block& b = plan_.blocks[static_cast<size_t>(plan_.block_of[pc])];
        return (d_.fused && b.head == pc && b.steps.size() > 1 ? "F_" : "S_") + hex4(pc);
    }

    // The fallback loop takes its position from pc, which translated code does not otherwise keep
    // up to date, so it is set before the jump. No limit test is needed here: the entry labels
    // make their own.
    std::string to(uint16_t t) const {
        if (plan_.native[t]) return "goto " + entry(t) + ";";
        return "{ pc = " + h4(t) + "; goto onefn_fallback; }";
    }

    // The call is placed after the limit test in both forms, so an exit before the instruction
    // does not count it, and a fused entry that turns to the stepped form counts it once.
    std::string hook(uint16_t pc) const {
        const auto& h = d_.base.banks[0].hook;
        return h && *h == pc ? "ONEFN_BINDING::node(); " : "";
    }

    // The instruction's code; `last` ends it with the block's transfer.
    std::string instruction(uint16_t pc, bool last) const {
        const Instruction in = c_.at(pc);
        std::ostringstream o;
        switch (in.flow) {
            case Flow::Next:
                // The cost is added after the operation because a bus access must see the count at
                // the start of its instruction.
                o << "{ " << body(in) << "} cycles += " << int(in.base_cycles) << "; ";
                if (last) o << to(in.next_pc());
                break;
            case Flow::Branch:
                // A taken branch adds its own cost and leaves the block; an untaken one adds the
                // base cost and runs on into the next instruction's text, or jumps there when it
                // ends the block.
                o << "if (" << condition(in) << ") { cycles += " << taken_cost(in) << "; " << to(in.target())
                  << " } cycles += " << int(in.base_cycles) << "; ";
                if (last) o << to(in.next_pc());
                break;
            case Flow::Jump:
                // Opcode 0x80 is BRA, a jump in its flow but priced like a taken branch.
                o << "cycles += " << (in.opcode == 0x80 ? taken_cost(in) : int(in.base_cycles)) << "; "
                  << to(in.target());
                break;
            case Flow::Call: {
                // JSR pushes the address of its own last byte, high byte first, and RTS adds the
                // missing 1: a call at 0x8010 pushes 0x80 and 0x12 and returns to 0x8013. The
                // casts keep the stack in page 1: with s = 0 the bytes go to 0x100 and 0x1FF, and
                // s becomes 0xFE.
                const unsigned ret = static_cast<uint16_t>(pc + 2);
                o << "m[0x100 | s] = " << hex_literal(ret >> 8, 2)
                  << "; m[0x100 | static_cast<uint8_t>(s - 1)] = " << hex_literal(ret & 0xFF, 2)
                  << "; s = static_cast<uint8_t>(s - 2); cycles += 6; " << to(in.target());
                break;
            }
            case Flow::Return:
                o << "{ const unsigned lo_ = m[0x100 | static_cast<uint8_t>(s + 1)]; pc = "
                     "static_cast<uint16_t>((lo_ "
                     "| (m[0x100 | static_cast<uint8_t>(s + 2)] << 8)) + 1); s = static_cast<uint8_t>(s + "
                     "2); } "
                     "cycles += 6; goto onefn_dispatch;";
                break;
            case Flow::ReturnInterrupt:
                // Unlike RTS, RTI adds nothing to the address it pulls. The status byte comes
                // first, then low and high byte, so s moves by 3.
                o << "{ const uint8_t b_ = m[0x100 | static_cast<uint8_t>(s + 1)]; " << pull_status("b_")
                  << "pc = static_cast<uint16_t>(m[0x100 | static_cast<uint8_t>(s + 2)] | (m[0x100 | "
                     "static_cast<uint8_t>(s + 3)] << 8)); s = static_cast<uint8_t>(s + 3); } cycles += 6; "
                     "goto "
                     "onefn_dispatch;";
                break;
            case Flow::JumpIndirect:
                o << "pc = " << indirect_jump_target(d_.base, in, names_)
                  << "; cycles += " << int(in.base_cycles) << "; goto onefn_dispatch;";
                break;
            case Flow::Break:  // always interpreted, never in a block
                o << "pc = " << h4(pc) << "; goto onefn_fallback;";
                break;
        }
        return o.str();
    }

    // Ends in a jump whatever its last instruction is, so that control cannot run on into the text
    // of the next block. It also adds to the totals in `out` that the summary prints.
    void block(std::ostringstream& o, const Block& b, OnefnSources& out) const {
        const size_t k = b.steps.size();
        std::vector<Instruction> run;
        for (const Step& st : b.steps) run.push_back(c_.at(st.pc));
        o << "\n    // block " << hex4(b.head) << ", " << k << " instruction" << (k > 1 ? "s" : "") << "\n";
        ++out.blocks;
        out.longest = std::max(out.longest, static_cast<int>(k));
        if (k > 1 && d_.fused) {
            // The bound leaves out the last instruction because the limit matters only where an
            // instruction starts. With worst costs 2, 4 and 3 the bound is 6: at limit 100 an
            // entry at 93 runs fused, its last instruction starting at 99 at the latest, while an
            // entry at 94 gives 100 and goes to the stepped form.
            const int bound = run_bound(run.data(), run.size());
            ++out.multi_blocks;
            out.max_bound = std::max(out.max_bound, bound);
            o << "F_" << hex4(b.head) << ":  // fused, B = " << bound << "\n"
              << "    if (cycles + " << bound << "u >= limit) goto S_" << hex4(b.head) << ";\n    "
              << hook(b.head) << "\n";
            for (size_t i = 0; i < k; ++i)
                o << "    " << instruction(b.steps[i].pc, i + 1 == k) << "  // " << disassemble(run[i])
                  << "\n";
        }
        // The stepped form is written for single instructions and unfused blocks too: it serves
        // entries in mid-block and runs close to the limit. Its test comes before the instruction,
        // so pc names one not yet performed and the run can resume there.
        for (size_t i = 0; i < k; ++i) {
            const uint16_t pc = b.steps[i].pc;
            o << "S_" << hex4(pc) << ":\n    if (cycles >= limit) { pc = " << h4(pc)
              << "; goto onefn_exit; }\n    " << hook(pc) << instruction(pc, i + 1 == k) << "  // "
              << disassemble(run[i]) << "\n";
        }
    }

    // The order of the pieces is fixed: the macros and the table must precede the included frame,
    // the blocks must follow it inside the same function body, and the summary comes last because
    // it reads totals that block() gathers.
    OnefnSources write() const {
        OnefnSources out;
        const std::string& p = d_.base.prefix;
        const std::string& ns = d_.base.name_space;
        const bool native = plan_.has_native();
        std::ostringstream h;
        h << "// Generated by translate65 (one-function scheme): the translated run function.\n#pragma "
             "once\n\n"
          << "#include <cstdint>\n\nnamespace " << ns << " {\n\n"
          << "// Runs until cycles >= target, natively where the PC has native code.\n"
          << "int " << d_.function << "(uint64_t target);\n"
          << "// Bit pc & 7 of byte pc >> 3 is set where pc has native code.\n"
          << "extern const uint8_t " << p << "_entry_bitmap[8192];\n"
          << "inline constexpr uint16_t " << p << "_lowest_native = " << h4(plan_.lowest) << ";\n"
          << "inline constexpr uint16_t " << p << "_highest_native = " << h4(plan_.highest) << ";\n"
          << "inline constexpr int " << p << "_native_pcs = " << plan_.native.count()
          << ";\n\n}  // namespace " << ns << "\n";
        out.header = h.str();

        std::ostringstream o;
        o << "// Generated by translate65 (one-function scheme) from the image of " << p << ".\n"
          << "#include \"" << p << "_onefn.h\"\n#include \"" << d_.glue << "\"\n"
          << "#include \"tools/translate65/onefn_frame.h\"\n\n"
          << "#pragma GCC diagnostic ignored \"-Wunused-label\"\n\n"
          << "#define ONEFN_BINDING " << d_.binding << "\n\nnamespace " << ns << " {\nnamespace {\n"
          << split_flag_rule_helpers(
                 d_.base, SplitFlagNames{"m", "ONEFN_BINDING::bus_read", "ONEFN_BINDING::bus_write",
                                         "onefn_rule_read", "onefn_rule_write"})
          << "}  // namespace\n\n";
        o << "const uint8_t " << p << "_entry_bitmap[8192] = {\n";
        for (uint32_t byte = 0; byte < 8192; ++byte) {
            // Same layout as entry_bit reads: PC 0x8013 is bit 3 of byte 0x1002 and adds 8 to its
            // value.
            unsigned v = 0;
            for (unsigned bit = 0; bit < 8; ++bit)
                if (plan_.native[byte * 8 + bit]) v |= 1u << bit;
            o << v << ((byte & 31) == 31 ? ",\n" : ",");
        }
        o << "};\n\n";
        o << "int " << d_.function << "(uint64_t target) {\n";
        // Without native code none of these macros is defined, so the frame becomes its
        // fallback-only variant, and the loop over the blocks below adds nothing.
        if (native) {
            o << "#define ONEFN_TRANSLATED 1\n#define ONEFN_LOWEST " << h4(plan_.lowest)
              << "\n#define ONEFN_HIGHEST " << h4(plan_.highest) << "\n#define ONEFN_BITMAP " << p
              << "_entry_bitmap\n#define ONEFN_VECTOR " << h4(plan_.vector_target) << "\n";
            if (d_.packed) o << "#define ONEFN_P_PACKED 1\n";
            // A slot holds the distance from the label onefn_fallback to the PC's entry, so the 0
            // written for a PC without native code leads to the fallback loop itself. Slots run
            // from the lowest native PC without gaps, hence the index is pc minus ONEFN_LOWEST.
            o << "    static const int32_t onefn_table[] = {\n";
            int column = 0;
            // A 32-bit counter, since the highest native PC may be 0xFFFF.
            for (uint32_t pc = plan_.lowest; pc <= plan_.highest; ++pc) {
                if (plan_.native[pc])
                    o << "(int32_t)((char*)&&" << entry(static_cast<uint16_t>(pc))
                      << " - (char*)&&onefn_fallback),";
                else
                    o << "0,";
                if (++column == 8) {
                    o << "\n";
                    column = 0;
                }
            }
            o << "};\n";
        }
        o << "#include \"tools/translate65/onefn_frame.inc\"\n";
        for (const Block& b : plan_.blocks) block(o, b, out);
        o << "}\n\n}  // namespace " << ns << "\n";
        out.source = o.str();

        std::ostringstream s;
        s << "native instructions: " << plan_.native.count() << "\nlowest native PC: " << hex4(plan_.lowest)
          << "\nhighest native PC: " << hex4(plan_.highest)
          << "\ntable entries: " << (native ? plan_.highest - plan_.lowest + 1 : 0)
          << "\nblocks: " << out.blocks << " (" << out.multi_blocks
          << " of two or more instructions, the longest " << out.longest
          << ")\nlargest bound: " << out.max_bound << "\ninterrupt entry: " << hex4(plan_.vector_target)
          << "\nsource: " << out.source.size() << " bytes\n";
        out.summary = s.str();
        return out;
    }

    // This and the two helpers below are where the packed and split forms of P part. They must
    // agree with each other and with ONEFN_P_PACKED, which decides the holders the frame declares.
    std::string body(const Instruction& in) const {
        return d_.packed ? packed_flag_body(d_.base, in, names_, known_)
                         : split_flag_body(d_.base, in, names_);
    }
    std::string condition(const Instruction& in) const {
        return d_.packed ? packed_flag_condition(in, names_) : split_flag_condition(in, names_);
    }
    std::string pull_status(const std::string& byte) const {
        return d_.packed ? packed_flag_pull(byte) : split_flag_unpack(byte);
    }

  private:
    const OnefnDescription& d_;
    const OnefnPlan& plan_;
    const Coverage& c_;
    // Points into the plan's memory at the image base and reaches to the end of the address space;
    // nothing is copied.
    KnownImage known_;
    SplitFlagNames names_;
};

}  // namespace

// The plan must come from the same description: the writer reads settings such as fused and packed
// from d and the blocks from plan.
OnefnSources write_onefn(const OnefnDescription& d, const OnefnPlan& plan) { return Writer(d, plan).write(); }

// The first name must stay equal to the include that write() puts at the top of the generated
// source.
std::vector<std::string> onefn_file_names(const std::string& prefix) {
    return {prefix + "_onefn.h", prefix + "_onefn.cpp", prefix + "_onefn_summary.txt"};
}

}  // namespace translate65::onefn
