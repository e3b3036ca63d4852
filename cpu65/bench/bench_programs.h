// Programs the benchmark runs: the public functional test image and a tight arithmetic loop.
#pragma once

#include <cstdint>
#include <vector>

namespace cpu65::bench {

// Loads 6502_functional_test.bin from the test data folder; false when it is absent.
bool load_functional_test(std::vector<uint8_t>& memory);

// A 64 KB image with an endless loop of loads, stores, ADC, SBC, a rotate, an indexed
// read and branches at 0x0200, entered at 0x0200.
std::vector<uint8_t> arithmetic_loop_image();
inline constexpr uint16_t kArithmeticLoopStart = 0x0200;

}  // namespace cpu65::bench
