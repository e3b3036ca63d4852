/*
 * Decodes digit bytes by looking each one up in the caller's pattern table, while the decimal
 * points are gathered apart from the characters.
 */
#include "machines/common/segment_display.h"

namespace brisel::machines {

char segment_character(const SegmentTable& table, uint8_t pattern) {
    // Bit 7 is dropped before the search, so 0x86 finds the same entry as 0x06.
    const uint8_t p = pattern & 0x7F;
    for (int i = 0; i < table.count; ++i)
        if (table.patterns[i] == p) return table.characters[i];
    return '?';
}

char decode_segment_digits(const SegmentTable& table, const uint8_t* digits, int count, char* text,
                           int* point) {
    int any_point = 0;
    char last = '\0';
    for (int i = 0; i < count; ++i) {
        last = segment_character(table, digits[i]);
        text[i] = last;
        if ((digits[i] & 0x80) != 0) any_point = 1;
    }
    text[count < 0 ? 0 : count] = '\0';
    if (point != nullptr) *point = any_point;
    return last;
}

}  // namespace brisel::machines
