/*
 * Turns the four LCD bytes of the machine's I/O state into text by complementing them, reversing
 * their order and looking them up in a fixed table. No machine time runs here, so the caller
 * decides which moment is read.
 */
#include "machines/mm4/display.h"

#include <cstdint>

#include "machines/common/segment_display.h"
#include "machines/mm4/machine.h"

namespace brisel::mm4 {
namespace {

// Parallel to the string in kTable: entry i is the pattern of character i, so both change
// together.
constexpr uint8_t kPatterns[26] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F,
                                   0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76,
                                   0x00, 0x40, 0x73, 0x50, 0x38, 0x31, 0x6E, 0x08};
constexpr machines::SegmentTable kTable{kPatterns, "0123456789ABCDEFGH -PrLTy_", 26};

}  // namespace

char mm4_read_afficheur(char (&text)[kDisplayRoom], int* point) {
    const machines::Mm4IoState& io = mm4_machine().io;
    // The LCD is driven inverted, and its byte 3 is the leftmost digit.
    const uint8_t digits[4] = {static_cast<uint8_t>(~io.lcd_shown[3]), static_cast<uint8_t>(~io.lcd_shown[2]),
                               static_cast<uint8_t>(~io.lcd_shown[1]),
                               static_cast<uint8_t>(~io.lcd_shown[0])};
    return machines::decode_segment_digits(kTable, digits, 4, text, point);
}

}  // namespace brisel::mm4
