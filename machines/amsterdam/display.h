// Reading the machine's search from its LCD: it shows the moves of its principal variation
// one after another, then the score with the point of the second character lit; a display
// with the fourth point lit starts a new line. The reader collects the moves and accepts a
// line when a score follows at least one move.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::amsterdam {

inline constexpr int kCollectedRoom = 16;
inline constexpr int kPvRoom = 8;

struct AmsDisplayLine {
    char previous[5];
    int32_t phase;  // 0 nothing seen, 1 collecting moves, 2 after a score, 3 after the fourth point
    char collected[kCollectedRoom][toolkit::rules_move_text_room];
    int32_t collected_count;
    char pv[kPvRoom][toolkit::rules_move_text_room];
    int32_t pv_count;  // 0 until a first line is accepted
    int32_t depth;
    int32_t score;  // centipawns
};

void ams_display_reset(AmsDisplayLine* line);

// One reading of the display: its text, its register as shown (points in bits 23 and 7),
// the position searched and the firmware's depth byte. 1 when a line was accepted.
int ams_display_step(AmsDisplayLine* line, const char text[5], uint32_t shown_register,
                     const toolkit::RulesBoard& board, uint8_t depth_byte);

// Text of an LCD move such as E2E4; the score of a four-character score text.
bool ams_display_is_move(const char text[5]);
bool ams_display_is_score(const char text[5]);
int ams_display_score(const char text[5]);

}  // namespace brisel::amsterdam
