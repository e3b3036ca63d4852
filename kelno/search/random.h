// The xorshift64* generator behind the magic-number search and the hash keys. Fixed seeds
// make both the attack tables and the keys identical from run to run.
#pragma once

#include <cstdint>

namespace kelno {

class XorShift64Star {
  public:
    explicit XorShift64Star(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

    // Three draws ANDed together: a word with few bits set, a good magic candidate.
    std::uint64_t sparse() {
        const std::uint64_t a = next();
        const std::uint64_t b = next();
        return a & b & next();
    }

  private:
    std::uint64_t state_;
};

}  // namespace kelno
