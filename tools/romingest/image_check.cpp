/*
 * Turns the text of identity facts into records, tests a firmware image against them, and writes
 * the C++ source that carries a checked image or its digest. Nothing is kept between calls: data
 * passes through the arguments, and failures come back as text for the build to print. The order
 * matters, because image_digest indexes the image without bounds checks of its own and relies on
 * check_image having returned an empty text for the same description.
 */
#include "tools/romingest/image_check.h"

#include <cstdio>
#include <cstdlib>

namespace brisel::romingest {
namespace {

// The buffer just fits one step: a separating blank, two digits and the terminating null. The
// bytes 0x78, 0xA2 give "78 A2".
std::string hex_bytes(const uint8_t* bytes, size_t n) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", bytes[i]);
        out += buf;
    }
    return out;
}

// Four digits are the minimum, not a limit: 0x10 gives "0x0010", while 0x17FFF keeps all five
// digits.
std::string hex_address(uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", address);
    return buf;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// A leading zero does not mean octal: "010" is 10. A bare "0x" is too short for the hex branch, so
// it is read as decimal, stops at the x and is refused. *value is written only on success.
bool parse_number(const std::string& text, uint64_t* value) {
    std::string t = trim(text);
    if (t.empty()) return false;
    int base = 10;
    size_t start = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        start = 2;
    }
    char* end = nullptr;
    unsigned long long v = std::strtoull(t.c_str() + start, &end, base);
    // strtoull accepts a sign and would wrap "-1" to a huge value, so signs are refused here. The
    // two tests of end catch text without digits and trailing characters such as "12k".
    if (end == t.c_str() + start || *end != '\0' || t[start] == '-' || t[start] == '+') return false;
    *value = v;
    return true;
}

// The fact is built in a local and copied out only when it is complete, so a failed parse leaves
// *fact as it was and sets *error.
bool parse_fact(const std::string& text, IdentityFact* fact, std::string* error) {
    size_t bar1 = text.find('|');
    // With no first bar, bar2 becomes npos as well, so the single test below covers both missing
    // bars.
    size_t bar2 = bar1 == std::string::npos ? bar1 : text.find('|', bar1 + 1);
    if (bar2 == std::string::npos) {
        *error = "identity fact \"" + text + "\" is not of the form label|address|bytes";
        return false;
    }
    IdentityFact f;
    f.label = trim(text.substr(0, bar1));
    std::string where = trim(text.substr(bar1 + 1, bar2 - bar1 - 1));
    // An optional bank goes before the colon: "1:0xFFFC" gives bank 1 and address 0xFFFC. Without
    // a colon f.bank stays -1, which check_image takes as a plain offset from the base.
    const size_t colon = where.find(':');
    if (colon != std::string::npos) {
        uint64_t bank = 0;
        if (!parse_number(where.substr(0, colon), &bank) || bank > 255) {
            *error = "identity fact \"" + text + "\" has no readable bank";
            return false;
        }
        f.bank = static_cast<int>(bank);
        where = where.substr(colon + 1);
    }
    uint64_t address = 0;
    // Larger values must be refused before the cast below, which would silently drop their upper
    // bits.
    if (!parse_number(where, &address) || address > 0xFFFFFFFFULL) {
        *error = "identity fact \"" + text + "\" has no readable address";
        return false;
    }
    f.address = static_cast<uint32_t>(address);
    std::vector<std::string> tokens;
    const std::string bytes = text.substr(bar2 + 1);
    size_t pos = 0;
    // Splits at runs of blanks, so repeated or trailing blanks produce no empty tokens.
    while (pos < bytes.size()) {
        size_t b = bytes.find_first_not_of(" \t", pos);
        if (b == std::string::npos) break;
        size_t e = bytes.find_first_of(" \t", b);
        tokens.push_back(bytes.substr(b, e == std::string::npos ? std::string::npos : e - b));
        pos = e == std::string::npos ? bytes.size() : e;
    }
    // "word" cannot be mistaken for a byte, since w is no hex digit. Both bounds must fit 16 bits,
    // so the casts below keep their values, and they must be in order, since a reversed range
    // would match no word.
    if (!tokens.empty() && tokens[0] == "word") {
        uint64_t lo = 0, hi = 0;
        if (tokens.size() != 3 || !parse_number(tokens[1], &lo) || !parse_number(tokens[2], &hi) ||
            lo > 0xFFFF || hi > 0xFFFF || lo > hi) {
            *error = "identity fact \"" + text + "\" is not of the form label|address|word lowest highest";
            return false;
        }
        f.kind = IdentityFact::kWordInRange;
        f.lowest = static_cast<uint16_t>(lo);
        f.highest = static_cast<uint16_t>(hi);
        *fact = f;
        return true;
    }
    for (const std::string& token : tokens) {
        char* end = nullptr;
        unsigned long v = std::strtoul(token.c_str(), &end, 16);
        // A single digit is accepted, so "A" means 0x0A. The length test stops forms such as
        // "0FF"; "-1" is short enough but wraps to a large value and fails the 0xFF limit.
        if (token.size() > 2 || *end != '\0' || v > 0xFF) {
            *error = "identity fact \"" + text + "\" has a byte that is not two hex digits: " + token;
            return false;
        }
        f.bytes.push_back(static_cast<uint8_t>(v));
    }
    // A fact without bytes would compare nothing and so hold for every image that contains its
    // address.
    if (f.bytes.empty()) {
        *error = "identity fact \"" + text + "\" names no byte";
        return false;
    }
    *fact = f;
    return true;
}

