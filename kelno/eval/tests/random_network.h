// Seeded random-weight networks built in memory, so that tests exercise every weight.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kelno/eval/network.h"

namespace Kelno::Eval::NNUE::Testing {

// A small, fast generator (xorshift64*): the same seed gives the same network everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // Uniform in lo..hi, both included.
    std::int32_t range(std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

  private:
    std::uint64_t state_;
};

// Fills every parameter array with values that keep the accumulators inside 16 bits for any
// legal position, so the transformed features are neither all zero nor all saturated. The
// small network's transformer values are even: held doubled, they survive a write and read.
template <std::uint32_t L>
std::unique_ptr<Network<L>> make_random_network(std::uint64_t seed);

// A network with every parameter zero.
template <std::uint32_t L>
std::unique_ptr<Network<L>> make_zero_network();

// Writes the network into a byte string with the given description.
template <std::uint32_t L>
std::string network_bytes(const Network<L>& network, const std::string& description);

}  // namespace Kelno::Eval::NNUE::Testing
