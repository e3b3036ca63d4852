// Random 68000 test programs for the translation's differential proof: a main loop of random
// instructions (every addressing mode, conditional branches, DBcc loops, calls, jumps through
// registers, divisions by zero, MOVEM, status-register writes, traps, STOP, port accesses)
// under a periodic interrupt, as a 64 KB image. Only encodings the core knows are kept.
#pragma once

#include <cstdint>
#include <vector>

namespace translate68k {

std::vector<uint8_t> random_program(uint32_t seed);

}  // namespace translate68k