// Collects every difference instead of stopping at the first, so that one build run shows them
// all. *image is written only when none was found.
std::string check_image(const ImageDescription& d, const std::vector<std::vector<uint8_t>>& contents,
                        std::vector<uint8_t>* image) {
    std::string problems;
    // A differing number of files also counts as a wrong size; the loop then compares just the
    // files present in both lists.
    bool sizes_right = contents.size() == d.files.size();
    for (size_t i = 0; i < d.files.size() && i < contents.size(); ++i) {
        if (contents[i].size() != d.files[i].expected_size) {
            sizes_right = false;
            problems += "  - " + d.files[i].name + ": size is " + std::to_string(contents[i].size()) +
                        " bytes, expected " + std::to_string(d.files[i].expected_size) + "\n";
        }
    }
    // One file of the wrong length shifts all files after it, so facts would be compared with
    // unrelated bytes. The added note also keeps the result non-empty when only the number of
    // files differs.
    if (!sizes_right) {
        return problems + "  (the identity facts were not checked, since the size differs)\n";
    }
    std::vector<uint8_t> joined;
    for (const auto& c : contents) joined.insert(joined.end(), c.begin(), c.end());
    for (const IdentityFact& f : d.facts) {
        const size_t length = f.kind == IdentityFact::kWordInRange ? 2 : f.bytes.size();
        const std::string at =
            (f.bank >= 0 ? std::to_string(f.bank) + ":" : std::string()) + hex_address(f.address);
        size_t offset = 0;
        // An address below the base makes the unsigned subtraction below wrap; this flag rejects
        // the fact before the offset is used to read.
        bool inside = f.address >= d.base;
        if (f.bank >= 0) {
            // A banked fact must end within its own bank. With base and bank size 0x8000, two
            // bytes at 0xFFFF reach 0x7FFF + 2 = 0x8001 and are refused, even if another bank
            // follows in the joined image. For 1:0xFFFC the offset is 0x8000 + 0x7FFC = 0xFFFC.
            inside = inside && d.bank_size != 0 && f.address - d.base + length <= d.bank_size;
            offset = static_cast<size_t>(f.bank) * d.bank_size + (f.address - d.base);
        } else {
            offset = f.address - d.base;
        }
        // This also catches a bank number past the end of the image.
        if (!inside || offset + length > joined.size()) {
            problems += "  - " + f.label + ": address " + at + " lies outside the image\n";
            continue;
        }
        const uint8_t* found = joined.data() + offset;
        if (f.kind == IdentityFact::kWordInRange) {
            const unsigned word = found[0] | (found[1] << 8);
            if (word < f.lowest || word > f.highest) {
                char text[64];
                std::snprintf(text, sizeof text, "0x%04X, expected 0x%04X-0x%04X", word, f.lowest, f.highest);
                problems += "  - " + f.label + ": the word at " + at + " is " + text + "\n";
            }
            continue;
        }
        bool same = true;
        for (size_t k = 0; k < f.bytes.size(); ++k) same = same && found[k] == f.bytes[k];
        if (!same) {
            problems += "  - " + f.label + ": at " + at + " found " + hex_bytes(found, f.bytes.size()) +
                        ", expected " + hex_bytes(f.bytes.data(), f.bytes.size()) + "\n";
        }
    }
    // Both ends are included, so the offset of the last byte must be less than the size: for
    // 0x8000-0xFFFF in a 32 KB image, 0x7FFF < 0x8000.
    if (d.digest_first < d.base || d.digest_last < d.digest_first ||
        d.digest_last - d.base >= joined.size()) {
        problems += "  - the digest range " + hex_address(d.digest_first) + "-" + hex_address(d.digest_last) +
                    " lies outside the image\n";
    }
    if (problems.empty()) *image = std::move(joined);
    return problems;
}

