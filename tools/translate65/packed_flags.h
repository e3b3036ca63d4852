// The packed-flag instruction emitter: the C++ statements that perform one 65C02 instruction
// on registers held in locals of the generated function, with P held packed at all times in
// one byte `p` (N 0x80, V 0x40, bit 5, B, D, I, Z, C as on the processor): every instruction
// that changes flags rewrites p in its own statements, so that the next one, a branch or an
// exit finds it complete.
//
// Memory follows the description's map as data_path.h makes it, with the reads from a
// constant ROM address inside the image the translation is made from folded to the byte there.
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
#include "tools/translate65/data_path.h"

namespace translate65 {

// Statements performing an instruction whose flow is Next (data path, stack, flags,
// transfers between registers): registers, p, memory and the run-time penalties of its
// cost (the caller adds the base cost).
std::string packed_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names,
                             const KnownImage& image);

// The condition under which a conditional branch (Bxx, BBR, BBS) is taken; "true" for BRA.
std::string packed_flag_condition(const Instruction& in, const SplitFlagNames& names);

// The statements of a pulled status byte (PLP, RTI): p = byte with bits 4 and 5 set.
std::string packed_flag_pull(const std::string& byte);

}  // namespace translate65
