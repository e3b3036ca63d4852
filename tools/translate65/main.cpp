// translate65: the ahead-of-time translator of the handler-table machines. Reads a machine
// description and an ingested image and writes the handlers and the HandlerTable as C++.
//
//   translate65 --description victoria.t65 --image victoria.bin --output-dir <folder>
//   translate65 --description victoria.t65 --list-outputs      (the files it will write)
//
// A description with "scheme onefn" is written by the one-function back end instead
// (onefn_writer.h): one run function with its dispatch table and entry bitmap.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/translate65/code_writer.h"
#include "tools/translate65/coverage.h"
#include "tools/translate65/description.h"
#include "tools/translate65/onefn_writer.h"
#include "tools/translate65/output_files.h"

namespace {

// Takes the bytes as they are: binary mode keeps line ends untouched, which an image needs. False
// means the file could not be opened; an empty file succeeds with empty text.
bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Replaces an existing file. A failed open leaves the stream in its error state, so the insertion
// does nothing and the result is false; the folder is not created here.
bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The one-function scheme: plan, then the header, the source and the summary.
int onefn_main(const std::string& description_path, const std::string& text, const std::string& image_path,
               const std::string& output_dir, bool list) {
    std::string image_text, error;
    std::optional<translate65::onefn::OnefnDescription> d;
    if (!list && !read_file(image_path, image_text)) {
        std::fprintf(stderr, "translate65: cannot read the image %s\n", image_path.c_str());
        return 1;
    }
    const std::vector<uint8_t> image(image_text.begin(), image_text.end());
    d = translate65::onefn::parse_onefn_description(text, image, error);
    // The parse takes the image, which a listing does not read. If it fails on the empty one, a
    // second try runs on 64 KB of zeros, since the file names need just the prefix; error then
    // holds the message of the second try.
    if (!d && list)
        d = translate65::onefn::parse_onefn_description(text, std::vector<uint8_t>(0x10000), error);
    if (!d) {
        std::fprintf(stderr, "translate65: %s: %s\n", description_path.c_str(), error.c_str());
        return 1;
    }
    // The order of the names matters: the writes below pair 0 with the header, 1 with the source
    // and 2 with the summary.
    const std::vector<std::string> names = translate65::onefn::onefn_file_names(d->base.prefix);
    if (list) {
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return 0;
    }
    bool ok = false;
    // Success comes back through ok, not through the plan, so plan must not be used before the
    // test.
    const translate65::onefn::OnefnPlan plan = translate65::onefn::make_onefn_plan(*d, image, error, ok);
    if (!ok) {
        const std::string& who = d->machine.empty() ? d->base.prefix : d->machine;
        std::fprintf(stderr, "translate65: %s\n%s\n", error.c_str(),
                     translate65::image_way_out(who, image_path).c_str());
        return 1;
    }
    const translate65::onefn::OnefnSources sources = translate65::onefn::write_onefn(*d, plan);
    // Stops at the first write that fails; files written before it stay in the folder.
    if (!write_file(output_dir + "/" + names[0], sources.header) ||
        !write_file(output_dir + "/" + names[1], sources.source) ||
        !write_file(output_dir + "/" + names[2], sources.summary)) {
        std::fprintf(stderr, "translate65: cannot write into %s\n", output_dir.c_str());
        return 1;
    }
    std::fputs(sources.summary.c_str(), stdout);
    return 0;
}

// Returns the exit code 2 for a bad command line so that main can return the call itself; failures
// of the work exit with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: translate65 --description FILE (--list-outputs | --image FILE --output-dir DIR)\n");
    return 2;
}

}  // namespace