// The +1 counts the included last byte: 0xFFFF - 0x8000 + 1 = 0x8000 bytes.
uint64_t image_digest(const ImageDescription& d, const std::vector<uint8_t>& image) {
    return identity_digest(d.digest_basis, image.data() + (d.digest_first - d.base),
                           d.digest_last - d.digest_first + 1, d.digest_form);
}

// The digest is printed as passed in, not computed from the image. d.unit becomes a function name,
// so it has to be a valid C++ identifier.
std::string image_source(const ImageDescription& d, const std::vector<uint8_t>& image, uint64_t digest) {
    std::string names;
    for (const ImageFile& f : d.files) names += (names.empty() ? "" : " + ") + f.name;
    std::string out;
    out += "// Built in from the user-supplied " + names + " by romingest; not part of the sources.\n";
    out += "#include \"machines/common/firmware_image.h\"\n\nnamespace {\n\n";
    out += "alignas(64) const unsigned char kImage[" + std::to_string(image.size()) + "] = {\n";
    char buf[8];
    // Breaks the line after every 16th byte. The comma after the last byte is allowed in a C++
    // initializer list.
    for (size_t i = 0; i < image.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%02x,", image[i]);
        out += buf;
        out += (i % 16 == 15) ? "\n" : "";
    }
    out += "};\n\n}  // namespace\n\nnamespace brisel::firmware {\n\n";
    char digest_text[32];
    std::snprintf(digest_text, sizeof digest_text, "0x%016llxULL", static_cast<unsigned long long>(digest));
    // kImage sits in an unnamed namespace and only the accessor carries the unit's name, so the
    // sources generated for several units can be linked into one program.
    out += "const brisel::machines::FirmwareImage& " + d.unit + "() {\n";
    out += "    static const brisel::machines::FirmwareImage image{kImage, sizeof kImage, " +
           std::string(digest_text) + ", \"" + names + "\", \"" + d.machine + "\", " +
           std::to_string(image.size()) + "};\n";
    out += "    return image;\n}\n\n}  // namespace brisel::firmware\n";
    return out;
}

// Writes no image bytes, only a function returning the digest, formatted as in image_source.
std::string translation_digest_source(const ImageDescription& d, uint64_t digest) {
    std::string names;
    for (const ImageFile& f : d.files) names += (names.empty() ? "" : " + ") + f.name;
    char digest_text[32];
    std::snprintf(digest_text, sizeof digest_text, "0x%016llxULL", static_cast<unsigned long long>(digest));
    return "// The identity digest of the " + names + " that the " + d.machine +
           "'s translation was made from, written by romingest with it; not part of the sources.\n"
           "#include <cstdint>\n\nnamespace brisel::firmware {\n\nuint64_t " +
           d.unit + "_translation_digest() { return " + digest_text + "; }\n\n}  // namespace brisel::firmware\n";
}

}  // namespace brisel::romingest
