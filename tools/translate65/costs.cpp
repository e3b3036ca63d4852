/*
 * Derives cycle figures from decoded instructions alone, with run_bound adding up worst_case_cost
 * along a run.
 */
#include "tools/translate65/costs.h"

#include <cstring>

namespace translate65 {

int taken_cost(const Instruction& in) {
    return in.base_cycles + 1 + (((in.target() ^ in.next_pc()) & 0xFF00) != 0 ? 1 : 0);
}

int worst_case_cost(const Instruction& in) {
    int cost = in.base_cycles;
    if (reads_with_page_penalty(in.opcode)) ++cost;
    if (std::strcmp(in.mnemonic, "ADC") == 0 || std::strcmp(in.mnemonic, "SBC") == 0) ++cost;
    return cost;
}

int run_bound(const Instruction* run, size_t count) {
    int bound = 0;
    // Written as i + 1 < count so that an empty run gives 0, where count - 1 would wrap.
    for (size_t i = 0; i + 1 < count; ++i) bound += worst_case_cost(run[i]);
    return bound;
}

}  // namespace translate65
