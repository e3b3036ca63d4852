// The check of a NumaPolicy text that lists processors ("0-7:8-15" and the like) before the
// engine installs it: a processor named twice, a list that names no processor, or one that
// names a processor this machine does not have would end the process when the threads are
// bound, so such a text is refused instead.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelno {

// Why the text cannot serve, or nothing when it can. `present` holds the processors of the
// machine. Items that are no number or range are ignored, as the configuration reader does.
std::optional<std::string> numa_policy_problem(std::string_view text, const std::set<std::uint64_t>& present);

}  // namespace kelno
