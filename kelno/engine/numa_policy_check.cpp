#include "kelno/engine/numa_policy_check.h"

#include <charconv>
#include <vector>

namespace kelno {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return pieces;
        start = at + 1;
    }
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> numa_policy_problem(std::string_view text,
                                               const std::set<std::uint64_t>& present) {
    std::set<std::uint64_t> named;
    for (std::string_view node : split(text, ':')) {
        for (std::string_view item : split(node, ',')) {
            const std::vector<std::string_view> ends = split(item, '-');
            std::optional<std::uint64_t> first, last;
            if (ends.size() == 1) first = last = number(ends[0]);
            if (ends.size() == 2) {
                first = number(ends[0]);
                last = number(ends[1]);
            }
            if (!first || !last || *last < *first) continue;
            if (*last - *first >= present.size() + 1)
                return "processor " + std::to_string(*last) + " is not present";
            for (std::uint64_t cpu = *first; cpu <= *last; ++cpu) {
                if (present.count(cpu) == 0) return "processor " + std::to_string(cpu) + " is not present";
                if (!named.insert(cpu).second) return "processor " + std::to_string(cpu) + " is named twice";
            }
        }
    }
    if (named.empty()) return std::string("no processor is named");
    return std::nullopt;
}

}  // namespace kelno
