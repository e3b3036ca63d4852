// romingest: checks a user-supplied firmware image at build time and writes the C++ source
// that builds it into its machine unit. A wrong image stops the build with a message that
// names the machine and every difference found.
//
//   romingest --unit victoria --machine "Conchess Plymate Victoria" --base 0x8000
//             --file victoria.bin <path> 32768 [--file ...]
//             --fact "label|0xFFFC|00 FF" ... --digest-basis 0x... [--digest-form final|before-last]
//             [--digest-range 0x8000 0xFFFF] [--bank-size 32768] [--made-from]
//             [--absent-note "what a missing file means"] --output <generated.cpp>
//   --made-from: the source written holds only the image's identity digest, as the digest a
//   translation made in the same build step is made from (<unit>_translation_digest())
//   a fact is "label|address|bytes" or "label|address|word lowest highest"; with --bank-size
//   an address may name a bank, "1:0xFFFC"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/romingest/image_check.h"

namespace {

using brisel::romingest::DigestForm;
using brisel::romingest::ImageDescription;

int usage(const char* why) {
    std::fprintf(stderr, "romingest: %s\n", why);
    return 2;
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // a folder is no image
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    ImageDescription d;
    std::string output;
    bool range_given = false;
    bool made_from = false;
    std::string absent_note;  // what removing the file leaves, when the machine is not absent then
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto need = [&](int n) { return i + n < argc; };
        uint64_t v = 0, w = 0;
        if (a == "--unit" && need(1)) {
            d.unit = argv[++i];
        } else if (a == "--machine" && need(1)) {
            d.machine = argv[++i];
        } else if (a == "--base" && need(1)) {
            if (!brisel::romingest::parse_number(argv[++i], &v)) return usage("unreadable --base");
            d.base = static_cast<uint32_t>(v);
        } else if (a == "--file" && need(3)) {
            brisel::romingest::ImageFile f;
            f.name = argv[i + 1];
            f.path = argv[i + 2];
            if (!brisel::romingest::parse_number(argv[i + 3], &v)) return usage("unreadable file size");
            f.expected_size = static_cast<size_t>(v);
            d.files.push_back(f);
            i += 3;
        } else if (a == "--bank-size" && need(1)) {
            if (!brisel::romingest::parse_number(argv[++i], &v) || v == 0 || v > 0xFFFFFFFFULL)
                return usage("unreadable --bank-size");
            d.bank_size = static_cast<uint32_t>(v);
        } else if (a == "--fact" && need(1)) {
            brisel::romingest::IdentityFact fact;
            std::string error;
            if (!brisel::romingest::parse_fact(argv[++i], &fact, &error)) return usage(error.c_str());
            d.facts.push_back(fact);
        } else if (a == "--digest-basis" && need(1)) {
            if (!brisel::romingest::parse_number(argv[++i], &v)) return usage("unreadable --digest-basis");
            d.digest_basis = v;
        } else if (a == "--digest-form" && need(1)) {
            std::string form = argv[++i];
            if (form == "final")
                d.digest_form = DigestForm::kFinal;
            else if (form == "before-last")
                d.digest_form = DigestForm::kBeforeLastMultiply;
            else
                return usage("--digest-form is final or before-last");
        } else if (a == "--digest-range" && need(2)) {
            if (!brisel::romingest::parse_number(argv[i + 1], &v) ||
                !brisel::romingest::parse_number(argv[i + 2], &w))
                return usage("unreadable --digest-range");
            d.digest_first = static_cast<uint32_t>(v);
            d.digest_last = static_cast<uint32_t>(w);
            range_given = true;
            i += 2;
        } else if (a == "--absent-note" && need(1)) {
            absent_note = argv[++i];
        } else if (a == "--made-from") {
            made_from = true;
        } else if (a == "--output" && need(1)) {
            output = argv[++i];
        } else {
            return usage(("unknown or incomplete argument " + a).c_str());
        }
    }
    if (d.unit.empty() || d.machine.empty() || d.files.empty() || output.empty())
        return usage("--unit, --machine, --file and --output are required");

    std::vector<std::vector<uint8_t>> contents(d.files.size());
    size_t total = 0;
    for (size_t k = 0; k < d.files.size(); ++k) {
        if (!read_file(d.files[k].path, &contents[k])) {
            std::fprintf(stderr, "romingest: firmware image for %s: cannot read %s\n", d.machine.c_str(),
                         d.files[k].path.c_str());
            return 1;
        }
        total += d.files[k].expected_size;
    }
    if (!range_given) {
        d.digest_first = d.base;
        d.digest_last = static_cast<uint32_t>(d.base + total - 1);
    }

    std::vector<uint8_t> image;
    std::string problems = brisel::romingest::check_image(d, contents, &image);
    if (!problems.empty()) {
        std::string where;
        for (const auto& f : d.files) where += (where.empty() ? "" : ", ") + f.path;
        const std::string way_out = absent_note.empty() ? "to build " + d.machine + " as absent" : "(" + absent_note + ")";
        std::fprintf(stderr,
                     "romingest: the firmware image for %s (unit %s) is not the expected one: %s\n%s"
                     "Put the right image there, or remove the file %s.\n",
                     d.machine.c_str(), d.unit.c_str(), where.c_str(), problems.c_str(), way_out.c_str());
        return 1;
    }
    uint64_t digest = brisel::romingest::image_digest(d, image);
    std::string source = made_from ? brisel::romingest::translation_digest_source(d, digest)
                                   : brisel::romingest::image_source(d, image, digest);
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out) {
            std::fprintf(stderr, "romingest: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::remove(output.c_str());
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "romingest: cannot write %s\n", output.c_str());
        return 1;
    }
    if (!made_from)
        std::printf("romingest: %s checked and built in, identity digest %016llx\n", d.machine.c_str(),
                    static_cast<unsigned long long>(digest));
    return 0;
}
