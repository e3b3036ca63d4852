// The board as one line of journal text: eight groups of eight characters, rank 8 first,
// files a to h, each group followed by '/' ("PNBRQK" White, "pnbrqk" Black, '.' empty),
// 72 characters in all.
#pragma once

#include "toolkit/rules.h"

namespace brisel::machines {

inline constexpr int kBoardTextLength = 72;
inline constexpr int kBoardTextRoom = kBoardTextLength + 1;

// Writes the 72 characters and a NUL into text. A square code outside -6..6 shows as '?'.
void board_text(const toolkit::RulesBoard& board, char (&text)[kBoardTextRoom]);

}  // namespace brisel::machines
