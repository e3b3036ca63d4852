// What the generated handlers are written in: the load and commit of the handler state
// into host locals, decimal ADC and SBC on the handler-state form of the flags, and the
// status packing of PHP, PLP and RTI. Included by generated sources only.
//
// Inside a handler the emulated registers live in locals (a, x, y, sp, nz, c and the budget
// b), so that byte stores into the memory image, which may alias anything, do not force
// them back to memory; they return to the handler state at every exit (T65_COMMIT).
#pragma once

#include <cstdint>

#include "cpu65/arithmetic.h"
#include "cpu65/handler_state.h"
#include "cpu65/machine_block.h"

#define T65_LOAD(s)                                \
    [[maybe_unused]] auto& mb = *(s).block;        \
    [[maybe_unused]] uint8_t* const m = mb.memory; \
    [[maybe_unused]] uint64_t a = (s).a;           \
    [[maybe_unused]] uint64_t x = (s).x;           \
    [[maybe_unused]] uint64_t y = (s).y;           \
    [[maybe_unused]] uint64_t sp = (s).s;          \
    [[maybe_unused]] uint64_t nz = (s).nz;         \
    [[maybe_unused]] uint64_t c = (s).carry;       \
    [[maybe_unused]] int64_t b = (s).budget;

#define T65_COMMIT(s) \
    (s).a = a;        \
    (s).x = x;        \
    (s).y = y;        \
    (s).s = sp;       \
    (s).nz = nz;      \
    (s).carry = c;    \
    (s).budget = b;

namespace translate65::generated {

// Decimal ADC and SBC with the interpreter's own arithmetic, the result placed in the
// handler-state form: N/Z value = A, carry word = C x 0x100, V slot = V x 0x80.
inline void adc_decimal(uint64_t& a, uint64_t& c, uint64_t& nz, uint64_t& v_slot, uint64_t m) {
    const uint8_t p = static_cast<uint8_t>((c >> 8) & 1);
    const cpu65::ArithmeticResult r = cpu65::adc_decimal(static_cast<uint8_t>(a), p, static_cast<uint8_t>(m));
    a = r.a;
    nz = r.a;
    c = static_cast<uint64_t>(r.p & cpu65::kFlagC) << 8;
    v_slot = static_cast<uint64_t>(r.p & cpu65::kFlagV) << 1;
}

inline void sbc_decimal(uint64_t& a, uint64_t& c, uint64_t& nz, uint64_t& v_slot, uint64_t m) {
    const uint8_t p = static_cast<uint8_t>((c >> 8) & 1);
    const cpu65::ArithmeticResult r = cpu65::sbc_decimal(static_cast<uint8_t>(a), p, static_cast<uint8_t>(m));
    a = r.a;
    nz = r.a;
    c = static_cast<uint64_t>(r.p & cpu65::kFlagC) << 8;
    v_slot = static_cast<uint64_t>(r.p & cpu65::kFlagV) << 1;
}

// The N/Z value after an instruction that sets Z from a value and keeps N (BIT #, TSB, TRB).
inline uint64_t z_only(uint64_t nz, uint64_t value) {
    return ((value & 0xFF) != 0 ? 1u : 0u) | ((nz & 0x180) != 0 ? 0x100u : 0u);
}

}  // namespace translate65::generated
