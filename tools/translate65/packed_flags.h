// The packed-flag instruction emitter: the C++ statements that perform one 65C02 instruction
// on registers held in locals of the generated function, with P held packed at all times in
// one byte `p` (N 0x80, V 0x40, bit 5, B, D, I, Z, C as on the processor): every instruction
// that changes flags rewrites p in its own statements, so that the next one, a branch or an
// exit finds it complete.
//
// Memory follows the description's map as the split-flag emitter's does (RAM in place, ROM
// read in place and never written, every other address through the bus; the run-time rule
// for addresses known only when the instruction runs, or for indexed windows that straddle
// two kinds of memory), with one more step: a read from a constant address inside the image
// the translation is made from is the image's byte there, taken at translation time. ROM
// outside the image (a module whose bytes are not known then) is read in place when the
// instruction runs.
//
// ADC keeps its binary case on the straight line and calls cpu65_adc_ptr for the decimal
// case off it; SBC always calls cpu65_sbc_ptr; each adds the routine's result (the decimal
// cycle) to the cost. The calls work on copies of a and p, so that the two registers stay
// unaliased in the generated function.
#pragma once

#include <cstdint>
#include <string>

#include "tools/translate65/decoder.h"
#include "tools/translate65/description.h"
#include "tools/translate65/split_flags.h"

namespace translate65 {

// The image bytes known at translation time: `size` bytes for emulated `base` onwards.
struct KnownImage {
    const uint8_t* bytes = nullptr;
    uint32_t base = 0;
    uint32_t size = 0;
    bool holds(uint32_t a) const { return bytes != nullptr && a >= base && a - base < size; }
    uint8_t at(uint32_t a) const { return bytes[a - base]; }
};

// Statements performing an instruction whose flow is Next (data path, stack, flags,
// transfers between registers): registers, p, memory and the run-time penalties of its
// cost (the caller adds the base cost).
std::string packed_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names,
                             const KnownImage& image);

// The condition under which a conditional branch (Bxx, BBR, BBS) is taken; "true" for BRA.
std::string packed_flag_condition(const Instruction& in, const SplitFlagNames& names);

// The target of JMP (abs) or JMP (abs,X): its pointer bytes read in place (RAM or ROM), or
// by the run-time rule where the pointer can lie on the bus.
std::string packed_flag_indirect_target(const Description& d, const Instruction& in,
                                        const SplitFlagNames& names);

// The statements of a pulled status byte (PLP, RTI): p = byte with bits 4 and 5 set.
std::string packed_flag_pull(const std::string& byte);

}  // namespace translate65
