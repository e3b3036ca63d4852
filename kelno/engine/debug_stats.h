// Debug statistics: 32 slots each of hit rates, means, standard deviations, extremes and
// correlations, recorded atomically from any thread and printed to the error stream.
#pragma once

#include <cstdint>

namespace kelno {

// A slot outside 0..31 raises std::out_of_range and records nothing.
void debug_hit(bool condition, int slot);
void debug_mean(std::int64_t value, int slot);
void debug_stdev(std::int64_t value, int slot);
void debug_extremes(std::int64_t value, int slot);
void debug_correlation(std::int64_t x, std::int64_t y, int slot);

void debug_stats_clear();

// One line per slot whose count is not 0; nothing when no observation was recorded.
void debug_stats_print();

}  // namespace kelno
