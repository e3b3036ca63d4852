/*
 * Turns the LCD register into text: the live register and its polarity go through one decoder,
 * which splits the word into four segment bytes and looks them up in the pattern table.
 */
#include "machines/modena/display.h"

#include "machines/common/segment_display.h"
#include "machines/modena/machine.h"

namespace brisel::modena {
namespace {

// In table order; the '?' entry is last, so a pattern that matches nothing before it reads
// '?' as well.
constexpr uint8_t kPatterns[38] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
                                   0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x00, 0x40,
                                   0x73, 0x50, 0x38, 0x54, 0x5C, 0x31, 0x37, 0x30, 0x1C, 0x3E,
                                   0x6E, 0x08, 0x74, 0x78, 0x58, 0x10, 0x7A, 0x53};
// Characters pair with kPatterns by index, so both must change together; 0x00 at index 18 is the
// space.
constexpr machines::SegmentTable kTable{kPatterns, "0123456789ABCDEFGH -PrLnoTMIuUy_htciK?", 38};

}  // namespace

char mod_decode_lcd(uint32_t lcd_register, int polarity, char (&text)[kDisplayRoom], int* point) {
    const uint32_t r = polarity == 1 ? ~lcd_register : lcd_register;
    // Leftmost character first: at polarity 0, 0x065B4F66 splits into 06, 5B, 4F, 66 and reads
    // "1234".
    const uint8_t digits[4] = {static_cast<uint8_t>(r >> 24), static_cast<uint8_t>(r >> 16),
                               static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r)};
    return machines::decode_segment_digits(kTable, digits, 4, text, point);
}

char mod_read_afficheur(char (&text)[kDisplayRoom], int* point) {
    const ModIoState& io = mod_machine().io;
    return mod_decode_lcd(io.lcd_register, io.lcd_polarity, text, point);
}

}  // namespace brisel::modena
