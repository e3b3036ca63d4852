/*
 * Pointer forms of ADC and SBC: the whole result is computed before *a and *p are overwritten, and
 * D is returned as 0 or 1.
 */
#include "cpu65/arithmetic.h"

int cpu65_adc_ptr(uint8_t* a, uint8_t* p, uint8_t m) {
    const cpu65::ArithmeticResult r = cpu65::adc(*a, *p, m);
    const int decimal = (*p & cpu65::kFlagD) ? 1 : 0;
    *a = r.a;
    *p = r.p;
    return decimal;
}

int cpu65_sbc_ptr(uint8_t* a, uint8_t* p, uint8_t m) {
    const cpu65::ArithmeticResult r = cpu65::sbc(*a, *p, m);
    const int decimal = (*p & cpu65::kFlagD) ? 1 : 0;
    *a = r.a;
    *p = r.p;
    return decimal;
}
