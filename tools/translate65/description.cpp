/*
 * Turns the text of a machine description into a checked Description. The text is read line by
 * line: the comment is cut off, the first word picks the setting, and the remaining words go
 * through small parsers that report failure by returning false. Settings that belong to a bank
 * land in the bank section open at that point, so the order of lines matters there. The first bad
 * line ends the parse with its number in the message; rules that need the whole text, such as RAM
 * covering the stack, are checked after the last line.
 */
#include "tools/translate65/description.h"

#include <cstdlib>
#include <sstream>

namespace translate65 {
namespace {

bool in_any(const std::vector<AddressRange>& ranges, uint32_t a) {
    for (const AddressRange& r : ranges)
        if (r.contains(a)) return true;
    return false;
}

// Accepts the text only if the whole of it is one number no greater than limit, so 12x fails; out
// keeps its old value on failure. A number too large for strtoull comes back as its maximum, which
// exceeds any 32-bit limit and so fails too.
bool parse_number(const std::string& text, uint32_t limit, uint32_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || v > limit) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// The 0xFFFF limit makes the narrowing below lossless: 0x10000 is refused instead of wrapping to
// 0.
bool parse_address(const std::string& text, uint16_t& out) {
    uint32_t v = 0;
    if (!parse_number(text, 0xFFFF, v)) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

// Splits at the first dash: 0x8000-0xFFFF gives both ends, and 0xFF00 alone gives a range of one
// address. A reversed range fails. On failure out may already be partly written, so callers parse
// into a local and drop it.
bool parse_range(const std::string& text, AddressRange& out) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parse_address(text, out.first)) return false;
        out.last = out.first;
        return true;
    }
    return parse_address(text.substr(0, dash), out.first) && parse_address(text.substr(dash + 1), out.last) &&
           out.first <= out.last;
}

bool parse_flag(const std::string& text, bool& out) {
    if (text == "yes")
        out = true;
    else if (text == "no")
        out = false;
    else
        return false;
    return true;
}

}  // namespace

bool Description::in_ram(uint32_t a) const { return in_any(ram, a); }
bool Description::in_rom(uint32_t a) const { return in_any(rom, a); }