// Checks the command line, picks the back end from the description, then takes each bank through
// view, coverage, figure check and code writer before write_output is called. Exits with 0 on
// success, 1 for a failed step or 2 for bad usage.
int main(int argc, char** argv) {
    std::string description_path, image_path, output_dir;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the loop does
        // not read it as an option. Fails when the option is the last argument. Given twice, an
        // option keeps its last value.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--description") {
            if (!value(description_path)) return usage();
        } else if (arg == "--image") {
            if (!value(image_path)) return usage();
        } else if (arg == "--output-dir") {
            if (!value(output_dir)) return usage();
        } else if (arg == "--list-outputs") {
            list = true;
        } else {
            return usage();
        }
    }
    if (description_path.empty() || (!list && (image_path.empty() || output_dir.empty()))) return usage();

    std::string text, error;
    if (!read_file(description_path, text)) {
        std::fprintf(stderr, "translate65: cannot read the description %s\n", description_path.c_str());
        return 1;
    }
    // This choice has to come before parse_description, which knows no scheme setting and would
    // reject the line as unknown.
    if (translate65::onefn::selects_onefn(text))
        return onefn_main(description_path, text, image_path, output_dir, list);
    const std::optional<translate65::Description> d = translate65::parse_description(text, error);
    if (!d) {
        std::fprintf(stderr, "translate65: %s: %s\n", description_path.c_str(), error.c_str());
        return 1;
    }
    // Answered before the image is read, so a build can ask for the file names while no image
    // exists.
    if (list) {
        for (const std::string& name : translate65::output_file_names(*d)) std::printf("%s\n", name.c_str());
        return 0;
    }
    std::string image_text;
    if (!read_file(image_path, image_text)) {
        std::fprintf(stderr, "translate65: cannot read the image %s\n", image_path.c_str());
        return 1;
    }
    const std::vector<uint8_t> image(image_text.begin(), image_text.end());

    std::vector<translate65::BankCode> banks;
    std::ostringstream summary;
    summary << "translation of " << image_path << " (" << d->prefix << ")\n";
    // A failure in any bank returns from inside the loop, ahead of write_output, so bank 1 failing
    // leaves bank 0 without output too.
    for (size_t b = 0; b < d->banks.size(); ++b) {
        std::vector<uint8_t> view;
        if (!translate65::bank_view(*d, d->banks[b], image, view, error)) {
            std::fprintf(stderr, "translate65: bank %zu: %s\n", b, error.c_str());
            return 1;
        }
        // view is handed over by the move and must not be used after this line; the next pass
        // starts with a fresh one.
        const translate65::Coverage c = translate65::compute_coverage(*d, d->banks[b], std::move(view));
        // Runs before the code writer, so an image whose figures do not match the description
        // stops here. The message names the machine, or the prefix if the description has no
        // machine line.
        if (!translate65::check_expected_figures(*d, d->banks[b], c, error)) {
            const std::string& who = d->machine.empty() ? d->prefix : d->machine;
            std::fprintf(stderr, "translate65: %s\n%s\n", error.c_str(),
                         translate65::image_way_out(who, image_path).c_str());
            return 1;
        }
        translate65::CodeWriter writer(*d, d->banks[b], c, static_cast<int>(b));
        banks.push_back(writer.write());
        // Refers into banks, so it holds only until the next push_back; it is used in this pass
        // alone.
        const translate65::BankCode& code = banks.back();
        size_t hot_bytes = 0, cold_bytes = 0;
        for (const auto& h : code.fused) hot_bytes += h.code.size();
        for (const auto& h : code.cold) cold_bytes += h.code.size();
        summary << "bank " << b << ": translated instructions: " << c.pcs.size() << "\n"
                << "bank " << b << ": block heads: " << code.heads << "\n"
                << "bank " << b << ": step handler entries: " << code.step_entries << "\n"
                << "bank " << b << ": hand-back points: " << code.hand_back_points << "\n"
                << "bank " << b << ": cold twins: " << code.cold_twins << "\n"
                << "bank " << b << ": always interpreted: " << code.interpret_entries << "\n"
                << "bank " << b << ": native loops: " << code.loops << "\n"
                << "bank " << b << ": predicted returns: " << code.predicted_returns << "\n"
                << "bank " << b << ": dispatch sites: " << code.dispatch_sites << "\n"
                << "bank " << b << ": bus reads: " << code.bus_reads << ", bus writes: " << code.bus_writes
                << "\n"
                << "bank " << b << ": pointer tests: " << code.pointer_tests << "\n"
                << "bank " << b << ": largest threshold: " << code.max_threshold << "\n"
                << "bank " << b << ": overlapping instructions: " << c.overlapping << "\n"
                << "bank " << b << ": fused code: " << hot_bytes << " bytes, cold code: " << cold_bytes
                << " bytes\n";
    }
    if (!translate65::write_output(*d, banks, output_dir, summary.str(), error)) {
        std::fprintf(stderr, "translate65: %s\n", error.c_str());
        return 1;
    }
    std::fputs(summary.str().c_str(), stdout);
    return 0;
}
