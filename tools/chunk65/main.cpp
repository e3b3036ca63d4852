// chunk65: translates a 65C02 image into chunk functions for the chunk-switch run-time.
//
//   chunk65 --description FILE --image FILE --output-dir DIR
//
// Writes <prefix>_chunks.h, <prefix>_chunk_tables.cpp, one <prefix>_chunk_<k>.cpp per chunk
// and <prefix>_chunks_summary.txt.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/chunk65/chunk_description.h"
#include "tools/chunk65/chunk_plan.h"
#include "tools/chunk65/chunk_writer.h"
#include "tools/translate65/coverage.h"

namespace {

// Opened in binary so that no byte of an image is changed on the way in. An empty file reads as an
// empty string and still counts as success.
bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "chunk65: %s\n", what.c_str());
    return 1;
}

}  // namespace

// Works in one pass: the description is parsed against the image, the bank view gives the
// coverage, the coverage gives the plan, and the sources are built in memory. The first step that
// fails ends the run through fail(), with exit status 1.
int main(int argc, char** argv) {
    std::string description_path, image_path, dir;
    // Options come in pairs, so argv[i + 1] exists in each turn. An option left without its value
    // is not looked at, its path stays empty and the usage message follows. Unknown options are
    // skipped with their value, and a repeated one takes the last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--description")
            description_path = argv[i + 1];
        else if (arg == "--image")
            image_path = argv[i + 1];
        else if (arg == "--output-dir")
            dir = argv[i + 1];
    }
    if (description_path.empty() || image_path.empty() || dir.empty())
        return fail("usage: chunk65 --description FILE --image FILE --output-dir DIR");
    std::string text, image_text, error;
    if (!read_file(description_path, text)) return fail("cannot read " + description_path);
    if (!read_file(image_path, image_text)) return fail("cannot read " + image_path);
    // Converts each char to an unsigned byte, so 0xEA becomes 234 even where char is signed.
    const std::vector<uint8_t> image(image_text.begin(), image_text.end());
    const std::optional<chunk65::ChunkDescription> d = chunk65::parse_chunk_description(text, image, error);
    if (!d) return fail(description_path + ": " + error);
    std::vector<uint8_t> view;
    if (!translate65::bank_view(d->base, d->base.banks[0], image, view, error)) return fail(error);
    const translate65::Coverage coverage =
        translate65::compute_coverage(d->base, d->base.banks[0], std::move(view));
    const chunk65::ChunkPlan plan = chunk65::make_plan(*d, coverage);
    // Checked before anything is written, so a refused image leaves the output directory as it
    // was.
    const std::string refusal = chunk65::check_image(*d, coverage, plan);
    if (!refusal.empty())
        return fail(refusal + "\n" +
                    translate65::image_way_out(d->machine.empty() ? d->base.prefix : d->machine, image_path));
    const chunk65::ChunkSources sources = chunk65::write_chunks(*d, coverage, plan);
    const std::vector<std::string> names = chunk65::chunk_file_names(d->base.prefix, d->chunks);
    // The order of names matters here: header at 0, tables at 1, chunk k at 2 + k and the summary
    // last. With three chunks the chunk files are names 2 to 4. After the first failed write the
    // && chain tries no further file, but those already written stay.
    bool ok =
        write_file(dir + "/" + names[0], sources.header) && write_file(dir + "/" + names[1], sources.tables);
    for (int k = 0; k < d->chunks; ++k)
        ok = ok && write_file(dir + "/" + names[static_cast<size_t>(2 + k)],
                              sources.chunks[static_cast<size_t>(k)]);
    ok = ok && write_file(dir + "/" + names.back(), sources.summary);
    if (!ok) return fail("cannot write into " + dir);
    return 0;
}
