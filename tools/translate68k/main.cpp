// translate68k: translates a 64 KB 68000 ROM image into chunk functions for the Amsterdam
// unit, or makes a random test program.
//
//   translate68k --image rom.bin --output-dir DIR --prefix NAME --chunks N --digest-basis B
//                [--entry PC]... [--coverage MAP]
//   translate68k --make-program SEED --output program.bin
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/translate68k/code_writer.h"
#include "tools/translate68k/random_program.h"
#include "tools/translate68k/translator.h"

namespace {

// The longest coverage map name taken, as the machine bounds the name it writes the map to.
constexpr size_t kCoverageNameMax = 1099;

// Succeeds only when the file holds exactly `size` bytes. The buffer is zero-filled to `size`
// first, so after a short read its tail is zeros, but the result is still false. If the file
// cannot be opened, `bytes` stays as it was.
bool read_file(const char* path, std::vector<uint8_t>* bytes, size_t size) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes->assign(size, 0);
    size_t got = std::fread(bytes->data(), 1, size, f);
    // One read past the end tells a file of 65,536 bytes from a longer one; fread returns the same
    // count for both.
    int extra = std::fgetc(f);
    std::fclose(f);
    return got == size && extra == EOF;
}

// Returns the exit status 2, so main can end with `return usage()`; failed files give 1.
int usage() {
    std::fprintf(stderr,
                 "usage: translate68k --image ROM --output-dir DIR --prefix NAME --chunks N --digest-basis B "
                 "[--entry PC]... [--coverage MAP]\n"
                 "       translate68k --make-program SEED --output FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char *image_path = nullptr, *coverage = nullptr, *output = nullptr;
    // A negative seed means that no program was asked for.
    long seed = -1;
    translate68k::Output out;
    translate68k::TranslationRequest request;
    for (int i = 1; i < argc; ++i) {
        // Moves i on to the value, so each option takes two arguments. The option name has to be
        // read from argv[i] before the call.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* a = argv[i];
        const char* v = value();
        if (!v) return usage();
        if (!std::strcmp(a, "--image"))
            image_path = v;
        else if (!std::strcmp(a, "--output-dir"))
            out.directory = v;
        else if (!std::strcmp(a, "--prefix"))
            out.prefix = v;
        else if (!std::strcmp(a, "--chunks"))
            request.chunk_count = std::atoi(v);
        else if (!std::strcmp(a, "--digest-basis"))
            out.digest_basis = std::strtoull(v, nullptr, 0);
        else if (!std::strcmp(a, "--entry"))
            request.extra_entries.push_back(static_cast<uint32_t>(std::strtoul(v, nullptr, 0)));
        else if (!std::strcmp(a, "--coverage"))
            coverage = v;
        else if (!std::strcmp(a, "--make-program"))
            seed = std::atol(v);
        else if (!std::strcmp(a, "--output"))
            output = v;
        else
            return usage();
    }
    // Program mode is decided first, so image options given beside it have no effect.
    if (seed >= 0) {
        if (!output) return usage();
        std::vector<uint8_t> program = translate68k::random_program(static_cast<uint32_t>(seed));
        std::FILE* f = std::fopen(output, "wb");
        // The order matters: a null file is never written to, and fclose comes last because
        // buffered bytes may reach the disk only then, so its failure counts as a failed write.
        if (!f || std::fwrite(program.data(), 1, program.size(), f) != program.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "translate68k: cannot write %s\n", output);
            return 1;
        }
        return 0;
    }
    // atoi gives 0 for text that is no number, so `--chunks x` ends here too.
    if (!image_path || out.directory.empty() || out.prefix.empty() || request.chunk_count < 1) return usage();
    std::vector<uint8_t> image;
    if (!read_file(image_path, &image, 65536)) {
        std::fprintf(stderr, "translate68k: %s is not a 65,536-byte image\n", image_path);
        return 1;
    }
    std::vector<uint8_t> map;
    // 1,099 characters pass, 1,100 do not. Too long a name only costs the map, whereas an
    // unreadable map ends the run.
    if (coverage && std::strlen(coverage) > kCoverageNameMax) {
        std::fprintf(stderr,
                     "translate68k: coverage map name refused: %llu characters, at most %llu; translating "
                     "without it\n",
                     static_cast<unsigned long long>(std::strlen(coverage)),
                     static_cast<unsigned long long>(kCoverageNameMax));
        coverage = nullptr;
    }
    if (coverage) {
        if (!read_file(coverage, &map, 65536)) {
            std::fprintf(stderr, "translate68k: %s is not a 65,536-byte coverage map\n", coverage);
            return 1;
        }
        // The request holds a bare pointer, so `map` is declared outside this block to outlive the
        // translate call.
        request.coverage = map.data();
    }
    request.image = image.data();
    translate68k::Translation t = translate68k::translate(request);
    if (!translate68k::write_translation(t, image.data(), out)) {
        std::fprintf(stderr, "translate68k: cannot write the translation into %s\n", out.directory.c_str());
        return 1;
    }
    std::printf("translate68k: %s: %zu entry PCs, %u instructions in %zu chunks\n", out.prefix.c_str(),
                t.entries.size(), t.instructions, t.chunks.size());
    return 0;
}
