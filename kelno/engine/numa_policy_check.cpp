#include "kelno/engine/numa_policy_check.h"

#include "kelno/eval/numa_config.h"

namespace kelno {

std::optional<std::string> numa_policy_problem(std::string_view text,
                                               const std::set<std::uint64_t>& present) {
    // The configuration's own reading, so that what passes here is what gets bound.
    std::string problem;
    const std::optional<Kelno::Eval::NumaConfig> config =
        Kelno::Eval::NumaConfig::read_text(text, &present, &problem);
    if (!config) return problem;
    if (config->nodes.empty()) return std::string("no processor is named");
    return std::nullopt;
}

}  // namespace kelno