std::optional<Description> parse_description(const std::string& text, std::string& error) {
    Description d;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    int bank_count = 1;
    // Null until the first bank line; up to then the bank settings go to bank 0, so a single-bank
    // description needs no bank line.
    BankDescription* bank = nullptr;
    // One bank exists from the start, which keeps d.banks[0] valid before any banks line.
    d.banks.resize(1);
    // Reads line_no when it is called, so the checks after the loop report the number of the last
    // line read.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_no) + ": " + what;
        return std::optional<Description>{};
    };
    while (std::getline(in, line)) {
        ++line_no;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines holding just a comment have no key and are skipped, but they have
        // been counted.
        if (!(words >> key)) continue;
        std::vector<std::string> values;
        for (std::string w; words >> w;) values.push_back(w);
        BankDescription& current = bank ? *bank : d.banks[0];
        // Null unless the line has exactly one value, so a missing value and a surplus one are
        // both errors.
        auto one = [&]() -> const std::string* { return values.size() == 1 ? &values[0] : nullptr; };
        // Appends, so a setting repeated on several lines builds up one list; a line without
        // values is an error.
        auto addresses = [&](std::vector<uint16_t>& into) {
            for (const std::string& v : values) {
                uint16_t a = 0;
                if (!parse_address(v, a)) return false;
                into.push_back(a);
            }
            return !values.empty();
        };
        auto ranges = [&](std::vector<AddressRange>& into) {
            for (const std::string& v : values) {
                AddressRange r;
                if (!parse_range(v, r)) return false;
                into.push_back(r);
            }
            return !values.empty();
        };
        auto flag = [&](bool& into) { return one() && parse_flag(*one(), into); };
        // parse_number enforces the upper bound and the test after it the lower one. The bounds
        // passed below go no higher than 0x10000, so the cast to int loses nothing.
        auto integer = [&](int& into, uint32_t lo, uint32_t hi) {
            uint32_t v = 0;
            if (!one() || !parse_number(*one(), hi, v) || v < lo) return false;
            into = static_cast<int>(v);
            return true;
        };
        bool ok = true;
        if (key == "prefix") {
            ok = one() != nullptr;
            if (ok) d.prefix = *one();
            for (char ch : d.prefix)
                if (!(ch == '_' || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))) ok = false;
        } else if (key == "namespace") {
            ok = one() != nullptr;
            if (ok) d.name_space = *one();
            for (char ch : d.name_space)
                if (!(ch == '_' || ch == ':' || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9')))
                    ok = false;
        } else if (key == "image_base") {
            ok = one() && parse_address(*one(), d.image_base);
        } else if (key == "ram") {
            ok = ranges(d.ram);
        } else if (key == "ram_mask") {
            // All ones from bit 0 up, covering the zero page and the stack.
            ok = one() && parse_address(*one(), d.ram_mask) && d.ram_mask >= 0x1FF &&
                 (d.ram_mask & (d.ram_mask + 1u)) == 0;
        } else if (key == "rom") {
            ok = ranges(d.rom);
        } else if (key == "irq_pending_test") {
            ok = flag(d.irq_pending_test);
        } else if (key == "exit_request_test") {
            ok = flag(d.exit_request_test);
        } else if (key == "return_prediction") {
            ok = flag(d.return_prediction);
        } else if (key == "ram_call_test") {
            ok = flag(d.ram_call_test);
        } else if (key == "blocks") {
            ok = one() && (*one() == "trace" || *one() == "linear");
            if (ok) d.blocks = *one() == "trace" ? BlockStyle::Trace : BlockStyle::Linear;
        } else if (key == "fallthrough_heads") {
            ok = flag(d.fallthrough_heads);
        } else if (key == "rti_dispatch") {
            ok = flag(d.rti_dispatch);
        } else if (key == "sweep") {
            ok = flag(d.sweep);
        } else if (key == "max_block") {
            ok = integer(d.max_block, 1, 1000);
        } else if (key == "max_heads_passed") {
            ok = integer(d.max_heads_passed, 0, 1000);
        } else if (key == "max_inline_depth") {
            ok = integer(d.max_inline_depth, 0, 64);
        } else if (key == "instruction_set") {
            ok = one() && (*one() == "cmos" || *one() == "nmos");
            if (ok) d.cmos = *one() == "cmos";
        } else if (key == "follow_pointers") {
            ok = flag(d.follow_pointers);
        } else if (key == "guard_code_writes") {
            ok = flag(d.guard_code_writes);
        } else if (key == "rmw_off_ram") {
            ok = flag(d.rmw_off_ram);
        } else if (key == "machine") {
            // The name may hold spaces: its words are joined again with one space between them,
            // and a second machine line extends the name.
            for (const std::string& w : values) d.machine += (d.machine.empty() ? "" : " ") + w;
            ok = !values.empty();
        } else if (key == "expect_translated") {
            ok = integer(current.expect_translated, 0, 0x10000);
        } else if (key == "expect_table") {
            AddressRange r;
            ok = one() && parse_range(*one(), r);
            if (ok) current.expect_table = r;
        } else if (key == "expect_stubs") {
            ok = integer(current.expect_stubs, 0, 0x10000);
        } else if (key == "files") {
            ok = integer(d.files, 1, 4096);
        } else if (key == "banks") {
            ok = integer(bank_count, 1, 2);
            if (ok) d.banks.resize(static_cast<size_t>(bank_count));
        } else if (key == "bank") {
            int n = 0;
            // bank 1 is accepted only after banks 2 has raised bank_count; with the initial count
            // of 1, only n = 0 passes.
            ok = integer(n, 0, 1) && n < bank_count;
            if (ok) bank = &d.banks[static_cast<size_t>(n)];
        } else if (key == "image_offset") {
            ok = one() && parse_number(*one(), 0x7FFFFFFF, current.image_offset);
        } else if (key == "image_size") {
            uint32_t v = 0;
            ok = one() && parse_number(*one(), 0x10000, v);
            if (ok) current.image_size = v;
        } else if (key == "translate") {
            ok = ranges(current.translate);
        } else if (key == "entry") {
            ok = addresses(current.entries);
        } else if (key == "interpret") {
            ok = addresses(current.interpret);
        } else if (key == "follow_taken") {
            ok = addresses(current.follow_taken);
        } else if (key == "hook") {
            uint16_t a = 0;
            ok = one() && parse_address(*one(), a);
            if (ok) current.hook = a;
        } else {
            return fail("unknown setting \"" + key + "\"");
        }
        // A branch above may have stored part of a bad value by now; fail returns no Description,
        // so the caller does not see it.
        if (!ok) return fail("bad value for \"" + key + "\"");
    }
    if (d.prefix.empty()) return fail("no prefix");
    if (d.name_space.empty()) return fail("no namespace");
    // Zero page and stack are always served from the image by translated code.
    for (uint32_t a = 0; a < 0x200; ++a)
        if (!d.in_ram(a)) return fail("ram must cover the zero page and the stack (0x0000-0x01FF)");
    // After banks 2 this demands an entry and a translate range from both banks, even when no bank
    // 1 section was opened.
    for (size_t b = 0; b < d.banks.size(); ++b) {
        if (d.banks[b].entries.empty()) return fail("bank " + std::to_string(b) + " has no entry");
        if (d.banks[b].translate.empty())
            return fail("bank " + std::to_string(b) + " has no translate range");
    }
    return d;
}

}  // namespace translate65
