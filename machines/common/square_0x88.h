// Squares in the 0x88 form that machines keep in RAM: low nibble the file (0 = a), high
// nibble the row counted from rank 8 (0 = rank 8); a byte with bit 3 or bit 7 set is off the
// board.
#pragma once

#include <cstdint>

namespace brisel::machines {

// The RulesBoard square (a1 = 0 .. h8 = 63) of a 0x88 byte counted from rank 8; -1 off the board.
inline int square_of_0x88_from_top(uint8_t b) {
    if (b & 0x88) return -1;
    return (7 - (b >> 4)) * 8 + (b & 7);
}

}  // namespace brisel::machines
