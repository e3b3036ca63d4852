// translate65_programs: writes the harness's generated test images and their translation
// descriptions into a folder: random programs rand_<n>.bin with rand_<n>.t65, and the
// worked-example images examples.bin and two_bank_examples.bin (their descriptions are kept
// in the source tree).
//
//   translate65_programs --output-dir DIR --count N
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/translate65/programs/random_program.h"

namespace {

// Nothing here creates folders: if the folder of path does not exist, the open fails and the
// stream tests false at the end.
bool write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// "0x" and four digits take seven bytes with the terminator; snprintf would cut anything beyond
// five digits.
std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

}  // namespace

// Returns 2 for bad arguments and 1 as soon as a program cannot be made or a file cannot be
// written; files finished before that stay in the folder.
int main(int argc, char** argv) {
    std::string dir;
    int count = 0;
    // Arguments are read as option and value pairs. The i + 1 bound keeps the value inside argv,
    // so a last option without a value is ignored, as is an unknown pair.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--output-dir")
            dir = argv[i + 1];
        else if (arg == "--count")
            count = std::atoi(argv[i + 1]);
    }
    // --count may be left out: it is then 0, which skips the random programs and writes only the
    // worked examples.
    if (dir.empty() || count < 0 || count > 100) {
        std::fprintf(stderr, "usage: translate65_programs --output-dir DIR --count N (0-100)\n");
        return 2;
    }
    std::string error;
    for (int k = 0; k < count; ++k) {
        translate65::programs::GeneratedProgram p;
        // The number passed depends only on k, from 1000 to at most 1099, so a larger count adds
        // programs without changing the numbers of the earlier ones.
        if (!translate65::programs::make_random_program(1000 + static_cast<uint64_t>(k), p, error)) {
            std::fprintf(stderr, "translate65_programs: program %d: %s\n", k, error.c_str());
            return 1;
        }
        const std::string name = "rand_" + std::to_string(k);
        // Built only after the program is made, because the interrupt entry and the hook are
        // addresses the generator reports in p. The number in the prefix and namespace keeps the
        // names of one program's translation apart from another's.
        const std::string description = "# Generated random test program " + std::to_string(k) + "\n" +
                                        "prefix rand" + std::to_string(k) +
                                        "\nnamespace translate65::tests::rand" + std::to_string(k) +
                                        "\nimage_base 0x8000\nram 0x0000-0x0FFF\nrom 0x8000-0xFFFF\nfiles "
                                        "2\nbank 0\ntranslate 0x8000-0xFFFF\n" +
                                        "entry 0x8000 " + hex(p.irq) + "\nhook " + hex(p.hook) + "\n";
        // The same program in the first-generation form, for runs under NMIs.
        const std::string first_generation = "# Generated random test program " + std::to_string(k) +
                                             ", first-generation translation\nprefix randfg" +
                                             std::to_string(k) + "\nnamespace translate65::tests::randfg" +
                                             std::to_string(k) +
                                             "\nimage_base 0x8000\nram 0x0000-0x0FFF\nrom 0x8000-0xFFFF\n"
                                             "irq_pending_test no\nexit_request_test no\nreturn_prediction "
                                             "no\nblocks linear\nfallthrough_heads no\nrti_dispatch "
                                             "yes\nmax_block 40\nfiles 2\nbank 0\ntranslate 0x8000-0xFFFF\n" +
                                             "entry 0x8000 " + hex(p.irq) + "\nhook " + hex(p.hook) + "\n";
        // Both descriptions apply to the same image, so it is written once: program 3 gives
        // rand_3.bin, rand_3.t65 and rand_3_fg.t65.
        if (!write(dir + "/" + name + ".bin", p.rom.data(), p.rom.size()) ||
            !write(dir + "/" + name + ".t65", description.data(), description.size()) ||
            !write(dir + "/" + name + "_fg.t65", first_generation.data(), first_generation.size())) {
            std::fprintf(stderr, "translate65_programs: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    // The first-generation examples, with their description: the MM IV's memory map and
    // translation settings, every instruction boundary of the code ranges.
    translate65::programs::GeneratedProgram first;
    // Filled by the call below from the assembler's position after each stretch of code, for
    // example 0x83EA-0x840C for the first example, so the translate line follows the code when its
    // length changes.
    std::string ranges;
    if (!translate65::programs::make_first_generation_examples(first, ranges, error)) {
        std::fprintf(stderr, "translate65_programs: first-generation examples: %s\n", error.c_str());
        return 1;
    }
    // The entry and hook addresses are written out here and must agree with
    // make_first_generation_examples: start at 0x8000, interrupt routine at 0x8F00, hook at
    // 0xB6A8. The ROM range starts below the image on purpose of the map: the example's LDA
    // ($E2),Y reads from 0x4000, which counts as ROM but has no byte in the image.
    const std::string first_description =
        "# Generated: the worked examples of the first-generation translation\n"
        "prefix fgex\nnamespace translate65::tests::first_generation\nimage_base 0x8000\n"
        "ram 0x0000-0x1FFF\nrom 0x4000-0xFFFF\nirq_pending_test no\nexit_request_test no\n"
        "return_prediction no\nblocks linear\nfallthrough_heads no\nrti_dispatch yes\nmax_block 40\n"
        "files 2\nbank 0\nsweep yes\ntranslate " +
        ranges + "\nentry 0x8000 0x8F00\nhook 0xB6A8\n";
    if (!write(dir + "/first_generation.bin", first.rom.data(), first.rom.size()) ||
        !write(dir + "/first_generation.t65", first_description.data(), first_description.size())) {
        std::fprintf(stderr, "translate65_programs: cannot write into %s\n", dir.c_str());
        return 1;
    }
    translate65::programs::GeneratedProgram ex;
    // The || makes the order matter: the image is written only once the program has been made.
    if (!translate65::programs::make_example_program(ex, error) ||
        !write(dir + "/examples.bin", ex.rom.data(), ex.rom.size())) {
        std::fprintf(stderr, "translate65_programs: examples: %s\n", error.c_str());
        return 1;
    }
    translate65::programs::GeneratedProgram two_banks;
    if (!translate65::programs::make_two_bank_examples(two_banks, error) ||
        !write(dir + "/two_bank_examples.bin", two_banks.rom.data(), two_banks.rom.size())) {
        std::fprintf(stderr, "translate65_programs: two-bank examples: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
