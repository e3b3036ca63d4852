// ADC and SBC, binary and decimal, bit for bit as the machines' firmware expects them.
//
// In decimal mode N and Z describe the decimal result, V comes from the binary sum (ADC)
// or the binary difference (SBC), C is the decimal carry (ADC) or the binary borrow (SBC).
// Operands that are not valid BCD go through the same steps unchanged.
// Only N, V, Z and C of P change; the caller charges the extra decimal-mode cycle.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"

namespace cpu65 {

struct ArithmeticResult {
    uint8_t a;
    uint8_t p;
};

namespace detail {
constexpr uint8_t with_nvzc(uint8_t p, unsigned r, bool v, bool c) {
    unsigned out = p & ~(kFlagN | kFlagV | kFlagZ | kFlagC) & 0xFFu;
    out |= r & 0x80u;
    if (v) out |= kFlagV;
    if ((r & 0xFFu) == 0) out |= kFlagZ;
    if (c) out |= kFlagC;
    return static_cast<uint8_t>(out);
}
}  // namespace detail

constexpr ArithmeticResult adc_binary(uint8_t a, uint8_t p, uint8_t m) {
    const int s = a + m + (p & kFlagC);
    const bool v = ((~(a ^ m)) & (a ^ s) & 0x80) != 0;
    return {static_cast<uint8_t>(s), detail::with_nvzc(p, s & 0xFF, v, s > 0xFF)};
}

constexpr ArithmeticResult adc_decimal(uint8_t a, uint8_t p, uint8_t m) {
    const int c_in = p & kFlagC;
    const int s = a + m + c_in;
    const bool v = ((~(a ^ m)) & (a ^ s) & 0x80) != 0;
    int lo = (a & 0x0F) + (m & 0x0F) + c_in;
    int hi = (a & 0xF0) + (m & 0xF0);
    if (lo > 9) {
        lo += 6;
        hi += 0x10;
    }
    bool c = false;
    if (hi > 0x90) {
        hi += 0x60;
        c = true;
    }
    const unsigned r = static_cast<unsigned>((lo & 0x0F) | hi) & 0xFFu;
    return {static_cast<uint8_t>(r), detail::with_nvzc(p, r, v, c)};
}

constexpr ArithmeticResult sbc_decimal(uint8_t a, uint8_t p, uint8_t m) {
    const int b_in = 1 - (p & kFlagC);
    const int dif = a - m - b_in;
    int lo = (a & 0x0F) - (m & 0x0F) - b_in;
    int hi = (a & 0xF0) - (m & 0xF0);
    if (lo < 0) {
        lo -= 6;
        hi -= 0x10;
    }
    if (hi < 0) hi -= 0x60;
    const unsigned r = static_cast<unsigned>((lo & 0x0F) | hi) & 0xFFu;
    const bool v = ((a ^ dif) & (a ^ m) & 0x80) != 0;
    return {static_cast<uint8_t>(r), detail::with_nvzc(p, r, v, dif >= 0)};
}

// ADC with the D flag of p deciding the mode.
constexpr ArithmeticResult adc(uint8_t a, uint8_t p, uint8_t m) {
    return (p & kFlagD) ? adc_decimal(a, p, m) : adc_binary(a, p, m);
}

// SBC: in binary mode exactly ADC of the complemented operand, V included.
constexpr ArithmeticResult sbc(uint8_t a, uint8_t p, uint8_t m) {
    return (p & kFlagD) ? sbc_decimal(a, p, m) : adc_binary(a, p, static_cast<uint8_t>(~m));
}

}  // namespace cpu65

// For translated code that keeps A and P in storage of its own: replace *a and *p by the
// ADC (SBC) result and return 1 when D was set (the caller adds the extra cycle), else 0.
// Bits 2 to 5 of *p are left as they were. No global state is touched.
int cpu65_adc_ptr(uint8_t* a, uint8_t* p, uint8_t m);
int cpu65_sbc_ptr(uint8_t* a, uint8_t* p, uint8_t m);
