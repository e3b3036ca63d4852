// The score words machines keep in RAM: a signed 16-bit word in either byte order, a range
// test, and the scaling to centipawns with halves rounded away from zero.
#pragma once

#include <cstdint>

namespace brisel::machines {

// The signed 16-bit word at memory[address] and memory[address + 1] (wrapping at 64 KB).
inline int score_word_low_first(const uint8_t* memory, uint16_t address) {
    const uint16_t next = static_cast<uint16_t>(address + 1);
    return static_cast<int16_t>(static_cast<uint16_t>(memory[address] | (memory[next] << 8)));
}
inline int score_word_high_first(const uint8_t* memory, uint16_t address) {
    const uint16_t next = static_cast<uint16_t>(address + 1);
    return static_cast<int16_t>(static_cast<uint16_t>((memory[address] << 8) | memory[next]));
}

inline bool score_in_range(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

// x rounded to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline long long round_half_away(double x) {
    return x >= 0 ? static_cast<long long>(x + 0.5) : -static_cast<long long>(-x + 0.5);
}

// value x numerator / denominator, rounded to the nearest integer, halves away from zero,
// in exact integer arithmetic (e.g. 1/256 pawn to centipawns: numerator 100, denominator 256).
inline int scale_rounded(int value, int numerator, int denominator) {
    const long long p = static_cast<long long>(value) * numerator;
    const long long d = denominator;
    const long long magnitude = ((p < 0 ? -p : p) * 2 + d) / (2 * d);
    return static_cast<int>(p < 0 ? -magnitude : magnitude);
}

}  // namespace brisel::machines
