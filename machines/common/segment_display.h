// Seven-segment display decoding over a unit's own table of patterns: bit 0 = segment a at
// the top, bits 1-6 = segments b to g clockwise with g the middle bar, bit 7 the decimal
// point. Each unit gives its table (the MM IV knows 26 patterns, the Modena and the Corona
// 38) and the digit bytes as the display shows them, left to right.
#pragma once

#include <cstdint>

namespace brisel::machines {

struct SegmentTable {
    const uint8_t* patterns;  // searched in order; the first match gives the character
    const char* characters;   // characters[i] stands for patterns[i]
    int count;
};

// The character of pattern & 0x7F, or '?' when no pattern of the table matches.
char segment_character(const SegmentTable& table, uint8_t pattern);

// Decodes count digit bytes (left to right) into text (count characters and a NUL); when
// point is not null it receives 1 when any digit has its decimal point (bit 7) set, else 0.
// Returns the last character decoded ('\0' for no digit).
char decode_segment_digits(const SegmentTable& table, const uint8_t* digits, int count, char* text,
                           int* point);

}  // namespace brisel::machines
