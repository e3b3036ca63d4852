// The LED readout: the machine run for a few windows of machine time while the on-time of
// each LED is measured, and the square that one fixed row and one fixed column show.
#pragma once

#include <cstdint>

namespace brisel::parex {

// Fixed rows (bits 0-7), fixed columns (8-15), blinking rows (16-23), blinking columns (24-31).
using LedScan = uint32_t;

inline uint8_t scan_byte(LedScan s, int k) { return static_cast<uint8_t>(s >> (8 * k)); }

// Runs `windows` consecutive windows of window_ms of machine time, each in 25 ms steps with
// the machine's scan_callback after each (a nonzero answer ends the scan: 0, scan_aborted
// 1), or in one run without it. Fixed: above 80 per mille in every window; blinking: not
// fixed and above 5 per mille in some window.
LedScan parex_scan_leds(int windows, double window_ms);

// The classification of the smallest and largest per-mille values of the 16 LEDs (rows,
// then columns) over the windows of a scan.
LedScan parex_classify_leds(const int32_t lowest[16], const int32_t highest[16]);

// The square of the only set bit of rows and of cols (8 x rank + file), -1 unless both
// bytes have exactly one.
int parex_lit_square(uint8_t rows, uint8_t cols);

// Journals "  diodes <context> : ..." with the scan's four bytes.
void parex_journal_scan(const char* context, LedScan s);

}  // namespace brisel::parex
