/*
 * Reads the text line by line, keeps the settings of the chunk scheme and hands the remaining
 * lines to the shared parser as one collected text. When vector entries are wanted, that text is
 * parsed twice: first to learn the image base, then with the entries read from the image appended.
 * The first error ends the parse with nullopt and its message in error, so a half-filled
 * description never gets out.
 */
#include "tools/chunk65/chunk_description.h"

#include <cstdlib>
#include <sstream>

namespace chunk65 {
namespace {

// Takes the whole text or nothing, and leaves out untouched on failure. Base 0 lets the prefix
// choose: "0x7D08" gives 32008, "010" gives 8. An overflow yields the largest unsigned long long,
// which is above every limit passed here.
bool number(const std::string& text, uint64_t limit, uint64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || v > limit) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<ChunkDescription> parse_chunk_description(const std::string& text,
                                                        const std::vector<uint8_t>& image,
                                                        std::string& error) {
    ChunkDescription d;
    std::istringstream in(text);
    std::string line, shared;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        // Without a '#', find gives npos and substr keeps the whole line.
        std::string body = line.substr(0, line.find('#'));
        std::istringstream words(body);
        std::string key;
        words >> key;
        std::vector<std::string> values;
        for (std::string w; words >> w;) values.push_back(w);
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(line_no) + ": " + what;
            return std::optional<ChunkDescription>{};
        };
        // Appends, so a repeated key adds to the earlier addresses; a key without values is
        // refused.
        auto addresses = [&](std::vector<uint16_t>& into) {
            for (const std::string& v : values) {
                uint64_t a = 0;
                if (!number(v, 0xFFFF, a)) return false;
                into.push_back(static_cast<uint16_t>(a));
            }
            return !values.empty();
        };
        uint64_t v = 0;
        bool ours = true, ok = true;
        if (key == "chunks") {
            // At most 255 chunks keeps the chunk numbers, 0 to 254, within the uint8_t entries of
            // the plan's chunk_of.
            ok = values.size() == 1 && number(values[0], 255, v) && v >= 1;
            d.chunks = static_cast<int>(v);
        } else if (key == "hot") {
            ok = addresses(d.hot_seeds);
        } else if (key == "hot_cap") {
            ok = values.size() == 1 && number(values[0], 0xFFFF, v);
            d.hot_cap = static_cast<int>(v);
        } else if (key == "idle_loop") {
            ok = addresses(d.idle_loops);
        } else if (key == "irq_tick") {
            if (values.size() == 1 && values[0] == "none") {
                d.tick = false;
            } else {
                uint64_t num = 0, den = 0, window = 0;
                // num >= den keeps successive ticks at least one cycle apart. With 78125 and 4 the
                // first two fall at 19532 and 39063, the ceilings of 19531.25 and 39062.5.
                ok = values.size() == 3 && number(values[0], 1u << 30, num) &&
                     number(values[1], 1u << 16, den) && number(values[2], 1u << 16, window) && num >= den &&
                     den >= 1 && window >= 1;
                d.tick = ok;
                d.tick_rule = TickRule{num, den, window};
            }
        } else if (key == "machine") {
            // The rest of the line, blanks around it dropped.
            const size_t first = body.find_first_not_of(" \t", body.find("machine") + 7);
            // A bare "machine" followed by a carriage return puts last before first, which the
            // next line refuses.
            const size_t last = body.find_last_not_of(" \t\r");
            ok = first != std::string::npos && last != std::string::npos && last >= first;
            if (ok) d.machine = body.substr(first, last - first + 1);
        } else if (key == "vector_entries") {
            ok = values.size() == 1 && (values[0] == "yes" || values[0] == "no");
            d.vector_entries = ok && values[0] == "yes";
        } else {
            // Blank and comment lines come here too and are passed on unchanged.
            ours = false;
        }
        if (!ok) return fail("bad value for \"" + key + "\"");
        // The shared parser sees every line, ours blanked, so that its line numbers hold.
        shared += ours ? "\n" : line + "\n";
    }
    if (d.vector_entries) {
        // The image base is needed to find the vectors in the file: a first pass gives it.
        const std::optional<translate65::Description> first =
            translate65::parse_description(shared + "entry 0\n", error);
        if (!first) return std::nullopt;
        std::string entries = "entry";
        for (uint32_t vector : {0xFFFCu, 0xFFFEu}) {
            // Wraps around when the vector lies below the base, so that case is tested before the
            // offset is used. An image of 0x8000 bytes at 0x8000 has the last vector at offsets
            // 0x7FFE and 0x7FFF, just inside.
            const uint32_t at = vector - first->image_base;
            if (vector < first->image_base || at + 1 >= image.size()) {
                error = "the image does not hold the vector at " + std::to_string(vector);
                return std::nullopt;
            }
            // Low byte first: the bytes 0x00 0x80 become the entry 32768, written in decimal.
            entries += " " + std::to_string(image[at] | (image[at + 1] << 8));
        }
        // Appended at the end, so the line numbers of the text before it do not move.
        shared += entries + "\n";
    }
    std::optional<translate65::Description> base = translate65::parse_description(shared, error);
    if (!base) return std::nullopt;
    // make_plan takes its entries from banks[0] alone.
    if (base->banks.size() != 1) {
        error = "a chunk translation has one bank";
        return std::nullopt;
    }
    d.base = std::move(*base);
    return d;
}

}  // namespace chunk65
