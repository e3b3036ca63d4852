/*
 * Keeps running sums for five kinds of statistic in fixed tables of atomics, and works out rates,
 * means, deviations and correlations from them only when printing. Each recorder checks its slot
 * number first, then raises the count and updates the other counters in separate atomic steps,
 * without a lock. A print or clear that runs beside a recorder can therefore meet a half-recorded
 * observation, so the figures are consistent only while recording is paused.
 */
#include "kelno/engine/debug_stats.h"

#include <array>
#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace kelno {

namespace {

using Counter = std::atomic<std::int64_t>;

template <std::size_t N>
struct Slot {
    // The empty braces start the counters at zero; index 0 holds the count in all five tables.
    std::array<Counter, N> values{};
    Counter& operator[](std::size_t i) { return values[i]; }
    std::int64_t get(std::size_t i) const { return values[i].load(); }
};

constexpr std::size_t slot_count = 32;
constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();

std::array<Slot<2>, slot_count> hit_slots;       // total, hits
std::array<Slot<2>, slot_count> mean_slots;      // count, sum
std::array<Slot<3>, slot_count> stdev_slots;     // count, sum, sum of squares
std::array<Slot<3>, slot_count> extremes_slots;  // count, max, min

// At start-up each extremes slot's max starts at the lowest value and its min at the highest.
[[maybe_unused]] const bool extremes_initialised = [] {
    // With zeros as the start, a slot that only ever saw 5 would report a minimum of 0.
    for (auto& s : extremes_slots) {
        s[1] = lowest;
        s[2] = highest;
    }
    return true;
}();
std::array<Slot<6>, slot_count> correl_slots;  // count, x, x², y, y², x·y

// The sign is tested before the conversion, because -1 as a std::size_t would become a huge index.
std::size_t checked(int slot) {
    if (slot < 0 || slot >= int(slot_count)) throw std::out_of_range("debug statistics slot");
    return std::size_t(slot);
}

// Converting before the division keeps the fraction: 1 hit in 4 gives 25 percent, where integer
// division would give 0.
double as_double(std::int64_t v) { return double(v); }

}  // namespace

void debug_hit(bool condition, int slot) {
    auto& s = hit_slots[checked(slot)];
    ++s[0];
    if (condition) ++s[1];
}

void debug_mean(std::int64_t value, int slot) {
    auto& s = mean_slots[checked(slot)];
    ++s[0];
    s[1] += value;
}

void debug_stdev(std::int64_t value, int slot) {
    auto& s = stdev_slots[checked(slot)];
    ++s[0];
    s[1] += value;
    s[2] += value * value;
}

void debug_extremes(std::int64_t value, int slot) {
    auto& s = extremes_slots[checked(slot)];
    ++s[0];
    std::int64_t current = s[1].load();
    // A failed exchange reloads current, so the loop retries against the newest maximum and stops
    // once another thread has stored one at least as large.
    while (current < value && !s[1].compare_exchange_weak(current, value)) {}
    current = s[2].load();
    while (current > value && !s[2].compare_exchange_weak(current, value)) {}
}

void debug_correlation(std::int64_t x, std::int64_t y, int slot) {
    auto& s = correl_slots[checked(slot)];
    ++s[0];
    s[1] += x;
    s[2] += x * x;
    s[3] += y;
    s[4] += y * y;
    s[5] += x * y;
}

void debug_stats_clear() {
    for (std::size_t i = 0; i < slot_count; ++i) {
        for (auto& c : hit_slots[i].values) c = 0;
        for (auto& c : mean_slots[i].values) c = 0;
        for (auto& c : stdev_slots[i].values) c = 0;
        for (auto& c : correl_slots[i].values) c = 0;
        // The extremes go back to their start-up values, not to zero, so that the next observation
        // replaces both.
        extremes_slots[i][0] = 0;
        extremes_slots[i][1] = lowest;
        extremes_slots[i][2] = highest;
    }
}

void debug_stats_print() {
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto& s = hit_slots[i];
        // Skipping a zero count also keeps the division below from dividing by zero.
        if (const std::int64_t n = s.get(0))
            std::cerr << "Hit #" << i << ": Total " << n << " Hits " << s.get(1) << " Hit Rate (%) "
                      << 100.0 * as_double(s.get(1)) / as_double(n) << std::endl;
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto& s = mean_slots[i];
        if (const std::int64_t n = s.get(0))
            std::cerr << "Mean #" << i << ": Total " << n << " Mean " << as_double(s.get(1)) / as_double(n)
                      << std::endl;
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto& s = stdev_slots[i];
        if (const std::int64_t n = s.get(0)) {
            const double mean = as_double(s.get(1)) / as_double(n);
            // Mean of the squares minus square of the mean, over n and not n - 1: for 2 and 4, 20
            // / 2 - 3 * 3 = 1, so the deviation is 1.
            const double stdev = std::sqrt(as_double(s.get(2)) / as_double(n) - mean * mean);
            std::cerr << "Stdev #" << i << ": Total " << n << " Stdev " << stdev << std::endl;
        }
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto& s = extremes_slots[i];
        if (const std::int64_t n = s.get(0))
            std::cerr << "Extremity #" << i << ": Total " << n << " Min " << s.get(2) << " Max " << s.get(1)
                      << std::endl;
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto& s = correl_slots[i];
        if (const std::int64_t n = s.get(0)) {
            const double dn = as_double(n);
            const double mean_x = as_double(s.get(1)) / dn;
            const double mean_y = as_double(s.get(3)) / dn;
            const double sigma_x = std::sqrt(as_double(s.get(2)) / dn - mean_x * mean_x);
            const double sigma_y = std::sqrt(as_double(s.get(4)) / dn - mean_y * mean_y);
            // Covariance over the product of the deviations: the pairs (1, 2) and (3, 6) give (20
            // / 2 - 4 * 2) / (2 * 1) = 1, a full linear relation.
            const double coefficient = (as_double(s.get(5)) / dn - mean_y * mean_x) / (sigma_y * sigma_x);
            std::cerr << "Correl. #" << i << ": Total " << n << " Coefficient " << coefficient << std::endl;
        }
    }
}

}  // namespace kelno
