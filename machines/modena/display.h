// The Modena's four-character LCD as the front end reads it: the 32-bit LCD register
// (complemented when the polarity is 1), leftmost character in bits 24-31, decoded with the
// machine's 38 seven-segment patterns "0123456789ABCDEFGH -PrLnoTMIuUy_htciK?" (no O and no
// S: the POS mode reads "P05"; the pattern of '?' itself is not searched, so it reads '?').
#pragma once

#include <cstdint>

namespace brisel::modena {

inline constexpr int kDisplayRoom = 5;  // four characters and a NUL

// Decodes a register value at a polarity into text; point (may be null) gets 1 when any
// decimal point is on. Returns the last character decoded.
char mod_decode_lcd(uint32_t lcd_register, int polarity, char (&text)[kDisplayRoom], int* point);

// The display now.
char mod_read_afficheur(char (&text)[kDisplayRoom], int* point);

}  // namespace brisel::modena
