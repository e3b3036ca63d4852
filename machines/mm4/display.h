// The MM IV's four-digit LCD as the front end reads it: the shown bytes, complemented,
// decoded with the machine's 26 seven-segment patterns "0123456789ABCDEFGH -PrLTy_" (no S
// and no O: the POS mode reads "P05", a knight "5").
#pragma once

namespace brisel::mm4 {

inline constexpr int kDisplayRoom = 5;  // four characters and a NUL

// Decodes the display into text (left to right) and the decimal-point flag (point may be
// null); returns the last character decoded. A pattern outside the table reads '?'.
char mm4_read_afficheur(char (&text)[kDisplayRoom], int* point);

}  // namespace brisel::mm4
