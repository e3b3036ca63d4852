/*
 * Turns the multiplexed LEDs into a stable picture. A scan runs the machine, whose latch writes
 * add to led_on_time meanwhile; each window's totals become per-mille values, and
 * parex_classify_leds sorts their extremes into fixed, blinking or dark. The machine really
 * advances, so a scan costs machine time.
 */
#include "machines/parex/leds.h"

#include <cstring>

#include "machines/parex/machine.h"
#include "machines/parex/run_until.h"
#include "machines/parex/unit_io.h"

namespace brisel::parex {

LedScan parex_scan_leds(int windows, double window_ms) {
    ParexMachine& m = parex_machine();
    m.scan_aborted = 0;
    uint64_t start = m.core.cpu.cycles;
    int32_t lowest[16], highest[16];
    for (int i = 0; i < 16; ++i) {
        lowest[i] = 1000;
        highest[i] = 0;
    }
    for (int w = 0; w < windows; ++w) {
        std::memset(m.io.led_on_time, 0, sizeof m.io.led_on_time);
        m.io.led_last_change = start;
        if (m.scan_callback == nullptr) {
            parex_run_until(start + static_cast<uint64_t>(window_ms * 5000.0));
        } else {
            // 125,000 cycles are 25 ms, so a window of 200 ms takes 8 steps; a length that is no
            // multiple of 25 is rounded up.
            double elapsed = 0.0;
            while (window_ms > elapsed) {
                parex_run_until(m.core.cpu.cycles + 125'000);
                if (m.scan_callback() != 0) {
                    m.scan_aborted = 1;
                    // A dark panel gives 0 as well; scan_aborted tells the two apart.
                    return 0;
                }
                elapsed += 25.0;
            }
        }
        const uint64_t end = m.core.cpu.cycles;
        const uint64_t length = end - start != 0 ? end - start : 1;
        for (int i = 0; i < 16; ++i) {
            // 125,000 cycles lit in a window of 1,250,000 give 100 per mille, which counts as
            // fixed if no window falls to 80 or below.
            const int32_t per_mille = static_cast<int32_t>(m.io.led_on_time[i] * 1000 / length);
            if (per_mille < lowest[i]) lowest[i] = per_mille;
            if (per_mille > highest[i]) highest[i] = per_mille;
        }
        start = end;
    }
    return parex_classify_leds(lowest, highest);
}

LedScan parex_classify_leds(const int32_t lowest[16], const int32_t highest[16]) {
    LedScan s = 0;
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 2; ++k) {
            const int i = 8 * k + j;
            if (lowest[i] > 80)
                s |= 1u << (8 * k + j);
            else if (highest[i] > 5)
                s |= 1u << (16 + 8 * k + j);
        }
    }
    return s;
}

int parex_lit_square(uint8_t rows, uint8_t cols) {
    auto only_bit = [](uint8_t b) {
        // b & (b - 1) drops the lowest set bit, so a remainder means more than one LED. Rows 0x08
        // and cols 0x10 give 3 and 4, hence square 28.
        if (b == 0 || (b & (b - 1)) != 0) return -1;
        int i = 0;
        while ((b >> i) != 1) ++i;
        return i;
    };
    const int r = only_bit(rows), c = only_bit(cols);
    return r < 0 || c < 0 ? -1 : 8 * r + c;
}

void parex_journal_scan(const char* context, LedScan s) {
    parex_unit().journal_write(
        "  diodes %s : rangees fixes %02x, colonnes fixes %02x, rangees clignotantes %02x, colonnes "
        "clignotantes %02x",
        context, scan_byte(s, 0), scan_byte(s, 1), scan_byte(s, 2), scan_byte(s, 3));
}

}  // namespace brisel::parex
