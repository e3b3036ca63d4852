/*
 * Turns successive LCD readings into a principal variation with score and depth. Moves gather in
 * lower case until a score arrives, then are replayed on a copy of the searched position to see
 * how many of them hold. An accepted line stands until a later one replaces it. The state carries
 * over from one reading to the next, so it must be reset before the first.
 */
#include "machines/amsterdam/display.h"

#include <cstring>

namespace brisel::amsterdam {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_file(char c) { return c >= 'A' && c <= 'H'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

int accept(AmsDisplayLine* line, const char text[5], const toolkit::RulesBoard& board, uint8_t depth_byte) {
    toolkit::RulesBoard copy = board;
    int found = 0;
    char pv[kPvRoom][toolkit::rules_move_text_room];
    for (int i = 0; i < line->collected_count && found < kPvRoom; ++i) {
        toolkit::RulesMove move;
        // The line is cut at the first move not found in the position, since later ones build on
        // it; the moves before it are kept.
        if (!toolkit::rules_find_move(&copy, line->collected[i], &move)) break;
        std::memcpy(pv[found++], line->collected[i], toolkit::rules_move_text_room);
        toolkit::rules_make_move(&copy, &move);
    }
    line->collected_count = 0;
    line->phase = 2;
    if (found == 0) return 0;  // the previous line stands
    std::memcpy(line->pv, pv, sizeof pv[0] * static_cast<size_t>(found));
    line->pv_count = found;
    line->score = ams_display_score(text);
    // A depth byte of 23 gives 5 + 1 = 6; a line of 8 moves raises that to 8.
    int firmware_depth = (depth_byte >> 2) + 1;
    line->depth = found > firmware_depth ? found : firmware_depth;
    return 1;
}

}  // namespace

bool ams_display_is_move(const char t[5]) {
    return is_file(t[0]) && is_rank(t[1]) && is_file(t[2]) && is_rank(t[3]);
}

bool ams_display_is_score(const char t[5]) {
    return (t[0] == ' ' || t[0] == '-' || is_digit(t[0])) && is_digit(t[1]) && is_digit(t[2]) &&
           is_digit(t[3]);
}

// Expects text that passed ams_display_is_score: " 050" gives 50, "-125" gives -125 and "1234"
// gives 1234.
int ams_display_score(const char t[5]) {
    int score = 100 * (t[1] - '0') + 10 * (t[2] - '0') + (t[3] - '0');
    if (is_digit(t[0])) score += 1000 * (t[0] - '0');
    return t[0] == '-' ? -score : score;
}

void ams_display_reset(AmsDisplayLine* line) { *line = AmsDisplayLine{}; }

int ams_display_step(AmsDisplayLine* line, const char text[5], uint32_t shown_register,
                     const toolkit::RulesBoard& board, uint8_t depth_byte) {
    bool second_point = (shown_register >> 23) & 1;
    bool fourth_point = (shown_register >> 7) & 1;
    bool pointed = second_point && !fourth_point;
    int accepted = 0;
    if (ams_display_is_move(text)) {
        // A move shown over several readings in a row counts once; beyond 16 collected moves,
        // further ones are dropped.
        if (std::strcmp(text, line->previous) != 0 && line->collected_count < kCollectedRoom) {
            char* slot = line->collected[line->collected_count++];
            for (int i = 0; i < 4; ++i)
                slot[i] = static_cast<char>(text[i] >= 'A' && text[i] <= 'H' ? text[i] - 'A' + 'a' : text[i]);
            slot[4] = slot[5] = '\0';
        }
        line->phase = 1;
    } else if (!pointed) {
        if (fourth_point) {
            line->collected_count = 0;
            line->phase = 3;
        }
    } else if (ams_display_is_score(text)) {
        if (line->phase == 1 && line->collected_count > 0) {
            accepted = accept(line, text, board, depth_byte);
        } else {
            // A score still shown after its line was taken ends here, as accept has left phase 2.
            line->collected_count = 0;
            line->phase = 2;
        }
    }
    // Copied for every kind of text, so a move can be collected again once something else has been
    // shown in between.
    std::memcpy(line->previous, text, 5);
    return accepted;
}

}  // namespace brisel::amsterdam
